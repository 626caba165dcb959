// A crash in the middle of a programming pass: the handler on the crashing thread writes the
// card's rest state straight to the ports (Vpp off first, then Vcc off, no socket selected,
// data bus input), then the signal ends the program as before. The ports record every write
// into memory the test shares with the crashing child.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "control/card/card.h"
#include "control/main/crash_rest.h"
#include "control/main/pass_keeper.h"
#include "control/ops/programming.h"
#include "control/screen/main_menu.h"
#include "control/screen/operation_keys.h"
#include "platform/guarded_port_io.h"
#include "platform/idle_services.h"
#include "sim/head/headed_card.h"
#include "tests/support/fake_services.h"
#include "tests/support/temp_dir.h"

using namespace control;
namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kBase = 0x2A0;

// Shared with the parent: every port write, and where the crash came.
struct Record {
    std::atomic<std::uint32_t> count;
    std::uint32_t crash_at;
    struct Write {
        std::uint16_t port;
        std::uint8_t value;
    } writes[1 << 16];
};

// The card as a crash handler may drive it: each write recorded (a store to memory, as an
// in or out instruction is), then passed to the simulated card. After enough writes under Vpp
// it raises the crash signal, as a fault in the middle of the pass would come.
class RecordingPorts : public platform::PortIo {
  public:
    RecordingPorts(sim::HeadedCard& card, Record& record, int crash)
        : card_(card), record_(record), crash_(crash) {}
    void out(std::uint16_t port, std::uint8_t value) override {
        const std::uint32_t n = record_.count.load();
        if (n < std::size(record_.writes)) {
            record_.writes[n] = {port, value};
            record_.count.store(n + 1);
        }
        if (crashing_) return;  // the handler's writes: the simulation is not signal-safe
        card_.out(port, value);
        if (card_.card().vpp_on() && ++writes_under_vpp_ == 2000) {
            crashing_ = true;
            record_.crash_at = record_.count.load();
            raise(crash_);
        }
    }
    std::uint8_t in(std::uint16_t port) override { return card_.in(port); }
    void settle(unsigned jumps) override { card_.settle(jumps); }

  private:
    sim::HeadedCard& card_;
    Record& record_;
    int crash_;
    unsigned writes_under_vpp_ = 0;
    bool crashing_ = false;
};

[[noreturn]] void run_child(const fs::path& head_dir, Record& record, int crash) {
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    std::signal(crash, SIG_DFL);  // the default after the handler, not a sanitizer's report
    platform::RealBiosClock clock;
    std::string error;
    sim::HeadedCard card(clock, kBase, sim::Head::open(head_dir, 4, error));
    RecordingPorts ports(card, record, crash);
    platform::GuardedPortIo guarded(ports, kBase);
    CrashRest rest(ports, guarded, card_ports_for(kBase));
    platform::Screen screen;
    platform::ScriptedKeyboard keys;
    test_support::RecordingCommandInterpreter interpreter;
    test_support::RecordingLauncher launcher;
    test_support::RecordingPrinter printer;
    platform::IdleTerminal terminal;
    PassKeeper keeper(&card, terminal);
    platform::Platform machine{screen, keys, clock, guarded, interpreter, launcher, printer, &keeper};
    Programmer p(machine, Model::Four);
    start_up(p);
    p.zone = {0, 0x7FF, 0, 0x7FF, 0};
    keys.type("Y");
    try {
        program_operation(p);
    } catch (const platform::KeysExhausted&) {
    }
    _exit(1);  // the pass ended without the crash
}

}  // namespace

TEST(CrashMidPass, TheHandlerLeavesTheRestStateOnThePorts) {
    const CardPorts ports = card_ports_for(kBase);
    for (int crash : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        SCOPED_TRACE(strsignal(crash));
        test_support::TempDir temp;
        auto* record = static_cast<Record*>(mmap(nullptr, sizeof(Record), PROT_READ | PROT_WRITE,
                                                 MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(record, MAP_FAILED);
        record->count.store(0);
        record->crash_at = 0;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) run_child(temp.path() / "eprom4.head", *record, crash);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), crash) << "ended by the crash, as before";

        ASSERT_GT(record->crash_at, 0u) << "no crash mid-pass";
        const std::uint32_t end = record->count.load();
        ASSERT_GT(end, record->crash_at) << "the handler wrote nothing";
        // The handler's first write takes Vpp off (and the program pulse), keeping Vcc on.
        const auto first = record->writes[record->crash_at];
        EXPECT_EQ(first.port, ports.port_a);
        EXPECT_EQ(first.value & (PA_VPP_OFF | PA_PGM), PA_VPP_OFF);
        EXPECT_EQ(first.value & PA_VCC_OFF, 0) << "Vcc goes off after Vpp";
        // What the ports hold last: Vcc and Vpp off, CE high, no socket, Vcc normal, bus input.
        std::uint8_t last[5] = {};
        bool written[5] = {};
        for (std::uint32_t i = 0; i < end; ++i) {
            const unsigned offset = record->writes[i].port - kBase;
            if (offset < 5) {
                last[offset] = record->writes[i].value;
                written[offset] = true;
            }
        }
        EXPECT_EQ(last[0], PA_VCC_OFF | PA_VPP_OFF);
        EXPECT_EQ(last[2], PC_ALWAYS_SET);
        ASSERT_TRUE(written[3]);
        EXPECT_EQ(last[3], MODE_DATA_IN);
        munmap(record, sizeof(Record));
    }
}
