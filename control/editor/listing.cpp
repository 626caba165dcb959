#include "control/editor/listing.h"

#include <algorithm>
#include <functional>

#include "control/editor/buffer_range.h"

namespace control {

namespace {

// The listing of start..end, handed piece by piece to `out`; the keyboard is tested after each
// line. Line arithmetic is signed, so an end up to fifteen bytes below the first line's address
// still gives that line and one further below gives none.
void list_lines(Console& c, const Buffer& buffer, std::uint32_t start, std::uint32_t end,
                const std::function<void(std::string_view)>& out) {
    if (start <= kBufferLast) {
        const auto last = static_cast<std::int32_t>(std::min(end, kBufferLast));
        auto line = static_cast<std::int32_t>(start & ~(kListingLineBytes - 1));
        const std::int32_t count = (last - line) / 16 + 1;
        for (std::int32_t i = 0; i < count; ++i, line += 16) {
            out("\n");
            out(listing_line(buffer, static_cast<std::uint32_t>(line)));
            if (key_waiting(c) && read_key(c) == platform::key::kEscape) break;
        }
    }
    out("\n");
}

}  // namespace

std::uint8_t shown_character(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7E ? byte : '.';
}

std::string listing_line(const Buffer& buffer, std::uint32_t line_address) {
    std::string line = format("%05lX  ", line_address & 0xFFFFF);
    for (std::uint32_t j = 0; j < kListingLineBytes; ++j) {
        if (j == 8) line += "--";
        line += format("%02hX ", buffer[line_address + j]);
    }
    for (std::uint32_t j = 0; j < kListingLineBytes; ++j)
        line.push_back(static_cast<char>(shown_character(buffer[line_address + j])));
    return line;
}

void dump_block(Console& c, const Buffer& buffer, std::uint32_t start, std::uint32_t end) {
    print(c, "\nPress <ESC> to terminate display \n");
    list_lines(c, buffer, start, end, [&](std::string_view piece) { put_text(c, piece); });
}

void print_block(Console& c, const Buffer& buffer, platform::Printer& printer, std::uint32_t start,
                 std::uint32_t end) {
    print(c, "\nPress <ESC> to terminate printing \n");
    list_lines(c, buffer, start, end, [&](std::string_view piece) { printer.write(piece); });
    if (!printer.end_job()) {
        print(c, "\nPrinter not ready\n");
        beep3(c);
    }
}

}  // namespace control
