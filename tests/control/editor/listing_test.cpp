/*
 * Checks the hex listing of the 64 KiB buffer: the text of one line, the lines that dump_block
 * puts on the screen for a start and end address, how a key typed during the listing is handled,
 * and what print_block sends to a printer, including a printer whose job fails. listed_lines reads
 * the screen back so that each case can compare only the addresses of the listing lines it finds.
 */
#include "control/editor/listing.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/support/bench.h"

using namespace control;
using platform::key::kEscape;
using test_support::Bench;

namespace {

// Addresses of the listing lines on the screen, top to bottom.
std::vector<std::string> listed_lines(const Bench& b) {
    // A listing line is five hex address digits, two spaces, eight "XX " byte fields, then "--"
    // and the rest; rows that are not listing lines, such as the header, do not match.
    static const std::regex kLine("[0-9A-F]{5}  ([0-9A-F]{2} ){8}--.*");
    std::vector<std::string> addresses;
    for (int row = 0; row < platform::kScreenRows; ++row) {
        std::string text = b.row(row);
        // The first five characters are the line's address, which the cases below compare.
        if (std::regex_match(text, kLine)) addresses.push_back(text.substr(0, 5));
    }
    return addresses;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(ListingLine, HexFieldsSeparatorAndCharacters) {
    Bench b;
    // Sixteen bytes at both ends of the range, so that the character column fixes which bytes show
    // as themselves and which as dots.
    const std::uint8_t bytes[16] = {0x00, 0x20, 0x41, 0x7E, 0x7F, 0x80, 0xFF, 0x0A,
                                    0x30, 0x31, 0x61, 0x7A, 0x1F, 0x2E, 0x5C, 0xC4};
    std::copy(std::begin(bytes), std::end(bytes), b.programmer.buffer.begin() + 0xABC0);
    EXPECT_EQ(listing_line(b.programmer.buffer, 0xABC0),
              "0ABC0  00 20 41 7E 7F 80 FF 0A --30 31 61 7A 1F 2E 5C C4 . A~...."
              "01az..\\.");
    // 73 = 5 address + 2 spaces + 24 for the first eight fields + 2 for "--" + 24 for the second
    // eight + 16 characters; the last line of the buffer has the same width.
    EXPECT_EQ(listing_line(b.programmer.buffer, 0xFFF0).size(), 73u);
}

TEST(DumpBlock, ListsTheLinesHoldingStartToEnd) {
    struct Case {
        std::uint32_t start, end;
        Lines lines;
    };
    const Case cases[] = {
        {5,
         0x84,
         {"00000", "00010", "00020", "00030", "00040", "00050", "00060", "00070", "00080"}},
        {0x20, 0x1F, {"00020"}},  // an end just below the first line still gives that line
        {0x40, 0x20, {}},         // sixteen or more below: nothing
        {0xFFE7, 0x1006F, {"0FFE0", "0FFF0"}},  // cut at the buffer's end
        {0xFFF0, 0xFFFFFFFF, {"0FFF0"}},
        {0x10000, 0x1007F, {}},  // beyond the buffer: nothing
        {0xFFFFFFF0, 0x6F, {}},
    };
    for (const Case& c : cases) {
        Bench b;
        dump_block(b.programmer.console, b.programmer.buffer, c.start, c.end);
        EXPECT_EQ(listed_lines(b), c.lines) << std::hex << c.start << "-" << c.end;
        // The header row appears whatever the range, even when no line is listed.
        EXPECT_EQ(b.text(1, 0, 33), "Press <ESC> to terminate display ");
    }
}

TEST(DumpBlock, EscapeStopsAfterTheCurrentLineOtherKeysDoNot) {
    Bench b;
    b.keys.type("x ");
    b.keys.press(kEscape);
    // Three keys wait and three lines are listed: the two plain keys are taken without ending the
    // listing, and escape ends it after the line during which it is read.
    dump_block(b.programmer.console, b.programmer.buffer, 0, 0xFFF);
    EXPECT_EQ(listed_lines(b), (Lines{"00000", "00010", "00020"}));
    EXPECT_EQ(b.keys.pending(), 0u);
}

TEST(PrintBlock, SendsTheListingBytesToThePrinter) {
    Bench b;
    Programmer& p = b.programmer;
    for (int i = 0; i < 0x40; ++i) p.buffer[i] = static_cast<std::uint8_t>(0x41 + i);
    print_block(p.console, p.buffer, b.printer, 0x12, 0x2F);
    EXPECT_EQ(b.printer.printed,
              "\n00010  51 52 53 54 55 56 57 58 --59 5A 5B 5C 5D 5E 5F 60 QRSTUVWXYZ[\\]^_`"
              "\n00020  61 62 63 64 65 66 67 68 --69 6A 6B 6C 6D 6E 6F 70 abcdefghijklmnop"
              "\n");
    EXPECT_EQ(b.text(1, 0, 34), "Press <ESC> to terminate printing ");
    EXPECT_EQ(listed_lines(b), Lines{});  // nothing of the listing on the screen

    Bench stopped;  // escape ends the listing early; the final line end still goes out
    stopped.keys.press(kEscape);
    print_block(stopped.programmer.console, stopped.programmer.buffer, stopped.printer, 0,
                0xFFFFFFFF);
    // With escape waiting, only the first line goes out before the closing line end.
    EXPECT_EQ(stopped.printer.printed, "\n" + listing_line(stopped.programmer.buffer, 0) + "\n");
}

TEST(PrintBlock, APrinterThatFailsIsReported) {
    struct FailingPrinter : platform::Printer {
        void write(std::string_view bytes) override { taken += bytes; }
        // Returning false reports the job as failed; counting calls proves end_job is called once.
        bool end_job() override {
            ++jobs;
            return false;
        }
        std::string taken;
        int jobs = 0;
    } printer;
    Bench b;
    print_block(b.programmer.console, b.programmer.buffer, printer, 0, 0xF);
    EXPECT_EQ(printer.jobs, 1);
    EXPECT_EQ(b.text(3, 0, 18), "Printer not ready ");
    // The failure shows its message on row 3 with three bells.
    EXPECT_EQ(b.bells(), 3);
}
