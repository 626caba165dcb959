#pragma once
// The simulated card with the head's chips in its sockets, as the control program uses it. The
// head is saved whenever Vcc goes off after a chip changed, which is the end of every device
// operation, and on request (at quit).

#include <memory>
#include <string>

#include "platform/bios_clock.h"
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

    // Saves the head if anything changed; false when it could not (see save_error()).
    bool save();
    // Why the last failed save failed; "" when the last save worked.
    std::string save_error() const;

    SimulatedCard& card() { return card_; }
    // The chips stay plugged in for the card's life: its sockets are not to be changed.
    const Head& head() const { return *head_; }

  private:
    std::unique_ptr<Head> head_;
    SimulatedCard card_;
    bool vcc_on_ = false;
    mutable std::mutex error_mutex_;
    std::string save_error_;
};

}  // namespace sim
