#pragma once
// The simulated card with the head's chips in its sockets, as the control program uses it. The
// head is saved at the end of every device pass (or, outside one, whenever Vcc goes off after a
// chip changed) and on request (at quit, and on a way out, when a pass cut short is recorded
// in the chips it reached).

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/bios_clock.h"
#include "platform/device_pass_watch.h"
#include "platform/port_io.h"
#include "sim/head/head.h"
#include "sim/simulated_card.h"

namespace sim {

class HeadedCard : public platform::PortIo {
  public:
    // The card gets as many sockets as the head has.
    HeadedCard(platform::BiosClock& clock, std::uint16_t base, std::unique_ptr<Head> head);
    ~HeadedCard() override;

    void out(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in(std::uint16_t port) override { return card_.in(port); }
    void settle(unsigned jumps) override { card_.settle(jumps); }

    // A device pass begins; it ends, with the card at rest, in pass_ends, which clears the
    // interrupted-pass records of a programming pass's sockets and saves the head (false when
    // that failed; see save_error()).
    void pass_begins(const platform::DevicePass& pass);
    bool pass_ends();

    // Saves the head if anything changed; false when it could not (see save_error()). A pass
    // still open is one cut short: when it programs, every chip of its sockets, and every chip
    // it changed, gets its interrupted-pass record first.
    bool save();
    // Why the last failed save failed; "" when the last save worked.
    std::string save_error() const;

    // The interrupted passes no program start has told of yet, one line for each socket
    // ("socket 2: program pass on sockets 1-4 interrupted at 01A3"); they count as told from
    // now on (saved with the head).
    std::vector<std::string> tell_interrupted_passes();

    SimulatedCard& card() { return card_; }
    // The chips stay plugged in for the card's life: its sockets are not to be changed.
    const Head& head() const { return *head_; }

  private:
    bool save_locked();
    void record_interrupted_pass();

    std::unique_ptr<Head> head_;
    SimulatedCard card_;
    bool vcc_on_ = false;

    mutable std::mutex mutex_;  // the head's records and saves, from the program or a way out
    std::string save_error_;
    std::atomic<bool> pass_open_{false};
    std::atomic<bool> pass_programs_{false};
    std::atomic<std::int32_t> programmed_address_{-1};  // the counter while Vpp was last on
    std::string pass_operation_;
    std::uint8_t pass_sockets_ = 0;
    std::vector<std::uint64_t> revisions_at_start_;
};

}  // namespace sim
