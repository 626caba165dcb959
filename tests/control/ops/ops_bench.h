#pragma once
// The bench for the device operations: the programmer started up on the simulated card, plain
// chips to plug into the head, and readings of the card's trace.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "control/screen/main_menu.h"
#include "sim/socket_device.h"
#include "tests/support/bench.h"

namespace ops_test {

// A plain 28-pin chip for the operations' flows, not a model of any device: it keeps a byte at
// each address of its `size`, drives it while its pin 22 is low and Vcc is on, and takes the
// byte the card drives (bits only from 1 to 0) each time pin 20 goes low. A cell can need
// several such pulses, and bits can be stuck at 1.
class PlainChip : public sim::SocketDevice {
public:
    explicit PlainChip(std::uint32_t size = 0x2000) : cells(size, 0xFF), pulses_at(size, 0) {}

    int package_pins() const override { return 28; }
    std::uint16_t pin_rating_mv(int) const override { return 26000; }
    int vcc_pin() const override { return 28; }
    void pins_changed(const sim::PinSet& pins, std::uint32_t, std::uint64_t) override;
    std::optional<std::uint8_t> data_out() const override { return out_; }

    std::vector<std::uint8_t> cells;
    std::vector<unsigned> pulses_at;  // programming pulses each cell received
    unsigned pulses_needed = 1;       // before a pulse takes
    std::uint32_t stuck_address = ~0u;
    std::uint8_t stuck_bits = 0;      // never go to 0 at stuck_address

private:
    bool ce_low_ = false;
    std::optional<std::uint8_t> out_;
};

// The bench after start-up (settings defaults: 27/27C x64A, INTL) with nothing plugged in.
struct OpsBench : test_support::Bench {
    explicit OpsBench(control::Model model = control::Model::Four);

    control::Programmer& p() { return programmer; }
    // Family, type row and algorithm as the menus choose them: the zone becomes the device.
    void select(control::Prefix family, std::uint16_t row, std::uint16_t algorithm);
    void plug_all(std::vector<PlainChip>& chips);
    void fill_buffer(unsigned seed);
    void set_zone(std::uint32_t buffer_start, std::uint32_t buffer_end, std::uint32_t device_start);
    // Runs an operation with the keys given, which must all be used.
    void run(void (*operation)(control::Programmer&), std::string_view keys);
    // Runs an operation with the keys given until it asks for one more: the screen is then as
    // the operator sees it at the operation's prompt.
    void run_to_prompt(void (*operation)(control::Programmer&), std::string_view keys);
    // The zone's bytes as the buffer holds them.
    std::vector<std::uint8_t> zone_bytes() const;

    // Writes to port A in the trace, and how many of them set `bit` where it was clear.
    std::vector<sim::PortAccess> port_writes(std::uint16_t offset) const;
    unsigned rising(std::uint8_t bit) const;
    // Port B reads with socket n selected.
    unsigned reads_of_socket(unsigned socket) const;
    // Card at rest: supplies off, CE high, no socket selected, PGM clear, data bus input.
    bool at_rest() const;
    // The lines of the BLANK (column 50) or VERIFY (65) result column for sockets 1 to 4.
    std::vector<std::string> results(int column) const;
    // The same lines for every socket at one address: "#n  Ok   addr" or "#n Error addr".
    static std::vector<std::string> all_sockets(bool ok, std::uint32_t address);
    // Every text that appeared at (row, column) while something ran.
    void watch(int row, int column, int length);
    std::vector<std::string> seen;
};

}  // namespace ops_test
