#pragma once
// Brackets one device pass, from before Vcc goes on until the card is at rest again, for those
// who keep the card safe around it (a stop held off until the end, the simulated head's
// record of a pass cut short). When what a programming pass left could not be kept, the
// operation's report is told at once.

#include "control/core/programmer.h"
#include "control/ops/operation_report.h"

namespace control {

enum class PassKind { Reading, Programming };

class PassGuard {
  public:
    PassGuard(Programmer& p, PassKind kind, OperationReport& report);
    ~PassGuard() { end(); }
    // The card is at rest: the pass is over (once; the destructor does it otherwise).
    void end();

    PassGuard(const PassGuard&) = delete;
    PassGuard& operator=(const PassGuard&) = delete;

  private:
    Programmer& p_;
    PassKind kind_;
    OperationReport& report_;
    bool open_ = false;
};

}  // namespace control
