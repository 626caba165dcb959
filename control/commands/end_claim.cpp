#include "control/commands/end_claim.h"

#include <chrono>
#include <thread>

namespace control {

void EndClaim::claim_for_result(int status) {
    status_.store(status);
    int open = kOpen;
    if (claimed_.compare_exchange_strong(open, kResult)) return;
    // The signal's thread ends the program.
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

void EndClaim::result_written() {
    written_.store(true);
}

bool EndClaim::claim_for_signal(int& status) {
    int open = kOpen;
    if (claimed_.compare_exchange_strong(open, kSignal)) return true;
    // A result stuck on a full pipe must not keep the program from ending.
    for (int i = 0; i < 500 && !written_.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    status = status_.load();
    return false;
}

}  // namespace control
