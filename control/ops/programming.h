#pragma once
// Programming all working sockets at once (keys P and A): one pulse reaches every socket, each
// socket still in the race is read back, and the pass ends early only when all have failed.

#include <cstdint>
#include <string>
#include <string_view>

#include "control/card/cycles.h"
#include "control/core/programmer.h"
#include "control/ops/operation_report.h"

namespace control {

// Attempts of the retrying byte cycles before a socket is given up at that byte.
constexpr std::uint16_t kMaxAttempts = 50;

// The byte cycles, at device address `address`. Sockets 0 to working - 1 whose `failed` is 0
// are read back after each pulse; the others keep receiving the pulses.
// NORMAL: one pulse, one verify.
void program_byte_normal(CycleContext& ctx, SocketResults& results, unsigned working,
                         std::uint32_t address, std::uint8_t byte);
// INTL: up to 50 verified pulses, then three times as many as were needed, back to back.
void program_byte_intelligent(CycleContext& ctx, SocketResults& results, unsigned working,
                              std::uint32_t address, std::uint8_t byte);
// QUICK and NSCMOS: up to 50 verified pulses, then one more.
void program_byte_quick(CycleContext& ctx, SocketResults& results, unsigned working,
                        std::uint32_t address, std::uint8_t byte);

// The programming pass over the zone with the selected algorithm, with the supply switched on
// and settled around it. Vcc must be on. 1 when a working socket failed, else 0. The report
// hears of each byte the pass takes.
int program_zone(Programmer& p);
int program_zone(Programmer& p, OperationReport& report);

// The operations behind keys P and A (`blank_check`), for either front end: programming at the
// algorithm's Vcc, then the verify pass that the outcome rests on; with `blank_check`, nothing
// is programmed when no working socket is blank. 0 when every working socket verified.
int run_program(Programmer& p, OperationReport& report, bool blank_check);

}  // namespace control
