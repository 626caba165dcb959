#pragma once
// Keeps the card safe around every device pass: a stop (Ctrl-Z, or a terminal access from the
// background) is held off until the pass has put the card at rest, and the simulated head
// learns where the pass stands, so that a way out meanwhile records the pass as cut short.

#include <optional>
#include <string>

#include "platform/device_pass_watch.h"
#include "platform/services.h"
#include "platform/signal_watcher.h"
#include "sim/head/headed_card.h"

namespace control {

class PassKeeper : public platform::DevicePassWatch {
  public:
    // `head`: null for a real card. `terminal`: given back to the shell while stopped.
    PassKeeper(sim::HeadedCard* head, platform::TerminalHandover& terminal)
        : head_(head), terminal_(terminal) {}

    void pass_begins(const platform::DevicePass& pass) override {
        hold_.emplace();
        if (head_) head_->pass_begins(pass);
    }
    std::string pass_ends() override {
        std::string problem;
        if (head_ && !head_->pass_ends()) problem = head_->save_error();
        // The stop asked for during the pass happens now, with the card at rest. It is taken
        // here rather than left to the terminal library's handler, which does not always stop.
        const int stop = hold_->take_pending_stop();
        hold_.reset();
        if (stop != 0) {
            terminal_.release();
            platform::stop_now(stop);
            terminal_.reclaim();
        }
        return problem;
    }

  private:
    sim::HeadedCard* head_;
    platform::TerminalHandover& terminal_;
    std::optional<platform::StopHold> hold_;
};

}  // namespace control
