// A terminating signal in the middle of a programming pass on the simulated head in real time,
// with the program's own pieces: the signal thread takes the ports between two accesses, puts
// the card at rest and saves the head, in which the pass is recorded as cut short. Each case
// runs in a child process, as the way out ends it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "control/card/card.h"
#include "control/main/pass_keeper.h"
#include "control/ops/programming.h"
#include "control/screen/main_menu.h"
#include "control/screen/operation_keys.h"
#include "platform/guarded_port_io.h"
#include "platform/idle_services.h"
#include "platform/signal_watcher.h"
#include "sim/head/headed_card.h"
#include "tests/support/fake_services.h"
#include "tests/support/temp_dir.h"

using namespace control;
namespace fs = std::filesystem;

namespace {

// Tells the test, once, that the pass has been giving program pulses for a while.
class Announcer : public platform::PortIo {
  public:
    Announcer(sim::HeadedCard& card, int fd) : card_(card), fd_(fd) {}
    void out(std::uint16_t port, std::uint8_t value) override {
        card_.out(port, value);
        if (fd_ >= 0 && card_.card().vpp_on() && ++writes_under_vpp_ > 2000) {
            [[maybe_unused]] ssize_t n = write(fd_, "P", 1);
            fd_ = -1;
        }
    }
    std::uint8_t in(std::uint16_t port) override { return card_.in(port); }
    void settle(unsigned jumps) override { card_.settle(jumps); }

  private:
    sim::HeadedCard& card_;
    int fd_;
    unsigned writes_under_vpp_ = 0;
};

// The child: program a 2 KB zone in real time until the signal comes; the way out writes the
// card's state as it leaves it to `report`.
[[noreturn]] void run_child(const fs::path& head_dir, int announce, int report) {
    std::unique_ptr<sim::HeadedCard> card;
    std::unique_ptr<platform::GuardedPortIo> guarded;
    const CardPorts ports = card_ports_for(0x2A0);
    // As in the program, the card is handed to the signal thread once it is made.
    std::atomic<bool> reachable{false};
    platform::SignalWatcher signals([&](int signal_number) {
        if (!reachable.load(std::memory_order_acquire)) _exit(2);
        seize_card_at_rest(*guarded, ports, [&] {
            const bool saved = card->save();
            const sim::SimulatedCard& c = card->card();
            // A pulse cut short breaks its hold times, which the chips note; the supplies
            // must have come down without a hazard.
            std::size_t hazards = 0;
            for (const sim::Hazard& h : c.hazards()) hazards += h.kind != sim::HazardKind::PulseTiming;
            char text[128];
            const int n = std::snprintf(
                text, sizeof text, "vcc=%u vpp=%d bus_out=%d port_a=%02X hazards=%zu saved=%d",
                c.vcc_mv(), c.vpp_on(), c.bus_output(), c.ppi().port_a, hazards, saved);
            [[maybe_unused]] ssize_t w = write(report, text, static_cast<std::size_t>(n));
        });
        _exit(128 + signal_number);
    });
    platform::RealBiosClock clock;
    std::string error;
    card = std::make_unique<sim::HeadedCard>(clock, 0x2A0, sim::Head::open(head_dir, 4, error));
    Announcer announcer(*card, announce);
    guarded = std::make_unique<platform::GuardedPortIo>(announcer, 0x2A0);
    reachable.store(true, std::memory_order_release);
    platform::Screen screen;
    platform::ScriptedKeyboard keys;
    test_support::RecordingCommandInterpreter interpreter;
    test_support::RecordingLauncher launcher;
    test_support::RecordingPrinter printer;
    platform::IdleTerminal terminal;
    PassKeeper keeper(card.get(), terminal);
    platform::Platform machine{screen,      keys,     clock,   *guarded,
                               interpreter, launcher, printer, &keeper};
    Programmer p(machine, Model::Four);
    start_up(p);
    p.zone = {0, 0x7FF, 0, 0x7FF, 0};
    keys.type("Y");
    try {
        program_operation(p);
    } catch (const platform::KeysExhausted&) {
    }
    _exit(1);  // the pass ended before the signal came
}

std::string read_all(int fd) {
    std::string text;
    char block[256];
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;)
        text.append(block, static_cast<std::size_t>(n));
    return text;
}

}  // namespace

TEST(SignalsMidPass, EachPutsTheCardAtRestAndRecordsThePassInTheSavedHead) {
    // The terminal's and the system's signals, and every other one whose default would end
    // the program.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGXCPU, SIGRTMIN}) {
        SCOPED_TRACE(strsignal(signal_number));
        test_support::TempDir temp;
        const fs::path head_dir = temp.path() / "eprom4.head";
        int announce[2], report[2];
        ASSERT_EQ(pipe(announce), 0);
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(announce[0]);
            close(report[0]);
            run_child(head_dir, announce[1], report[1]);
        }
        close(announce[1]);
        close(report[1]);
        char c = 0;
        const bool under_way = read(announce[0], &c, 1) == 1;  // blocks until the pulses run
        EXPECT_TRUE(under_way) << "the pass never got under way";
        if (under_way) kill(child, signal_number);
        const std::string state = read_all(report[0]);
        close(announce[0]);
        close(report[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
        // Vpp off, Vcc off, data bus input, CE high and no socket selected; Vpp went off first
        // (no hazard of Vpp on an unpowered chip).
        EXPECT_EQ(state, "vcc=0 vpp=0 bus_out=0 port_a=30 hazards=0 saved=1");

        std::string error;
        auto head = sim::Head::open(head_dir, 4, error);
        ASSERT_TRUE(head) << error;
        for (int s = 0; s < 4; ++s) {
            ASSERT_TRUE(head->interrupted(s)) << "socket " << s + 1;
            const sim::InterruptedPass& cut = *head->interrupted(s);
            EXPECT_EQ(cut.operation, "program");
            EXPECT_EQ(cut.sockets, 0b1111);
            ASSERT_GT(cut.address, 0u);
            ASSERT_LT(cut.address, 0x7FFu);
            // What the pass programmed (the zero buffer) before that address is in the head;
            // what it never reached is blank.
            const auto bytes = head->chip(s)->contents();
            EXPECT_EQ(bytes[cut.address - 1], 0x00);
            EXPECT_EQ(bytes[cut.address + 1], 0xFF);
        }
    }
}
