// Programs and verifies four 27512s in gang through the simulated card's ports, one quick pulse
// a byte with Vpp on around it only, the way a programming pass drives the card, and reports the
// host time it took.

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/bios_clock.h"
#include "sim/chips/chip.h"
#include "sim/simulated_card.h"

namespace {

using namespace sim::card_bit;

constexpr std::uint16_t kBase = 0x2A0;
constexpr std::uint8_t kPortA = 0, kPortB = 1, kPortC = 2, kControl = 3, kLatch = 4;
constexpr int kSockets = 4;
constexpr std::uint32_t kSize = 0x10000;

struct Pass {
    platform::VirtualBiosClock clock;
    sim::SimulatedCard card{clock, kBase, kSockets};
    std::uint64_t accesses = 0;
    std::uint8_t a = kPaVccOff | kPaVppOff;

    void out(std::uint8_t port, std::uint8_t value) {
        card.out(kBase + port, value);
        ++accesses;
    }
    std::uint8_t in(std::uint8_t port) {
        ++accesses;
        return card.in(kBase + port);
    }
    void mode(std::uint8_t word, std::uint8_t c) {
        out(kControl, word);
        out(kPortA, a);
        out(kPortC, c);
    }
};

std::uint8_t image(std::uint32_t address) {
    return static_cast<std::uint8_t>((address * 2654435761u) >> 24);
}

}  // namespace

int main() {
    std::string error;
    const sim::ChipModel& model = *sim::find_chip_model("27512", error);
    std::vector<std::unique_ptr<sim::Chip>> chips;
    Pass pass;
    for (int s = 0; s < kSockets; ++s) {
        chips.push_back(std::make_unique<sim::Chip>(model));
        pass.card.plug(s, *chips.back());
    }

    const auto start = std::chrono::steady_clock::now();
    const std::uint8_t c = 0x10 | kPcVccHigh;
    pass.out(kLatch, 0x00);  // 12.5 V, the 64 KB wiring
    pass.mode(0x83, c);
    pass.a = kPaVppOff;  // Vcc on, raised
    pass.out(kPortA, pass.a);
    pass.out(kPortC, c | kPcAddrReset);
    pass.out(kPortC, c);
    int failures = 0;
    for (std::uint32_t address = 0; address < kSize; ++address) {
        pass.mode(0x81, c);
        pass.out(kPortB, image(address));
        pass.out(kPortA, 0);  // Vpp on for the pulse, settled 2 us before and after it
        pass.clock.charge_ns(2000);
        pass.out(kPortA, kPaCe);  // the pulse: CE low for 100 us
        pass.clock.charge_ns(100000);
        pass.out(kPortA, 0);
        pass.clock.charge_ns(2000);
        pass.out(kPortA, pass.a);
        pass.mode(0x83, c);
        pass.out(kPortA, pass.a | kPaCe);
        for (int s = 0; s < kSockets; ++s) {
            pass.out(kPortA, static_cast<std::uint8_t>(pass.a | kPaCe | (kPaSocket1 << s)));
            failures += pass.in(kPortB) != image(address);
            pass.out(kPortA, pass.a | kPaCe);
        }
        pass.out(kPortA, pass.a);
        pass.out(kPortC, c | kPcAddrClock);
        pass.out(kPortC, c);
    }
    pass.out(kPortA, kPaVccOff | kPaVppOff);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    for (const auto& chip : chips) {
        for (std::uint32_t a = 0; a < kSize; ++a) failures += chip->contents()[a] != image(a);
    }
    std::printf(
        "four 27512s programmed and verified: %.3f s host time, %llu port accesses "
        "(%.0f ns each), %d failures\n",
        took.count(), static_cast<unsigned long long>(pass.accesses),
        took.count() * 1e9 / static_cast<double>(pass.accesses), failures);
    return failures == 0 ? 0 : 1;
}
