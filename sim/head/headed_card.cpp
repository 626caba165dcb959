#include "sim/head/headed_card.h"

namespace sim {

HeadedCard::HeadedCard(platform::BiosClock& clock, std::uint16_t base, std::unique_ptr<Head> head)
    : head_(std::move(head)), card_(clock, base, head_->socket_count()) {
    for (int s = 0; s < head_->socket_count(); ++s) {
        if (Chip* chip = head_->chip(s)) card_.plug(s, *chip);
    }
}

HeadedCard::~HeadedCard() {
    for (int s = 0; s < card_.socket_count(); ++s) card_.unplug(s);
}

void HeadedCard::out(std::uint16_t port, std::uint8_t value) {
    card_.out(port, value);
    const bool vcc_on = card_.vcc_mv() != 0;
    if (vcc_on_ && !vcc_on && head_->changed()) save();
    vcc_on_ = vcc_on;
}

bool HeadedCard::save() {
    std::string error;
    const bool ok = head_->save(error);
    std::lock_guard<std::mutex> lock(error_mutex_);
    save_error_ = error;
    return ok;
}

std::string HeadedCard::save_error() const {
    std::lock_guard<std::mutex> lock(error_mutex_);
    return save_error_;
}

}  // namespace sim
