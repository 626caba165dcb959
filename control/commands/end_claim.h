#pragma once
// A command ends one way only: with its result written at the end of its run, or with a
// signal's note written meanwhile. Whichever comes first writes; the other keeps quiet, so
// that what a script reads (one JSON object) and the exit status always agree.

#include <atomic>

namespace control {

class EndClaim {
  public:
    // The command's result, ending with `status`, is about to be written. When a signal came
    // first this never returns: the signal's side is writing its note and ends the program.
    void claim_for_result(int status);
    // The result, once claimed, ends with another status after all.
    void restate(int status) { status_.store(status); }
    // The result is written and flushed.
    void result_written();

    // From the signal's thread. True when the signal came first: write its note and end with
    // 128 + the signal. False when the result came first: this waits (a few seconds at most)
    // until it is written, and `status` is then the result's, to end with.
    bool claim_for_signal(int& status);

  private:
    enum : int { kOpen, kResult, kSignal };
    std::atomic<int> claimed_{kOpen};
    std::atomic<int> status_{0};
    std::atomic<bool> written_{false};
};

}  // namespace control
