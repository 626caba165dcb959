/*
 * Implements the operations bench and the plain chip it plugs into the simulated head. PlainChip
 * turns each change of the socket pins into an address, a write pulse on CE's falling edge and a
 * byte driven while OE is low. OpsBench starts the programmer and traces the card. Its helpers set
 * up the family, zone and buffer, run an operation on typed keys and read the trace back: port
 * writes, rising bits, socket reads and whether the card is at rest.
 */
#include "tests/control/ops/ops_bench.h"

#include "control/card/card.h"
#include "control/catalogue/derived_parameters.h"
#include "control/console/format.h"

namespace ops_test {

using namespace control;

namespace {

// The fewest address bits that cover size, e.g. 0x2000 gives 13 and 0x10000 gives 16; a size of 0
// or 1 gives 0.
unsigned address_bits(std::size_t size) {
    unsigned bits = 0;
    while ((std::size_t{1} << bits) < size) ++bits;
    return bits;
}

}  // namespace

void PlainChip::pins_changed(const sim::PinSet& pins, std::uint32_t, std::uint64_t) {
    std::uint32_t address = 0;
    for (unsigned k = 0; k < address_bits(cells.size()); ++k)
        if (pins[sim::socket_pin::kAddress[k]].high()) address |= 1u << k;
    // Below 4500 mV the chip neither takes pulses nor drives the bus.
    const bool powered = pins[sim::socket_pin::kVcc].mv >= 4500;
    const bool ce_low = pins[sim::socket_pin::kCe].low();
    const bool bus_driven = !pins[sim::socket_pin::kData[0]].floating;
    // A write happens only on CE's high-to-low edge, with power on and the card driving the data
    // bus.
    if (powered && ce_low && !ce_low_ && bus_driven) {
        std::uint8_t byte = 0;
        for (int k = 0; k < 8; ++k)
            if (pins[sim::socket_pin::kData[k]].high()) byte |= static_cast<std::uint8_t>(1 << k);
        // Every pulse is counted, but the byte is taken only from the pulses_needed-th one on;
        // with 3 needed, the first two change nothing.
        if (++pulses_at[address] >= pulses_needed) {
            // Stuck bits are forced to 1 in the byte, so the AND leaves them set.
            if (address == stuck_address) byte |= stuck_bits;
            // The AND only clears bits: a cell at 0xFF given 0x5A becomes 0x5A, and it cannot go
            // back up.
            cells[address] &= byte;
        }
    }
    ce_low_ = ce_low;
    // The chip stops driving unless OE is low with power on, and then it drives the cell at the
    // current address.
    out_.reset();
    if (powered && pins[sim::socket_pin::kOe].low()) out_ = cells[address];
}

OpsBench::OpsBench(Model model) : Bench(model) {
    // Tracing is turned on after start-up, so the trace holds only what later calls do.
    start_up(programmer);
    card.set_tracing(true);
}

void OpsBench::select(Prefix family, std::uint16_t row, std::uint16_t algorithm) {
    Settings& s = programmer.settings;
    s.prefix = family;
    s.type_index[family] = row;
    s.algorithm[family] = algorithm;
    // Device parameters are derived before the socket configuration is applied, so the sockets
    // follow the settings just chosen.
    derive_device_parameters(s, programmer.zone, programmer.vpp_select);
    apply_socket_configuration(programmer.card, s, programmer.vpp_select);
}

void OpsBench::plug_all(std::vector<PlainChip>& chips) {
    // Plugs no more chips than the card has sockets, so a one-socket model takes only chips[0].
    for (int i = 0; i < card.socket_count() && i < static_cast<int>(chips.size()); ++i)
        card.plug(i, chips[i]);
}

void OpsBench::fill_buffer(unsigned seed) {
    // A fixed seed gives the same buffer on every run; each byte keeps the low eight bits of a
    // draw.
    std::mt19937 random(seed);
    for (auto& byte : programmer.buffer) byte = static_cast<std::uint8_t>(random());
}

void OpsBench::set_zone(std::uint32_t buffer_start, std::uint32_t buffer_end,
                        std::uint32_t device_start) {
    TargetZone& z = programmer.zone;
    z.buffer_start = buffer_start;
    z.buffer_end = buffer_end;
    z.device_start = device_start;
    // The device range is as long as the buffer range: buffer 0x0100 to 0x01FF at device 0 ends at
    // 0x00FF.
    z.device_end = device_start + buffer_end - buffer_start;
    // The checksum uses the buffer as it is now; later buffer edits are not in it.
    compute_zone_checksum(z, programmer.buffer);
}

void OpsBench::run(void (*operation)(Programmer&), std::string_view typed) {
    keys.type(typed);
    operation(programmer);
    EXPECT_EQ(keys.pending(), 0u) << "keys left over";
}

void OpsBench::run_to_prompt(void (*operation)(Programmer&), std::string_view typed) {
    keys.type(typed);
    // The operation must end by asking for a key the script no longer has.
    EXPECT_THROW(operation(programmer), platform::KeysExhausted);
}

std::vector<std::uint8_t> OpsBench::zone_bytes() const {
    const TargetZone& z = programmer.zone;
    // buffer_end is inclusive, hence the + 1.
    return {programmer.buffer.begin() + z.buffer_start, programmer.buffer.begin() + z.buffer_end + 1};
}

std::vector<sim::PortAccess> OpsBench::port_writes(std::uint16_t offset) const {
    std::vector<sim::PortAccess> out;
    for (const sim::PortAccess& a : card.trace())
        if (a.access == sim::Access::Write && a.port == 0x2A0 + offset) out.push_back(a);
    return out;
}

unsigned OpsBench::rising(std::uint8_t bit) const {
    unsigned count = 0;
    std::uint8_t before = 0;
    for (const sim::PortAccess& a : port_writes(0)) {
        // Counts each write that sets the bit where the previous write had it clear; before starts
        // at 0, so a first write with the bit set counts.
        if ((a.value & bit) && !(before & bit)) ++count;
        before = a.value;
    }
    return count;
}

unsigned OpsBench::reads_of_socket(unsigned socket) const {
    unsigned count = 0;
    std::uint8_t port_a = 0;
    for (const sim::PortAccess& a : card.trace()) {
        // The last write to port 0x2A0 decides which sockets are selected for the reads that
        // follow.
        if (a.access == sim::Access::Write && a.port == 0x2A0) port_a = a.value;
        if (a.access == sim::Access::Read && a.port == 0x2A1 && (port_a & (1u << socket))) ++count;
    }
    return count;
}

bool OpsBench::at_rest() const {
    const sim::PpiState& ppi = card.ppi();
    // Requires both supplies off, CE, PGM and every socket bit clear in port A, the data bus not
    // driven by the card, and the raised-Vcc bit clear in port C.
    return card.vcc_mv() == 0 && !card.vpp_on() && (ppi.port_a & (PA_CE | PA_PGM | PA_SOCKETS)) == 0 &&
           !card.bus_output() && (ppi.port_c & PC_VCC_HIGH) == 0;
}

std::vector<std::string> OpsBench::results(int column) const {
    std::vector<std::string> lines;
    // Rows 15 to 18 hold the lines for sockets 1 to 4, 13 chars each.
    for (int i = 0; i < 4; ++i) lines.push_back(text(15 + i, column, 13));
    return lines;
}

std::vector<std::string> OpsBench::all_sockets(bool ok, std::uint32_t address) {
    std::vector<std::string> lines;
    for (int i = 0; i < 4; ++i)
        lines.push_back(format(ok ? "#%d  Ok   %04hX" : "#%d Error %04hX", i + 1, address));
    return lines;
}

void OpsBench::watch(int row, int column, int length) {
    screen.set_change_listener([this, row, column, length] {
        std::string now = screen.text(row, column, length);
        // A text is recorded only when it differs from the last one, so redraws of the same text
        // count once.
        if (seen.empty() || seen.back() != now) seen.push_back(now);
    });
}

}  // namespace ops_test
