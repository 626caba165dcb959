#pragma once
// The bench every control-program test builds on: a fresh Programmer on a screen model,
// scripted keys, a virtual clock, the simulated card behind a recording tap, recording
// services and a temporary working directory.

#include <string>

#include "control/core/programmer.h"
#include "platform/platform.h"
#include "sim/simulated_card.h"
#include "tests/support/fake_services.h"
#include "tests/support/temp_dir.h"

namespace test_support {

// The virtual clock, whose waits a test can make run late by `late_ns`, as a wait preempted on
// the real clock would.
struct BenchClock : platform::VirtualBiosClock {
    using VirtualBiosClock::VirtualBiosClock;
    std::uint64_t late_ns = 0;
    void wait_ns(std::uint64_t ns) override { VirtualBiosClock::wait_ns(ns + late_ns); }
};

class Bench {
public:
    explicit Bench(control::Model model = control::Model::Four);

    // Text on the screen model.
    std::string text(int row, int column, int length) const { return screen.text(row, column, length); }
    std::string row(int r) const { return screen.row_text(r); }
    int bells() const { return screen.bell_count(); }

    TempDir dir;
    platform::Screen screen;
    platform::ScriptedKeyboard keys;
    BenchClock clock;
    sim::SimulatedCard card;  // the head: empty sockets until a test plugs chips in
    RecordingPortIo ports;    // every access the program makes, passed on to the card
    RecordingCommandInterpreter command_interpreter;
    RecordingLauncher launcher;
    RecordingPrinter printer;
    platform::Platform platform;
    control::Programmer programmer;
};

}  // namespace test_support
