// The record library as the control program's commands use it: recognising a file's format,
// the strict reading for programming, and the writers, checked against each other.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "records/records.h"
#include "tests/records/record_text.h"

using namespace records;
using hex2bin_test::Bytes;
using hex2bin_test::intel_record;
using hex2bin_test::ramp;
using hex2bin_test::s_record;

namespace {

// Each byte is the low 8 bits of a Mersenne Twister output; a fixed seed makes a failing case
// replay the same bytes.
Bytes random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// A type 04 record, whose two data bytes give the upper 16 bits of the linear address for the data
// records after it.
std::string intel_linear(std::uint16_t upper) {
    return intel_record(4, 0, {static_cast<std::uint8_t>(upper >> 8),
                               static_cast<std::uint8_t>(upper)});
}

std::string with_checksum_broken(std::string record) {
    // The last digit before the line end belongs to the checksum.
    const std::size_t last = record.find_last_not_of("\r\n");
    // Any digit other than '0' becomes '0' and '0' becomes '1', so the checksum always changes;
    // find_last_not_of skips either line end, CR LF from intel_record or LF from s_record.
    record[last] = record[last] == '0' ? '1' : '0';
    return record;
}

}  // namespace

// The cases show the rule: blank lines and leading blanks are skipped, a whole UTF-8 byte-order
// mark is skipped but a partial one is not, and a first line starting with ':' or with 'S' and a
// digit names its format even with bad digits or checksum, while control bytes or other text leave
// it unknown.
TEST(DetectRecordFormat, FromTheFirstNonBlankLine) {
    const struct {
        std::string text;
        std::optional<RecordFormat> format;
    } cases[] = {
        {intel_record(0, 0, {1, 2}) + intel_record(1, 0), RecordFormat::intel_hex},
        {"\r\n  \n\t" + intel_record(0, 0, {1}), RecordFormat::intel_hex},
        {s_record(0, 0, {'h'}) + s_record(1, 0, {1}), RecordFormat::motorola_s},
        {"  " + s_record(3, 0x12345678, {1}), RecordFormat::motorola_s},
        // A damaged first record is still a record: the loader names its fault.
        {with_checksum_broken(intel_record(0, 0, {1, 2})), RecordFormat::intel_hex},
        {":10000000AB\n", RecordFormat::intel_hex},
        {"", std::nullopt},
        {"\n\n", std::nullopt},
        {std::string("\x02\x00\xFF:", 4), std::nullopt},
        {"Some text\n" + intel_record(0, 0, {1}), std::nullopt},
        // Text that starts as a record is one, however damaged: the loader names the line.
        {":1000000G0102\n", RecordFormat::intel_hex},
        {":0000\n", RecordFormat::intel_hex},
        {"S1ABC\n", RecordFormat::motorola_s},
        {"SX0300\n", std::nullopt},
        {std::string(":10\x01\x02\n", 6), std::nullopt},
        // A UTF-8 byte-order mark before the first record is not part of it.
        {"\xEF\xBB\xBF" + intel_record(0, 0, {1}), RecordFormat::intel_hex},
        {"\xEF\xBB\xBF" + s_record(1, 0, {1}), RecordFormat::motorola_s},
        {"\xEF\xBB\xBF\r\n" + s_record(1, 0, {1}), RecordFormat::motorola_s},
        {"\xEF\xBB" + intel_record(0, 0, {1}), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detect_record_format(c.text), c.format) << testing::PrintToString(c.text);
    }
}

TEST(RecordWriters, WriteTheRecordsByHand) {
    const Bytes two = {0x01, 0x02};
    // Checksums by hand: 02 12 34 00 01 02 sums to 0x4B, giving B5; the S1 bytes 05 12 34 01 02
    // sum to 0x4E, giving 0xFF-0x4E = B1. An empty image still gets its end record.
    EXPECT_EQ(write_intel_hex(two, 0x1234), ":021234000102B5\n:00000001FF\n");
    EXPECT_EQ(write_s_records(two, 0x1234), "S10512340102B1\nS9030000FC\n");
    EXPECT_EQ(write_intel_hex({}, 0), ":00000001FF\n");
    EXPECT_EQ(write_s_records({}, 0), "S9030000FC\n");
    // Sixteen bytes a line; a line stops at a 64 KB boundary, where a type 04 record follows.
    const std::string hex = write_intel_hex(ramp(20, 0), 0x1FFF8);
    // The substr calls cut the CR LF that intel_record adds, since the writer ends lines with LF:
    // 15 characters for a type 04 line, 27 for 8 data bytes and 35 for 12. The 20 bytes from
    // 0x1FFF8 split into 8 up to 0x1FFFF and 12 from 0x20000.
    EXPECT_EQ(hex, intel_linear(1).substr(0, 15) + "\n" +
                       intel_record(0, 0xFFF8, ramp(8, 0)).substr(0, 27) + "\n" +
                       intel_linear(2).substr(0, 15) + "\n" +
                       intel_record(0, 0x0000, ramp(12, 8)).substr(0, 35) + "\n" +
                       ":00000001FF\n");
}

// Highest addresses: 0xFFFF fits S1; 0xFFF0+0x11-1 = 0x10000 needs S2; 0xFFFFF0+0x10-1 = 0xFFFFFF
// still fits S2; 0xFFFFF1+0x10-1 = 0x1000000 needs S3. The end record follows: S9, S8 or S7 with a
// zero address of 2, 3 or 4 bytes.
TEST(RecordWriters, SRecordTypeFollowsTheHighestAddress) {
    const struct {
        std::uint32_t start;
        std::size_t size;
        const char* data_type;
        const char* end_record;
    } cases[] = {
        {0, 0x10000, "S1", "S9030000FC"},
        {0xFFF0, 0x11, "S2", "S804000000FB"},
        {0xFFFFF0, 0x10, "S2", "S804000000FB"},
        {0xFFFFF1, 0x10, "S3", "S70500000000FA"},
    };
    for (const auto& c : cases) {
        const std::string text = write_s_records(Bytes(c.size, 0x5A), c.start);
        EXPECT_EQ(text.substr(0, 2), c.data_type) << std::hex << c.start;
        EXPECT_EQ(text.substr(text.size() - std::string(c.end_record).size() - 1),
                  std::string(c.end_record) + "\n");
    }
}

// Whatever the writers write, the strict reader reads back byte for byte, with the type 04 and
// the S2/S3 records where the addresses need them.
TEST(RecordRoundTrip, WritersAndStrictReaderAgree) {
    const struct {
        std::uint32_t start;
        std::size_t size;
    } cases[] = {{0, 0x10000}, {0, 1}, {0x1234, 0x123}, {0x1F000, 0x3000}, {0xFFFF8000, 0x8000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.start << " " << c.size);
        // The seed mixes start and size, so each case gets its own data, the same on every run.
        const Bytes source = random_bytes(c.size, c.start + static_cast<unsigned>(c.size));
        for (RecordFormat format : {RecordFormat::intel_hex, RecordFormat::motorola_s}) {
            const std::string text = format == RecordFormat::intel_hex
                                         ? write_intel_hex(source, c.start)
                                         : write_s_records(source, c.start);
            EXPECT_EQ(detect_record_format(text), format);
            // The offset equals the start, so the data lands from buffer[0]; the FF fill reveals
            // any byte written past the data.
            Bytes buffer(0x10000, 0xFF);
            const StrictLoadResult result = load_records_strict(text, format, c.start, buffer);
            ASSERT_TRUE(result.ok) << result.error;
            EXPECT_EQ(result.bytes, c.size);
            EXPECT_EQ(result.lowest, c.start);
            EXPECT_EQ(result.highest, c.start + c.size - 1);
            EXPECT_TRUE(std::equal(source.begin(), source.end(), buffer.begin()));
            EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(c.size),
                                    buffer.end(), [](std::uint8_t b) { return b == 0xFF; }));
        }
    }
}

// Each placed position is the absolute address minus the offset. In the first case segment 0x1000
// gives 0x1000*16+0x10 = 0x10010, index 0x10; the type 04 record then gives 0x10020, index 0x20;
// segment 0x1010 then gives 0x10100+0x30 = 0x10130, index 0x130. Types 03 and 05 place nothing.
TEST(StrictLoad, AddressingAndWhatIsAccepted) {
    const struct {
        const char* name;
        RecordFormat format;
        std::string text;
        std::uint32_t offset;
        std::vector<std::pair<std::size_t, Bytes>> placed;  // every other byte stays FF
    } cases[] = {
        {"segment and linear records, the later wins", RecordFormat::intel_hex,
         intel_record(2, 0, {0x10, 0x00}) + intel_record(0, 0x10, {1}) + intel_linear(1) +
             intel_record(0, 0x20, {2}) + intel_record(2, 0, {0x10, 0x10}) +
             intel_record(0, 0x30, {3}) + intel_record(1, 0),
         0x10000, {{0x10, {1}}, {0x20, {2}}, {0x130, {3}}}},
        {"blank lines, blanks around records, CR LF, start addresses, lower case",
         RecordFormat::intel_hex,
         "\r\n  " + intel_record(3, 0, {0, 0, 0, 0}) + intel_record(5, 0, {0, 0, 0, 1}) +
             "\t:02000000aBcD86 \r\n" + intel_record(1, 0),
         0, {{0, {0xAB, 0xCD}}}},
        {"lines after the end record are not read", RecordFormat::intel_hex,
         intel_record(0, 0, {7}) + intel_record(1, 0) + "junk\n", 0, {{0, {7}}}},
        {"a record of 255 bytes on one line", RecordFormat::intel_hex,
         intel_record(0, 0x100, Bytes(255, 0x3C)) + intel_record(1, 0), 0,
         {{0x100, Bytes(255, 0x3C)}}},
        {"a byte-order mark before the first record", RecordFormat::intel_hex,
         "\xEF\xBB\xBF" + intel_record(0, 0x10, {5, 6}) + intel_record(1, 0), 0,
         {{0x10, {5, 6}}}},
        {"S0 header, S5 count, S1 S2 S3 addresses", RecordFormat::motorola_s,
         s_record(0, 0, {'f', 'w'}) + s_record(1, 0x8000, {1}) + s_record(2, 0x8001, {2}) +
             s_record(3, 0x8002, {3}) + s_record(5, 3) + s_record(9, 0) + "S1 after the end\n",
         0x8000, {{0, {1, 2, 3}}}},
        {"an S3 record of 250 bytes on one line", RecordFormat::motorola_s,
         s_record(3, 0x10, Bytes(250, 0xC3)) + s_record(7, 0), 0, {{0x10, Bytes(250, 0xC3)}}},
        {"the last byte of the buffer", RecordFormat::motorola_s,
         s_record(2, 0x1FFFF, {0x42}) + s_record(8, 0), 0x10000, {{0xFFFF, {0x42}}}},
        {"a byte-order mark before the S0 header", RecordFormat::motorola_s,
         "\xEF\xBB\xBF" + s_record(0, 0, {'h'}) + s_record(1, 0x20, {9}) + s_record(9, 0), 0,
         {{0x20, {9}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes buffer(0x10000, 0xFF);
        const StrictLoadResult result = load_records_strict(c.text, c.format, c.offset, buffer);
        ASSERT_TRUE(result.ok) << result.error;
        Bytes expected(0x10000, 0xFF);
        for (const auto& [position, bytes] : c.placed) {
            std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(position));
        }
        // Comparing whole buffers checks that every byte not listed in `placed` is still FF.
        EXPECT_TRUE(buffer == expected);
    }
}

TEST(StrictLoad, EachErrorNamesItsLine) {
    const std::string ok_intel = intel_record(0, 0, {1, 2, 3});
    const std::string ok_s = s_record(1, 0, {1, 2, 3});
    const struct {
        RecordFormat format;
        std::string text;
        std::uint32_t offset;
        std::string error;
    } cases[] = {
        {RecordFormat::intel_hex, ok_intel + "\n" + with_checksum_broken(intel_record(0, 3, {4})),
         0, "line 3: checksum error"},
        {RecordFormat::intel_hex, ok_intel + ":0300030001\r\n", 0,
         "line 2: record shorter than its byte count"},
        {RecordFormat::intel_hex, ok_intel + ":0100030004F8FF\r\n", 0,
         "line 2: record longer than its byte count"},
        {RecordFormat::intel_hex, ok_intel + "hello\n", 0, "line 2: not a valid record"},
        {RecordFormat::intel_hex, ":01000000G1FF\n", 0, "line 1: not a valid record"},
        {RecordFormat::intel_hex, ok_intel + intel_record(6, 0, {1}), 0,
         "line 2: unknown record type 06"},
        {RecordFormat::intel_hex, intel_record(2, 0, {1}), 0,
         "line 1: address record without 2 data bytes"},
        {RecordFormat::intel_hex, ok_intel, 1, "line 1: address 0000 below the offset 0001"},
        {RecordFormat::intel_hex, intel_linear(1) + ok_intel + intel_record(0, 0xFFFE, {1, 2}),
         0x1000, "line 3: data at 1FFFE-1FFFF past the end of the buffer (offset 1000, size 10000)"},
        {RecordFormat::motorola_s, ok_s + with_checksum_broken(s_record(1, 3, {4})), 0,
         "line 2: checksum error"},
        {RecordFormat::motorola_s, ok_s + "S1070003010203\n", 0,
         "line 2: record shorter than its byte count"},
        {RecordFormat::motorola_s, ok_s + "S4030000FC\n", 0, "line 2: unknown record type S4"},
        {RecordFormat::motorola_s, ok_s + "S10200FD\n", 0, "line 2: record shorter than its address"},
        {RecordFormat::motorola_s, ok_s + ":00000001FF\n", 0, "line 2: not a valid record"},
        {RecordFormat::motorola_s, ok_s + ok_s + s_record(5, 1), 0,
         "line 3: record count 1 but 2 data records before it"},
        {RecordFormat::motorola_s, s_record(2, 0x10000, {1}), 0,
         "line 1: data at 10000-10000 past the end of the buffer (offset 0000, size 10000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes buffer(0x10000, 0xFF);
        const StrictLoadResult result = load_records_strict(c.text, c.format, c.offset, buffer);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        // substr(5) skips "line " and stoul stops at the colon, so error_line must match the
        // number in the message.
        EXPECT_EQ(result.error_line, std::stoul(c.error.substr(5)));
    }
}

// A file cut short at a line boundary reads like a whole one up to its last line: only the
// missing end record tells, and it is refused with the count of lines it has.
TEST(StrictLoad, NoEndRecordIsRefused) {
    // The S28 case shows that an S5 count record does not stand in for the end record.
    const struct {
        const char* name;
        RecordFormat format;
        std::string text;
        std::size_t lines;
    } cases[] = {
        {"Intel", RecordFormat::intel_hex, intel_record(0, 0, {1, 2}) + intel_record(0, 2, {3}), 2},
        {"Intel, a byte-order mark and a blank line", RecordFormat::intel_hex,
         "\xEF\xBB\xBF" + intel_record(0, 0, {1}) + "\n", 2},
        {"Intel, nothing but address records", RecordFormat::intel_hex, intel_linear(1), 1},
        {"S19", RecordFormat::motorola_s, s_record(0, 0, {'x'}) + s_record(1, 0x10, {1}), 2},
        {"S28", RecordFormat::motorola_s, s_record(2, 0x10000, {1}) + s_record(5, 1), 2},
        {"S37", RecordFormat::motorola_s,
         s_record(3, 0x12345678, {1}) + s_record(3, 0x12345679, {2}) + s_record(3, 0x1234567A, {3}),
         3},
        {"empty", RecordFormat::motorola_s, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The receiver accepts every record by returning an empty string, so only the missing end
        // record can fail.
        const StrictLoadResult result = read_records_strict(
            c.text, c.format, [](std::uint64_t, std::span<const std::uint8_t>) { return ""; });
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, "no end record: the file may be cut short (" +
                                    std::to_string(c.lines) +
                                    (c.lines == 1 ? " line)" : " lines)"));
        EXPECT_EQ(result.error_line, c.lines + 1);
    }
}

// The reading for the commands: each data record handed over at its linear address, and a
// refusal of the receiver named with the record's line.
TEST(StrictRead, RecordsAtTheirLinearAddressesAndRefusalsWithTheirLine) {
    std::vector<std::pair<std::uint64_t, Bytes>> seen;
    // Type 04 with 0xFFFF puts the first record at 0xFFFFFFFE; its four bytes end at 0x100000001,
    // past 32 bits, hence 64-bit addresses. The record at 0x10 lands at 0xFFFF0010, below the
    // first, and is the lowest.
    const std::string text = intel_linear(0xFFFF) + intel_record(0, 0xFFFE, {1, 2, 3, 4}) +
                             intel_record(0, 0x10, {5}) + intel_record(1, 0);
    StrictLoadResult result =
        read_records_strict(text, RecordFormat::intel_hex,
                            [&](std::uint64_t address, std::span<const std::uint8_t> data) {
                                seen.emplace_back(address, Bytes(data.begin(), data.end()));
                                return std::string();
                            });
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, 0xFFFFFFFEull);  // its last bytes run past 4 GB
    EXPECT_EQ(seen[0].second, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(result.lowest, 0xFFFF0010ull);
    EXPECT_EQ(result.highest, 0x100000001ull);
    // The count includes the end record.
    EXPECT_EQ(result.lines, 4u);

    result = read_records_strict(
        text, RecordFormat::intel_hex, [](std::uint64_t address, std::span<const std::uint8_t>) {
            return address == 0xFFFF0010 ? std::string("not wanted") : std::string();
        });
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "line 3: not wanted");
}
