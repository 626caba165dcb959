#pragma once
// The editor's hexadecimal listing: one line layout shared by the dump on the screen, the
// printer listing and the edit screen.

#include <cstdint>
#include <string>

#include "control/console/console.h"
#include "control/core/programmer.h"
#include "platform/services.h"

namespace control {

inline constexpr std::uint32_t kListingLineBytes = 16;

// "AAAAA  " + bytes 0-7 + "--" + bytes 8-15 + the 16 characters: 73 characters. The line's
// address must be a multiple of 16 within the buffer.
std::string listing_line(const Buffer& buffer, std::uint32_t line_address);

// A byte as the character column shows it: 0x20-0x7E as itself, anything else as '.'.
std::uint8_t shown_character(std::uint8_t byte);

// The lines from the one holding `start` to the one holding `end` (cut at the buffer's end),
// on the screen; escape between lines stops the listing.
void dump_block(Console& c, const Buffer& buffer, std::uint32_t start, std::uint32_t end);

// The same lines as a byte stream to the printer (line ends are single 0x0A bytes).
void print_block(Console& c, const Buffer& buffer, platform::Printer& printer, std::uint32_t start,
                 std::uint32_t end);

}  // namespace control
