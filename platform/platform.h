#pragma once
// Everything the control program needs from the machine it runs on.

#include "platform/bios_clock.h"
#include "platform/device_pass_watch.h"
#include "platform/files/output_file.h"
#include "platform/keyboard.h"
#include "platform/port_io.h"
#include "platform/run_log.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "platform/signal_watcher.h"
#include "platform/socket_occupancy.h"

namespace platform {

struct Platform {
    Screen& screen;
    Keyboard& keyboard;
    BiosClock& clock;
    PortIo& ports;
    CommandInterpreter& command_interpreter;
    ProgramLauncher& launcher;
    Printer& printer;
    // Told of every device pass; none on a bench that does not care.
    DevicePassWatch* passes = nullptr;
    // Null where the card cannot tell (the real card).
    const SocketOccupancy* sockets = nullptr;
    // The operator's pauses (reading a message, hearing the bells); nullptr: `clock`.
    BiosClock* operator_clock = nullptr;
    // The files of the run that an output of the operator's must not be (settings file, head,
    // signal trace); nullptr where there are none to protect.
    const RunFiles* run_files = nullptr;
    // The run log (--log, EPROM_LOG) that every device pass is written to; none when not asked.
    RunLog* run_log = nullptr;
};

}  // namespace platform
