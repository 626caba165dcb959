#pragma once
// What stands behind the card's ports: the simulated card and head, or a real card.

#include <functional>
#include <memory>
#include <string>

#include "control/core/model.h"
#include "platform/bios_clock.h"
#include "platform/files/output_file.h"
#include "platform/port_io.h"
#include "platform/socket_occupancy.h"
#include "sim/head/headed_card.h"

namespace control {

struct CardBackend {
    std::unique_ptr<platform::BiosClock> clock;
    std::unique_ptr<platform::PortIo> ports;
    // Keeps what must survive the program (the simulated head, and the signal trace written
    // out and put in place, after which nothing more is traced): run at the end of a command
    // and on a kill.
    std::function<void()> save;
    // Ports that a crash handler may write (the real card's in and out instructions); null for
    // the simulated card, whose state a crash may have left half changed.
    platform::PortIo* signal_safe_ports = nullptr;
    // The simulated card with its head (the same object as `ports`); null for a real card.
    sim::HeadedCard* head = nullptr;
    // Which sockets hold chips, where the backend can tell (the simulated head); else null.
    const platform::SocketOccupancy* sockets = nullptr;
    // The signal trace (EPROM_TRACE) while one is written. Declared last so that it goes before
    // the card it watches; it reports on standard error a file that came out incomplete.
    std::shared_ptr<void> trace;
};

// Chooses the backend from the environment (EPROM_CARD, EPROM_SIM_TIME, EPROM_HEAD, and
// EPROM_TRACE and EPROM_TRACE_ZONE for a signal trace). Returns nullptr and sets `error` when
// the choice cannot be honoured; never falls back silently. A real card is refused at a base
// address it cannot be set to, before any port is touched.
std::unique_ptr<CardBackend> open_card_backend(Model model, std::uint16_t io_base, std::string& error);

// The files the backend will keep (the simulated head's directory, the signal trace of
// EPROM_TRACE) with the settings file `settings`, for the checks that an output is none of
// them. "" when all is well; else why the trace cannot be written (it is one of the others).
std::string gather_run_files(Model model, const std::string& settings, platform::RunFiles& files);

// EPROM_TRACE; "" when no trace is asked for.
std::string signal_trace_path();

// EPROM_LOG; "" when no run log is asked for.
std::string run_log_path();
// The run log `path` against the files of the run and a command's `file`: "" when it is none
// of them (it then joins `files`, as an output must not be it), else why it cannot be used.
std::string check_run_log(const std::string& path, const std::string& file,
                          platform::RunFiles& files);

}  // namespace control
