/*
 * Wraps the simulated card with the head's chips plugged in, passes port I/O through, and decides
 * when the head is saved. pass_begins notes the pass's operation, sockets and each chip's
 * revision; out keeps the counter's address while Vpp is on in a programming pass, and saves when
 * Vcc drops outside a pass. pass_ends clears the pass's interrupted records and saves; save,
 * finding a pass still open, records it as cut short first. mutex_ guards the head's records and
 * saves, since port writes may come from the signal thread.
 */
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
    // Keeps the last address Vpp reached, which record_interrupted_pass prefers over where the
    // counter stands when the pass is cut.
    if (pass_programs_.load(std::memory_order_relaxed) && card_.vpp_on())
        programmed_address_.store(card_.address(), std::memory_order_relaxed);
    const bool vcc_on = card_.vcc_mv() != 0;
    // Within a pass the save waits for its end, when the card is at rest. The head is looked
    // at under its lock: these writes may come from the signal thread while the program saves.
    if (vcc_on_ && !vcc_on && !pass_open_.load()) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (head_->changed()) save_locked();
    }
    vcc_on_ = vcc_on;
}

void HeadedCard::pass_begins(const platform::DevicePass& pass) {
    std::lock_guard<std::mutex> lock(mutex_);
    pass_operation_ = std::string(pass.operation);
    pass_sockets_ = pass.sockets;
    // Starting revisions let a cut pass also mark chips it changed outside its own sockets.
    revisions_at_start_.assign(static_cast<std::size_t>(head_->socket_count()), 0);
    for (int s = 0; s < head_->socket_count(); ++s) {
        if (const Chip* chip = head_->chip(s)) revisions_at_start_[s] = chip->revision();
    }
    programmed_address_.store(-1);
    pass_programs_.store(pass.programs);
    pass_open_.store(true);
}

bool HeadedCard::pass_ends() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A pass already recorded as cut short by save still gets its head saved here.
    if (!pass_open_.load()) return save_locked();
    pass_open_.store(false);
    if (pass_programs_.load()) {
        // The chips of a finished programming pass are whatever it made of them, not half done.
        for (int s = 0; s < head_->socket_count(); ++s) {
            // Bit s is socket s + 1: 0x05 clears sockets 0 and 2.
            if (pass_sockets_ >> s & 1) head_->set_interrupted(s, std::nullopt);
        }
    }
    pass_programs_.store(false);
    return save_locked();
}

void HeadedCard::record_interrupted_pass() {
    pass_open_.store(false);
    if (!pass_programs_.load()) return;
    InterruptedPass cut;
    cut.operation = pass_operation_;
    cut.sockets = pass_sockets_;
    const std::int32_t programmed = programmed_address_.load();
    // -1 means Vpp never came on in this pass.
    cut.address = programmed >= 0 ? static_cast<std::uint32_t>(programmed) : card_.address();
    for (int s = 0; s < head_->socket_count(); ++s) {
        const Chip* chip = head_->chip(s);
        if (!chip) continue;
        // revisions_at_start_ is empty when no pass has begun.
        const bool changed = static_cast<std::size_t>(s) < revisions_at_start_.size() &&
                             chip->revision() != revisions_at_start_[s];
        if ((pass_sockets_ >> s & 1) || changed) head_->set_interrupted(s, cut);
    }
}

bool HeadedCard::save() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pass_open_.load()) record_interrupted_pass();
    return save_locked();
}

bool HeadedCard::save_locked() {
    std::string error;
    const bool ok = head_->save(error);
    save_error_ = error;
    return ok;
}

std::string HeadedCard::save_error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return save_error_;
}

std::vector<std::string> HeadedCard::tell_interrupted_passes() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> lines;
    for (int s = 0; s < head_->socket_count(); ++s) {
        // A copy, since interrupted gives a const reference; set_interrupted writes back the told
        // flag.
        std::optional<InterruptedPass> cut = head_->interrupted(s);
        if (!cut || cut->told) continue;
        lines.push_back("socket " + std::to_string(s + 1) + ": " + describe(*cut));
        cut->told = true;
        head_->set_interrupted(s, cut);
    }
    // Saving keeps the told flags, so the next program start does not repeat these lines.
    if (!lines.empty()) save_locked();
    return lines;
}

}  // namespace sim
