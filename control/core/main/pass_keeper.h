#pragma once
// Keeps the card safe around every device pass: a stop (Ctrl-Z, or a terminal access from the
// background) is held off until the pass has put the card at rest, and the simulated head
// learns where the pass stands, so that a way out meanwhile records the pass as cut short.

#include <optional>
#include <string>

#include "platform/device_pass_watch.h"
#include "platform/signal_watcher.h"
#include "sim/head/headed_card.h"

namespace control {

class PassKeeper : public platform::DevicePassWatch {
  public:
    explicit PassKeeper(sim::HeadedCard* head) : head_(head) {}

    void pass_begins(const platform::DevicePass& pass) override {
        hold_.emplace();
        if (head_) head_->pass_begins(pass);
    }
    std::string pass_ends() override {
        std::string problem;
        if (head_ && !head_->pass_ends()) problem = head_->save_error();
        hold_.reset();  // a stop asked for during the pass takes effect now
        return problem;
    }

  private:
    sim::HeadedCard* head_;
    std::optional<platform::StopHold> hold_;
};

}  // namespace control
