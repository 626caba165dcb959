#pragma once
// The zone read several times over, for chips whose bits have aged: every socket's every byte
// compared read against read, and the byte most reads agree on.

#include <cstdint>
#include <vector>

#include "control/core/programmer.h"
#include "control/ops/operation_report.h"

namespace control {

constexpr unsigned kMostReads = 99;

// How many of the reads read each bit as 1.
class ReadTally {
  public:
    ReadTally(unsigned sockets, std::uint32_t count, unsigned reads);

    void add(unsigned slot, std::uint32_t index, std::uint8_t byte);
    unsigned reads() const { return reads_; }
    // The bits that not every read read alike.
    std::uint8_t unstable_bits(unsigned slot, std::uint32_t index) const;
    // Each bit as most reads read it. A tie goes to 0: an erased bit never reads 0, so a bit
    // that reads 0 half of the time was programmed and has lost charge.
    std::uint8_t majority(unsigned slot, std::uint32_t index) const;
    // The bytes whose reads disagreed, slot by slot in address order; `sockets` gives each
    // slot's socket, `first_address` the device address of index 0.
    std::vector<UnstableByte> unstable(const std::vector<unsigned>& sockets,
                                       std::uint32_t first_address) const;

  private:
    const std::uint8_t* ones(unsigned slot, std::uint32_t index) const {
        return &ones_[(std::size_t{slot} * count_ + index) * 8];
    }

    std::uint32_t count_;
    unsigned reads_;
    unsigned slots_;
    std::vector<std::uint8_t> ones_;
};

// Vcc on: `reads` whole passes over the zone, each reading `sockets` (from 0) at every address.
// Each pass begins as a `phase` of its own for the report.
ReadTally read_repeatedly(Programmer& p, const std::vector<unsigned>& sockets, unsigned reads,
                          Phase phase, OperationReport& report);

}  // namespace control
