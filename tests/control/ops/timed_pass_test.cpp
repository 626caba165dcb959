// The programming pass on the real clock takes a real-time priority where the system grants it
// and gives it back however the pass ends.
#include <gtest/gtest.h>
#include <sched.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "control/catalogue/derived_parameters.h"
#include "control/ops/programming.h"
#include "platform/platform.h"
#include "tests/support/fake_services.h"

using namespace control;

namespace {

int policy() {
    return sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
}

// Locked memory of this process, in kB.
long locked_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmLck:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

struct PassError : std::runtime_error {
    PassError() : std::runtime_error("the card failed") {}
};

// The real clock's scheduling with waits that take no time; it notes the policy at every wait
// and can fail at one of them as a card error would.
class ObservingClock : public platform::RealBiosClock {
  public:
    void wait_ns(std::uint64_t) override {
        ++waits;
        if (policy() == SCHED_FIFO) ++waits_at_real_time;
        if (waits == fail_at_wait) throw PassError();
    }
    int waits = 0;
    int waits_at_real_time = 0;
    int fail_at_wait = -1;
};

struct RealClockRig {
    RealClockRig() {
        p.card.ports = card_ports_for(0x2A0);
        card_init(p.card);
        p.settings.algorithm[0] = ALGO_QUICK;
        derive_device_parameters(p.settings, p.zone, p.vpp_select);
        p.zone.buffer_end = 0x0F;
    }
    platform::Screen screen;
    platform::ScriptedKeyboard keys;
    ObservingClock clock;
    test_support::RecordingPortIo ports;  // no chips: every read is the floating bus
    test_support::RecordingCommandInterpreter interpreter;
    test_support::RecordingLauncher launcher;
    test_support::RecordingPrinter printer;
    platform::Platform platform{screen, keys, clock, ports, interpreter, launcher, printer};
    Programmer p{platform, Model::Four};
};

bool real_time_granted() {
    platform::RealTimeScheduling probe;
    probe.enter();
    const bool granted = probe.priority_raised();
    probe.leave();
    return granted;
}

}  // namespace

TEST(TimedPass, ProgrammingPassRunsAtRealTimeAndReturnsToNormalAtItsEnd) {
    const int before = policy();
    const long locked_before = locked_kb();
    RealClockRig rig;
    program_zone(rig.p);
    EXPECT_GT(rig.clock.waits, 16);
    if (real_time_granted()) {
        EXPECT_EQ(rig.clock.waits_at_real_time, rig.clock.waits);
    } else {
        EXPECT_EQ(rig.clock.waits_at_real_time, 0);
    }
    EXPECT_EQ(policy(), before);
    EXPECT_EQ(locked_kb(), locked_before);
}

TEST(TimedPass, ReturnsToNormalWhenAnErrorEndsThePass) {
    const int before = policy();
    const long locked_before = locked_kb();
    for (int fail_at : {1, 3, 20}) {  // settling, first pulses, late in the pass
        RealClockRig rig;
        rig.clock.fail_at_wait = fail_at;
        EXPECT_THROW(program_zone(rig.p), PassError) << fail_at;
        EXPECT_EQ(policy(), before) << fail_at;
        EXPECT_EQ(locked_kb(), locked_before) << fail_at;
    }
}
