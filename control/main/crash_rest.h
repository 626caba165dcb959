#pragma once
// A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, ...) puts the card at rest from the
// crashing thread before the program ends: Vpp off, Vcc off, no socket selected, data bus
// input, written straight to the ports from the values last written, as a signal handler may.

#include "control/card/card.h"
#include "platform/files/ending_signals.h"
#include "platform/guarded_port_io.h"

namespace control {

class CrashRest {
  public:
    // `raw`: ports a signal handler may write (the real card's in and out instructions), never
    // the simulated card, whose state a crash may have left half changed. `guarded`: the ports
    // the program writes through, which know the values last written.
    CrashRest(platform::PortIo& raw, const platform::GuardedPortIo& guarded, const CardPorts& ports)
        : raw_(raw), guarded_(guarded), ports_(ports) {
        platform::set_crash_action(platform::CrashStep::Card, &CrashRest::act, this);
    }
    ~CrashRest() { platform::set_crash_action(platform::CrashStep::Card, nullptr, nullptr); }
    CrashRest(const CrashRest&) = delete;
    CrashRest& operator=(const CrashRest&) = delete;

  private:
    static void act(void* context) {
        const CrashRest& self = *static_cast<const CrashRest*>(context);
        // A card the program never touched is as the machine left it.
        if (auto a = self.guarded_.last_written(0)) {
            put_card_at_rest(self.raw_, self.ports_, *a,
                             self.guarded_.last_written(3).value_or(MODE_DATA_IN));
        }
    }

    platform::PortIo& raw_;
    const platform::GuardedPortIo& guarded_;
    CardPorts ports_;
};

}  // namespace control
