/*
 * Counts, for each socket slot and each byte of the zone, how many reads saw each bit as 1, and
 * derives from those counts the bits that disagreed and the byte most reads agree on.
 * read_repeatedly fills one ReadTally pass by pass. Afterwards majority and unstable read the
 * finished counts. The counters are laid out slot by slot, then byte by byte, with eight per byte.
 */
#include "control/ops/read_tally.h"

#include "control/ops/device_pass.h"

namespace control {

// One one-byte counter per bit, per byte, per slot, all starting at 0; for example 4 sockets over
// 2048 bytes make 4 * 2048 * 8 = 65536 counters.
ReadTally::ReadTally(unsigned sockets, std::uint32_t count, unsigned reads)
    : count_(count), reads_(reads), slots_(sockets), ones_(std::size_t{sockets} * count * 8, 0) {}

void ReadTally::add(unsigned slot, std::uint32_t index, std::uint8_t byte) {
    // The counters of byte `index` in `slot` start at (slot * count_ + index) * 8, and bit b adds
    // to counter b; for example byte 0x05 adds 1 to counters 0 and 2.
    std::uint8_t* bits = &ones_[(std::size_t{slot} * count_ + index) * 8];
    for (int bit = 0; bit < 8; ++bit) bits[bit] += byte >> bit & 1;
}

std::uint8_t ReadTally::unstable_bits(unsigned slot, std::uint32_t index) const {
    const std::uint8_t* bits = ones(slot, index);
    std::uint8_t unstable = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (bits[bit] != 0 && bits[bit] != reads_) unstable |= static_cast<std::uint8_t>(1 << bit);
    return unstable;
}

std::uint8_t ReadTally::majority(unsigned slot, std::uint32_t index) const {
    const std::uint8_t* bits = ones(slot, index);
    std::uint8_t byte = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (2u * bits[bit] > reads_) byte |= static_cast<std::uint8_t>(1 << bit);
    return byte;
}

std::vector<UnstableByte> ReadTally::unstable(const std::vector<unsigned>& sockets,
                                              std::uint32_t first_address) const {
    std::vector<UnstableByte> list;
    // The slot loop is the outer one, so the list holds each slot's bytes together, in ascending
    // address order.
    for (unsigned slot = 0; slot < slots_; ++slot) {
        for (std::uint32_t k = 0; k < count_; ++k) {
            const std::uint8_t bits = unstable_bits(slot, k);
            if (bits == 0) continue;
            UnstableByte u;
            u.socket = sockets[slot];
            u.device_address = first_address + k;
            u.bits = bits;
            const std::uint8_t* counts = ones(slot, k);
            for (int bit = 0; bit < 8; ++bit) u.ones[bit] = counts[bit];
            list.push_back(u);
        }
    }
    return list;
}

ReadTally read_repeatedly(Programmer& p, const std::vector<unsigned>& sockets, unsigned reads,
                          Phase phase, OperationReport& report) {
    const ZoneSpan span = zone_span(p);
    ReadTally tally(static_cast<unsigned>(sockets.size()), span.count, reads);
    CycleContext ctx = cycle_context(p);
    // Each pass starts again at the zone's first device address, and the report hears of it as a
    // fresh phase.
    for (unsigned pass = 0; pass < reads; ++pass) {
        report.phase_started(phase, span);
        begin_read_pass(ctx, span.device_start);
        for (std::uint32_t k = 0; k < span.count; ++k) {
            report.byte_reached(k, span.device_start + k);
            begin_byte_read(ctx);
            // Every slot is read at the same address before the card moves on to the next one.
            for (unsigned slot = 0; slot < sockets.size(); ++slot)
                tally.add(slot, k, read_socket(ctx, sockets[slot]));
            end_byte_read(ctx);
            address_next(p.card);
        }
        end_read_pass(ctx);
    }
    return tally;
}

}  // namespace control
