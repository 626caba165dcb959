// The field parser, the line cutting and both record readers, called directly.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hex2bin/hex_image.h"
#include "hex2bin/readers.h"
#include "program_run.h"
#include "records/record_lines.h"
#include "tests/records/record_text.h"

using namespace hex2bin;
using namespace hex2bin_test;

namespace {

// One stretch of expected image content: the bytes that should start at offset.
struct Span {
    std::uint32_t offset;
    Bytes bytes;
};

// One reader test: address_text is the window start handed to the reader, hex_text the whole
// input, image_length the expected reported length, and placed the expected contents; damaged and
// first_damaged_line default to 0 for inputs without damage.
struct ReaderCase {
    const char* name;
    const char* address_text;
    std::string hex_text;
    std::uint32_t image_length;
    std::vector<Span> placed;  // every other image byte stays 0x00
    std::size_t damaged = 0;   // records counted as damaged, and the line of the first
    std::size_t first_damaged_line = 0;
};

// Lets googletest print a failing parameter by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const ReaderCase& c) { return out << c.name; }

// Reads c.hex_text into a freshly allocated image with the chosen reader, checks the three
// counters, then compares all ImageSize image bytes with an expected image built from zeros and
// the spans. Only the first differing byte is reported, so one misplaced record gives one message
// instead of thousands. The ASSERT_TRUE on allocation returns from this helper alone.
void expect_conversion(const ReaderCase& c, bool motorola) {
    BinImage image;
    ASSERT_TRUE(image.allocate());
    // The reader walks the test text from memory; no file is involved.
    RecordLineReader lines{std::string_view(c.hex_text)};
    const ReadOutcome read = motorola ? read_motorola_s(lines, image, c.address_text, nullptr)
                                      : read_intel_hex(lines, image, c.address_text, nullptr);
    EXPECT_EQ(read.image_length, c.image_length);
    EXPECT_EQ(read.damaged_records, c.damaged);
    EXPECT_EQ(read.first_damaged_line, c.first_damaged_line);
    // Spans are copied in the order listed, so a later span overwrites an earlier one where they
    // overlap; this is how the cases express that a later record wins.
    std::vector<std::uint8_t> expected(ImageSize, 0);
    for (const Span& span : c.placed) {
        std::copy(span.bytes.begin(), span.bytes.end(), expected.begin() + span.offset);
    }
    for (std::uint32_t offset = 0; offset < ImageSize; ++offset) {
        if (image.bytes()[offset] != expected[offset]) {
            ADD_FAILURE() << "first wrong image byte at offset 0x" << std::hex << offset << ": 0x"
                          << int(image.bytes()[offset]) << " instead of 0x"
                          << int(expected[offset]);
            return;
        }
    }
}

// Several cases expect only the first 8 or 4 of these bytes, written as ramp(8, 0x10) or ramp(4,
// 0x10).
const Bytes kSixteen = ramp(16, 0x10);
// A type 1 record without data, which the Intel cases treat as the end record.
const std::string kEnd = intel_record(1, 0);

// A type 04 record whose two data bytes carry upper high byte first, so 0x1234 gives {0x12, 0x34}.
std::string intel_linear(std::uint16_t upper) {
    return intel_record(4, 0, {static_cast<std::uint8_t>(upper >> 8),
                               static_cast<std::uint8_t>(upper)});
}

}  // namespace

// hex_field reads at most width leading hex digits of either case and stops at the first other
// character; text that starts with a non-digit, or is empty, gives 0. So "12345" at width 4 gives
// 0x1234, and "1 2" at width 2 gives 1.
TEST(HexField, TakesLeadingDigitsWithinWidth) {
    struct {
        const char* text;
        std::size_t width;
        std::uint32_t value;
    } cases[] = {
        {"12G4", 4, 0x12},          {"G123", 4, 0},         {"", 4, 0},
        {"abcd", 4, 0xABCD},        {"aF09", 4, 0xAF09},    {"12345", 4, 0x1234},
        {"FFFFFFFF", 8, 0xFFFFFFFF}, {"123456789", 8, 0x12345678}, {"7", 2, 7},
        {"1 2", 2, 1},              {"\r\n", 2, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(hex_field(c.text, c.width), c.value) << c.text;
    EXPECT_EQ(line_field("AB", 2, 2), 0u) << "a field past the line's end is 0";
}

// Each line comes back with its own "\r\n" or "\n" ending, and a final line without an ending is
// still returned; line_number() equals the count of lines handed out so far.
TEST(RecordLineReader, LinesOfAnyLengthKeepTheirLineEnds) {
    const std::string text = std::string(600, 'x') + "\r\n" + "\n" + "last";
    RecordLineReader reader{std::string_view(text)};
    std::vector<std::string> lines;
    for (std::string_view line; reader.next(line);) {
        lines.emplace_back(line);
        EXPECT_EQ(reader.line_number(), lines.size());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{std::string(600, 'x') + "\r\n", "\n", "last"}));
}

// The same text read through a FILE* must split into exactly the lines the in-memory reader gives.
TEST(RecordLineReader, FileReadingGivesTheSameLinesAcrossBlockBoundaries) {
    // Lines of every length around the cut, long enough in total to need many refills.
    std::string text;
    // Line lengths run 0 to 299 and repeat while letters cycle through a to z, so line ends fall
    // at every position relative to any fixed block size.
    for (int i = 0; i < 3000; ++i) text += std::string(static_cast<std::size_t>(i % 300), 'a' + i % 26) + "\n";
    // and lines longer than the reader's block, which make it grow
    text += std::string(700'000, 'L') + "\n" + std::string(300'000, 'M') + "\nend";
    // The file lives in a scratch directory removed when the test ends.
    program_test::ScratchDir dir;
    program_test::write_file(dir / "lines.hex", text);
    std::FILE* file = std::fopen((dir / "lines.hex").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    RecordLineReader from_file(file);
    RecordLineReader from_memory{std::string_view(text)};
    std::string_view a, b;
    std::size_t count = 0;
    // The memory reader sets the pace; each of its lines must be matched by the file reader in
    // order.
    while (from_memory.next(a)) {
        ASSERT_TRUE(from_file.next(b)) << "line " << count;
        ASSERT_EQ(a, b) << "line " << count;
        ++count;
    }
    // After the last line the file reader must also be exhausted, and reaching end of file must
    // not be reported as a failure.
    EXPECT_FALSE(from_file.next(b));
    EXPECT_FALSE(from_file.failed());
    // 3000 short lines plus the two long ones and "end" make 3003.
    EXPECT_GT(count, 3000u);
    // from_file is no longer read after this point.
    std::fclose(file);
}

// Runs expect_conversion once per ReaderCase with the Intel reader.
class IntelReader : public testing::TestWithParam<ReaderCase> {};

// As the cases show, the window start is a segment, so "1000" starts the window at 0x10000, and a
// record lands at segment x 16 + address - window start. Bytes inside [0, ImageSize) are kept:
// segment 0x3FFF with address 0x0008 gives 0x3FFF8 and keeps 8 of 16 bytes, while address 0x0010
// reaches 0x40000 and is dropped. A record partly below the window is dropped whole. When bytes
// are clipped at the top, the length is ImageSize.
TEST_P(IntelReader, PlacesRecordsByTheWindowRule) { expect_conversion(GetParam(), false); }

INSTANTIATE_TEST_SUITE_P(
    Cases, IntelReader,
    testing::Values(
        ReaderCase{"record at 0", "0000", intel_record(0, 0, kSixteen) + kEnd, 16, {{0, kSixteen}}},
        ReaderCase{"segment record moves data into the window", "1000",
                   intel_segment(0x1000) + intel_record(0, 0x10, kSixteen) + kEnd, 0x20,
                   {{0x10, kSixteen}}},
        ReaderCase{"data before any segment record lies below the window", "1000",
                   intel_record(0, 0, kSixteen), 0, {}},
        ReaderCase{"segment 0x4000 puts data past the window", "0000",
                   intel_segment(0x4000) + intel_record(0, 0, kSixteen), 0, {}},
        ReaderCase{"record crossing the window's end keeps its inside bytes", "0000",
                   intel_segment(0x3FFF) + intel_record(0, 0x0008, kSixteen), ImageSize,
                   {{0x3FFF8, ramp(8, 0x10)}}},
        ReaderCase{"record starting at the window's last byte", "0000",
                   intel_segment(0x3FFF) + intel_record(0, 0x000F, {1, 2}), ImageSize,
                   {{0x3FFFF, {1}}}},
        ReaderCase{"record starting just past the window is skipped", "0000",
                   intel_segment(0x3FFF) + intel_record(0, 0x0010, {1, 2}), 0, {}},
        ReaderCase{"record one byte below the window is skipped whole", "1000",
                   intel_segment(0x0FFF) + intel_record(0, 0x000F, kSixteen), 0, {}},
        ReaderCase{"addresses run on past the end of a segment", "0000",
                   intel_record(0, 0xFFF0, ramp(32, 0)), 0x10010, {{0xFFF0, ramp(32, 0)}}},
        ReaderCase{"gap between records stays zero", "0000",
                   intel_record(0, 0x200, kSixteen) + intel_record(0, 0, kSixteen), 0x210,
                   {{0, kSixteen}, {0x200, kSixteen}}},
        ReaderCase{"other record types are ignored; the segment stays", "0000",
                   intel_segment(0x0010) +
                       intel_record(3, 0, {1, 2, 3, 4}) + intel_record(5, 0, {1, 2, 3, 4}) +
                       intel_record(0, 0, kSixteen) + intel_record(0, 0x20, {0xEE}),
                   0x121, {{0x100, kSixteen}, {0x120, {0xEE}}}},
        ReaderCase{"segment stays in force until the next segment record", "0000",
                   intel_segment(1) + intel_record(0, 0, {0xA1}) + intel_record(0, 1, {0xA2}) +
                       intel_segment(2) + intel_record(0, 0, {0xB1}),
                   0x21, {{0x10, {0xA1, 0xA2}}, {0x20, {0xB1}}}},
        ReaderCase{"empty record raises the length", "0000", intel_record(0, 0x100), 0x100, {}},
        ReaderCase{"line not starting with a colon is skipped", "0000",
                   " " + intel_record(0, 0, kSixteen) + "junk\r\n" + "\r\n", 0, {}},
        ReaderCase{"lower-case digits and a wrong checksum", "0000",
                   ":04001000aBcDeF0100\r\n", 0x14, {{0x10, {0xAB, 0xCD, 0xEF, 0x01}}}, 1, 1},
        ReaderCase{"end record stops the reading", "0000",
                   intel_record(0, 0, {1}) + kEnd + intel_record(0, 0x10, {2}), 1, {{0, {1}}}},
        ReaderCase{"without end record the file is read to its end", "0000",
                   intel_record(0, 0, {1}) + intel_record(0, 0x10, {2}), 0x11,
                   {{0, {1}}, {0x10, {2}}}},
        ReaderCase{"later record wins", "0000",
                   intel_record(0, 0, kSixteen) + intel_record(0, 4, {0xEE, 0xFF}), 16,
                   {{0, kSixteen}, {4, {0xEE, 0xFF}}}},
        ReaderCase{"segment text is taken by its first four characters", "12345",
                   intel_segment(0x1234) + intel_record(0, 0, {7}), 1, {{0, {7}}}},
        ReaderCase{"segment text stops at a non-digit", "12G4",
                   intel_segment(0x12) + intel_record(0, 0, {7}), 1, {{0, {7}}}},
        // Announced bytes that the line does not hold are 0x00, whatever came before.
        ReaderCase{"short line stores zeros for its missing bytes", "0000",
                   intel_record(0, 0x40, ramp(40, 0x11)) + ":10000000AABB\r\n", 0x68,
                   {{0, {0xAA, 0xBB}}, {0x40, ramp(40, 0x11)}}, 1, 2},
        ReaderCase{"a record of 255 bytes is read whole", "0000",
                   intel_record(0, 0, ramp(255, 0x40)), 255, {{0, ramp(255, 0x40)}}},
        ReaderCase{"a long line that is no record is skipped whole", "0000",
                   std::string(600, '-') + intel_record(0, 0, {0x5A}) + intel_record(0, 1, {0x5B}),
                   2, {{1, {0x5B}}}},
        // Type 04 sets the base to its value x 65536, type 02 to its segment x 16: the later wins.
        ReaderCase{"linear pages 0 to 3 fill the window, page 4 lies past it", "0000",
                   intel_linear(0) + intel_record(0, 0x10, {1}) + intel_linear(1) +
                       intel_record(0, 0x20, {2}) + intel_linear(2) + intel_record(0, 0x30, {3}) +
                       intel_linear(3) + intel_record(0, 0xFFF0, kSixteen) + intel_linear(4) +
                       intel_record(0, 0, {5}),
                   ImageSize,
                   {{0x10, {1}}, {0x10020, {2}}, {0x20030, {3}}, {0x3FFF0, kSixteen}}},
        ReaderCase{"linear page below a window that starts at segment 1000", "1000",
                   intel_record(0, 0x10, {1}) + intel_linear(1) + intel_record(0, 0x20, {2}), 0x21,
                   {{0x20, {2}}}},
        ReaderCase{"type 04 then 02: the segment wins", "0000",
                   intel_linear(3) + intel_segment(0x0010) + intel_record(0, 0, {1}), 0x101,
                   {{0x100, {1}}}},
        ReaderCase{"type 02 then 04: the linear base wins", "0000",
                   intel_segment(0x0010) + intel_linear(1) + intel_record(0, 0, {1}), 0x10001,
                   {{0x10000, {1}}}},
        ReaderCase{"type 04 of value 0 changes nothing", "0000",
                   intel_linear(0) + intel_record(0, 0x10, kSixteen), 0x20, {{0x10, kSixteen}}},
        ReaderCase{"the top page never wraps into the window", "0000",
                   intel_linear(0xFFFF) + intel_record(0, 0xFFF0, kSixteen), 0, {}},
        ReaderCase{"a linear page inside a window that starts at segment FFFF", "FFFF",
                   intel_linear(0x10) + intel_record(0, 0, {1}), 0x11, {{0x10, {1}}}},
        // Damaged records: placed as they stand, counted with the line of the first.
        ReaderCase{"several bad checksums, the end record among them", "0000",
                   intel_record(0, 0, {1}) + ":0100010002FF\r\n" + "junk\n" +
                       ":0100020003FF\r\n" + ":00000001FE\r\n",
                   3, {{0, {1, 2, 3}}}, 3, 2},
        ReaderCase{"a bad digit and a record without its checksum", "0000",
                   ":020000000G0000\r\n" + std::string(":0100010004\r\n"), 2, {{0, {0}}, {1, {4}}},
                   2, 1}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return "Case" + std::to_string(info.index); });

// The same fixture shape as IntelReader, for the Motorola S reader.
class MotorolaReader : public testing::TestWithParam<ReaderCase> {};

// As the cases show, the window start is a plain address of up to eight hex digits, and a record
// lands at address - window start computed in 32 bits, so start FFFFFFF0 puts address 0x10 at 0x20
// and 0xFFFFFFF0 at 0. S2 at 0x47FFC with start 0x8000 lands at 0x3FFFC and keeps 4 bytes. S7, S8
// and S9 end the reading; S0, S5 and unknown types are skipped. Leading spaces are allowed, but a
// tab or a lower-case s makes the line no record.
TEST_P(MotorolaReader, PlacesRecordsByTheWindowRule) { expect_conversion(GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(
    Cases, MotorolaReader,
    testing::Values(
        ReaderCase{"S1 at 0", "00000000", s_record(1, 0, kSixteen) + s_record(9, 0), 16,
                   {{0, kSixteen}}},
        ReaderCase{"window start; a record below it is skipped whole", "8000",
                   s_record(1, 0x8000, kSixteen) + s_record(1, 0x7FF0, ramp(32, 0)), 16,
                   {{0, kSixteen}}},
        ReaderCase{"S2 past the window is skipped", "0", s_record(2, 0x40000, kSixteen), 0, {}},
        ReaderCase{"S2 crossing the window's end keeps its inside bytes", "00008000",
                   s_record(2, 0x47FFC, kSixteen), ImageSize, {{0x3FFFC, ramp(4, 0x10)}}},
        ReaderCase{"S3 and S1 with the same address share the offset; later wins", "0",
                   s_record(3, 0x20, kSixteen) + s_record(1, 0x20, {0xEE}), 0x30,
                   {{0x20, kSixteen}, {0x20, {0xEE}}}},
        ReaderCase{"S0, S5 and other types are ignored", "0",
                   s_record(0, 0, {'h', 'd', 'r'}) + s_record(5, 1) + "S4030000FC\n" +
                       "SX030000FC\n" + s_record(1, 0x10, {1}),
                   0x11, {{0x10, {1}}}},
        ReaderCase{"S9 ends the reading", "0", s_record(1, 0, {1}) + s_record(9, 0) +
                                                    s_record(1, 0x10, {2}), 1, {{0, {1}}}},
        ReaderCase{"S8 ends the reading", "0", s_record(1, 0, {1}) + s_record(8, 0) +
                                                    s_record(1, 0x10, {2}), 1, {{0, {1}}}},
        ReaderCase{"S7 ends the reading", "0", s_record(1, 0, {1}) + s_record(7, 0) +
                                                    s_record(1, 0x10, {2}), 1, {{0, {1}}}},
        ReaderCase{"without end record the file is read to its end", "0",
                   s_record(1, 0, {1}) + s_record(1, 0x10, {2}), 0x11, {{0, {1}}, {0x10, {2}}}},
        ReaderCase{"spaces may indent a record; a tab or lower-case s may not", "0",
                   "   " + s_record(1, 0, {1}) + "\t" + s_record(1, 0x10, {2}) + "s1040020FFDC\n",
                   1, {{0, {1}}}},
        ReaderCase{"count below the header size stores nothing, length still follows", "0",
                   s_record(1, 0x100, {}, 0), 0xFD, {}, 1, 1},
        ReaderCase{"wrong checksum and lower-case digits", "0", "S1050010aBcD00\n", 0x12,
                   {{0x10, {0xAB, 0xCD}}}, 1, 1},
        ReaderCase{"start address is taken by its first eight characters", "000080001",
                   s_record(1, 0x8000, {9}), 1, {{0, {9}}}},
        ReaderCase{"window reaching past the top of the address space wraps", "FFFFFFF0",
                   s_record(3, 0x10, {9}) + s_record(3, 0xFFFFFFF0, {8}), 0x21,
                   {{0, {8}}, {0x20, {9}}}},
        ReaderCase{"short line stores zeros for its missing bytes", "0",
                   s_record(1, 0x40, ramp(40, 0x11)) + "S1130000AABB\n", 0x68,
                   {{0, {0xAA, 0xBB}}, {0x40, ramp(40, 0x11)}}, 1, 2},
        ReaderCase{"an S3 record of 250 bytes is read whole", "0",
                   s_record(3, 0, ramp(250, 0x30)), 250, {{0, ramp(250, 0x30)}}},
        // Damaged records: placed as they stand, counted with the line of the first.
        ReaderCase{"bad checksums in data, header and end records", "0",
                   "S0030000FB\n" + s_record(1, 0, {1}) + "S104000102F0\n" + "S9030000FB\n", 2,
                   {{0, {1, 2}}}, 3, 1},
        ReaderCase{"an S2 line shorter than its count", "0",
                   s_record(1, 0, {1}) + "S20800000102\n", 5, {{0, {1, 2}}}, 1, 2}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return "Case" + std::to_string(info.index); });
