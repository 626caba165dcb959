// The built hex2bin run as an operator or a script runs it: dialogue, messages and their order,
// files left behind and exit status.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "program_run.h"
#include "tests/records/record_text.h"

using namespace program_test;
using namespace hex2bin_test;
namespace fs = std::filesystem;

namespace {

// Printed before any prompt, so each expected output below starts with it, apart from --help.
const std::string kBanner =
    "\n     Tarvelin Extended Hex to Binary converter V2.2 \n"
    "     (C) EPROM programmer software team\n"
    "Max conversion size : 256 K bytes\n\n";
const std::string kHexPrompt = "Input HEX file name: ";
const std::string kFormatPrompt = "HEX file format \n<I>ntel /<M>otorola [I] : ";
const std::string kSegmentPrompt = "Input CODE segment address[0000]: ";
const std::string kStartPrompt = "Input start address[00000000]: ";
const std::string kDone = "Convert complete \n";
// Printed after kDone when no end record was read; the run then ends with status 1.
const std::string kNoEnd = "No end record: the file may be cut short\n";

// The name in brackets is taken when the answer is an empty line.
std::string bin_prompt(const std::string& name) { return "Output BIN file name[" + name + "]: "; }
// The segment shows as four hex digits, and the window starts at segment times 16: segment 0001
// starts it at 0x10, so prog.hex's data at 0x10 lands at offset 0.
std::string intel_header(const std::string& segment) {
    return "Wait...\nINTEL Extended Hex to Binary converter\nThe address not between " + segment +
           ":0000 and next 256 K bytes will be skip out\n";
}
// The start shows as eight hex digits: start 8000 places prog.s19's data at 0x8010 at offset 0x10,
// and 7FF0 places it at 0x20.
std::string motorola_header(const std::string& start) {
    return "Wait...\nMOTOROLA S1,S2,S3 Hex to Binary converter\nThe address not between " + start +
           " and next 256 K bytes will be skip out\n";
}

const Bytes kData = ramp(16, 0xA0);

// A working directory with prog.hex (16 bytes at 0x10) and prog.s19 (16 bytes at 0x8010).
class Hex2bin : public testing::Test {
protected:
    // Both files end with their end record (Intel type 1, S9), so a clean run prints nothing after
    // kDone.
    void SetUp() override {
        write_file(dir / "prog.hex", intel_record(0, 0x10, kData) + intel_record(1, 0));
        write_file(dir / "prog.s19", s_record(1, 0x8010, kData) + s_record(9, 0));
    }
    // The program runs in the scratch directory, so relative names in arguments and answers
    // resolve there.
    ProgramRun run(const std::vector<std::string>& args, const std::string& input = "") {
        return run_program(HEX2BIN_PROGRAM, args, input, dir.path());
    }
    // The BIN file holds kData at `offset` and zeros before it.
    void expect_bin(const std::string& name, std::size_t offset) {
        // Compared whole, so the file must also end right after kData: offset 0x10 means exactly
        // 0x20 bytes.
        Bytes expected(offset, 0);
        expected.insert(expected.end(), kData.begin(), kData.end());
        EXPECT_EQ(read_bytes(dir / name), expected) << name;
    }
    ScratchDir dir;
};

struct DialogueCase {
    std::vector<std::string> args;
    std::string input;
    std::string output;  // after the banner
    std::string bin_name;
    std::size_t data_offset;
};

}  // namespace

// Each argument stands in for its prompt in the order hex name, BIN name, format, address, and
// only the missing ones are asked; the newline before the header follows the last prompt, or
// stands alone when all four are given. Answers ending in CR LF are taken like those ending in LF.
TEST_F(Hex2bin, ArgumentsReplaceTheirPromptsInOrder) {
    const DialogueCase cases[] = {
        {{}, "prog.hex\n\n\n\n",
         kHexPrompt + bin_prompt("prog.BIN") + kFormatPrompt + kSegmentPrompt + "\n" +
             intel_header("0000") + kDone,
         "prog.BIN", 0x10},
        {{"prog.s19"}, "out.bin\nm\n8000\n",
         bin_prompt("prog.BIN") + kFormatPrompt + kStartPrompt + "\n" +
             motorola_header("00008000") + kDone,
         "out.bin", 0x10},
        {{"prog.hex"}, "out.bin\r\ni\r\n0001\r\n",
         bin_prompt("prog.BIN") + kFormatPrompt + kSegmentPrompt + "\n" + intel_header("0001") +
             kDone,
         "out.bin", 0},
        {{"prog.hex", "out.bin"}, "\n\n",
         kFormatPrompt + kSegmentPrompt + "\n" + intel_header("0000") + kDone, "out.bin", 0x10},
        {{"prog.s19", "out.bin", "M"}, "8000\n",
         kStartPrompt + "\n" + motorola_header("00008000") + kDone, "out.bin", 0x10},
        {{"prog.hex", "out.bin", "intel"}, "\n",
         kSegmentPrompt + "\n" + intel_header("0000") + kDone, "out.bin", 0x10},
        {{"prog.s19", "out.bin", "motorola", "7FF0"}, "",
         "\n" + motorola_header("00007FF0") + kDone, "out.bin", 0x20},
    };
    for (const DialogueCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // Removed first so that a file left by an earlier case cannot pass expect_bin.
        fs::remove(dir / c.bin_name);
        const ProgramRun result = run(c.args, c.input);
        EXPECT_EQ(result.output, kBanner + c.output) << result.errors;
        EXPECT_EQ(result.exit_status, 0);
        expect_bin(c.bin_name, c.data_offset);
    }
}

// With five or six arguments, even though prog.hex exists, no prompt is shown, the piped input
// goes unread, and the run fails as if the file were missing.
TEST_F(Hex2bin, FiveOrMoreArgumentsEndWithoutPrompts) {
    for (std::size_t count : {5, 6}) {
        const std::vector<std::string> args(count, "prog.hex");
        const ProgramRun result = run(args, "prog.hex\n\n\n\n");
        EXPECT_EQ(result.output, kBanner + "\nInput HEX file not found!\n");
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_FALSE(fs::exists(dir / "prog.BIN"));
    }
}

// Each empty answer to the hex-name prompt shows it again: two empty lines give three prompts
// before prog.hex is taken.
TEST_F(Hex2bin, EmptyHexNameAnswerRepeatsThePrompt) {
    const ProgramRun result = run({}, "\n\nprog.hex\nout.bin\n\n\n");
    EXPECT_EQ(result.output, kBanner + kHexPrompt + kHexPrompt + kHexPrompt +
                                 bin_prompt("prog.BIN") + kFormatPrompt + kSegmentPrompt + "\n" +
                                 intel_header("0000") + kDone);
    expect_bin("out.bin", 0x10);
}

// The input ends at the third hex-name prompt, and the run ends as if the file were not found,
// with status 1.
TEST_F(Hex2bin, EndOfInputAtTheHexPromptEndsTheRun) {
    const ProgramRun result = run({}, "\n\n");
    EXPECT_EQ(result.output,
              kBanner + kHexPrompt + kHexPrompt + kHexPrompt + "\nInput HEX file not found!\n");
    EXPECT_EQ(result.exit_status, 1);
}

// The default keeps the path up to its first dot wherever that is: "../PROG.HEX" gives ".BIN",
// "v1.2/prog.hex" gives "v1.BIN", and a name with no dot gets ".BIN" added. None of these files
// exist, so each run still asks every prompt on empty input before reporting not found.
TEST_F(Hex2bin, DefaultBinNameIsTheHexNameUpToItsFirstDot) {
    const std::pair<std::string, std::string> cases[] = {
        {"PROG.HEX", "PROG.BIN"},   {"lower.hex", "lower.BIN"}, {"PROG", "PROG.BIN"},
        {"../PROG.HEX", ".BIN"},    {"v1.2/prog.hex", "v1.BIN"}, {"a.b.c", "a.BIN"},
    };
    for (const auto& [hex_name, bin_name] : cases) {
        const ProgramRun result = run({hex_name});
        EXPECT_EQ(result.output, kBanner + bin_prompt(bin_name) + kFormatPrompt + kSegmentPrompt +
                                     "\nInput HEX file not found!\n");
    }
}

// The answer is used as typed, with no ".BIN" added.
TEST_F(Hex2bin, BinAnswerReplacesTheWholeName) {
    const ProgramRun result = run({"prog.hex"}, "image\n\n\n");
    EXPECT_EQ(result.exit_status, 0);
    expect_bin("image", 0x10);
}

// An empty answer, "Intel", "m" and "motorola" are accepted; "X" is refused before the address
// prompt is shown.
TEST_F(Hex2bin, FormatAnswerChoosesTheAddressPrompt) {
    struct {
        std::string answer;
        std::string tail;
        int status;
    } cases[] = {
        {"", kSegmentPrompt + "\n" + intel_header("0000") + kDone, 0},
        {"Intel", kSegmentPrompt + "\n" + intel_header("0000") + kDone, 0},
        // The Intel file read as Motorola has no S-record, its end record neither.
        {"m", kStartPrompt + "\n" + motorola_header("00000000") + kDone + kNoEnd, 1},
        {"motorola", kStartPrompt + "\n" + motorola_header("00000000") + kDone + kNoEnd, 1},
        {"X", "\nHex format type error!\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const ProgramRun result = run({"prog.hex", "out.bin"}, c.answer + "\n\n");
        EXPECT_EQ(result.output, kBanner + kFormatPrompt + c.tail);
        EXPECT_EQ(result.exit_status, c.status);
        // The Intel file read as Motorola holds no record; the bad format leaves it empty too.
        EXPECT_EQ(fs::file_size(dir / "out.bin"), c.answer.empty() || c.answer == "Intel" ? 0x20u : 0u);
    }
}

// The checks come in order, and none of them leaves a BIN file behind or changes one there.
TEST_F(Hex2bin, ChecksComeInOrderHexBinFormat) {
    // old.bin is already there to show that a failing run neither empties nor rewrites an existing
    // BIN file.
    write_file(dir / "old.bin", "old contents");
    struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"missing.hex", "nodir/out.bin", "X", "0"}, "Input HEX file not found!\n"},
        {{"", "out.bin", "I", "0"}, "Input HEX file not found!\n"},
        {{"prog.hex", "nodir/out.bin", "X", "0"},
         "Output BIN file directory error: nodir/out.bin: No such file or directory\n"},
        {{"prog.hex", "out.bin", "X", "0"}, "Hex format type error!\n"},
        {{"prog.hex", "old.bin", "", "0"}, "Hex format type error!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ProgramRun result = run(c.args);
        EXPECT_EQ(result.output, kBanner + "\n" + c.message);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_FALSE(fs::exists(dir / "out.bin"));
        EXPECT_EQ(read_file(dir / "old.bin"), "old contents");
        // Exactly three entries: no temporary or partly written file is left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3)
            << "nothing but prog.hex, prog.s19 and old.bin";
    }
}

// Segment 1000 starts the window at 0x10000, beyond the data at 0x10, so nothing falls in it: the
// old out.bin is cut to 0 bytes and the run still succeeds.
TEST_F(Hex2bin, NoRecordInTheWindowGivesAnEmptyBinFile) {
    write_file(dir / "out.bin", "old contents");
    const ProgramRun result = run({"prog.hex", "out.bin", "I", "1000"});
    EXPECT_EQ(result.output, kBanner + "\n" + intel_header("1000") + kDone);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(fs::file_size(dir / "out.bin"), 0u);
}

// 0x40000 / 32 = 8192 records, each preceded by a segment record of address >> 4 with offset
// address & 0xF, which is 0 because each address is a multiple of 32. Written from the top down,
// so each piece must be placed by its address, not appended.
TEST_F(Hex2bin, WholeWindowIsWrittenAcrossManyPieces) {
    // Every byte of the 256 KB window set, in a file whose records come in reverse order.
    std::string text;
    Bytes expected(0x40000);
    for (std::uint32_t address = 0x40000; address > 0;) {
        address -= 32;
        const Bytes data = ramp(32, static_cast<std::uint8_t>(address / 32 * 7));
        std::copy(data.begin(), data.end(), expected.begin() + address);
        text += intel_segment(static_cast<std::uint16_t>(address >> 4)) +
                intel_record(0, static_cast<std::uint16_t>(address & 0xF), data);
    }
    write_file(dir / "big.hex", text + intel_record(1, 0));
    const ProgramRun result = run({"big.hex", "big.bin", "I", "0"});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    // Compared with == so that a failure does not print both 256 KB vectors.
    EXPECT_TRUE(read_bytes(dir / "big.bin") == expected);
}

// A failure to write is said in one line naming the file, never reported as success.
TEST_F(Hex2bin, WriteFailureIsReported) {
    // /dev/full opens but fails every write with "No space left on device"; the test is skipped
    // where it is absent.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const ProgramRun result = run({"prog.hex", "/dev/full", "I", "0"});
    // The header is printed, then the write error takes the place of kDone.
    EXPECT_EQ(result.output,
              kBanner + "\n" + intel_header("0000") +
                  "Output BIN file write error: /dev/full: No space left on device\n");
    EXPECT_EQ(result.exit_status, 1);
}

// An input that is no file is named for what it is, without waiting on it.
TEST_F(Hex2bin, InputThatIsNoFileIsRefused) {
    // A FIFO opened for reading would block with no writer, so the expected output shows the
    // program refuses both entries without reading them.
    fs::create_directory(dir / "sub.hex");
    ASSERT_EQ(::mkfifo((dir / "pipe.hex").c_str(), 0644), 0);
    for (const auto& [name, what] : {std::pair<std::string, std::string>{"sub.hex", "a directory"},
                                     {"pipe.hex", "a FIFO"}}) {
        const ProgramRun result = run({name, "out.bin", "I", "0"});
        EXPECT_EQ(result.output,
                  kBanner + "\nInput HEX file " + name + ": " + what + ", not a file\n");
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_FALSE(fs::exists(dir / "out.bin"));
    }
}

// The default BIN name of fw.BIN is fw.BIN: creating it would empty the input unread.
TEST_F(Hex2bin, BinFileThatIsTheHexFileIsRefused) {
    // "fw" up to the first dot plus ".BIN" is the input's own name.
    const std::string hex_text = intel_record(0, 0, kData);
    write_file(dir / "fw.BIN", hex_text);
    const ProgramRun by_default = run({"fw.BIN"});
    EXPECT_EQ(by_default.output, kBanner + bin_prompt("fw.BIN") + kFormatPrompt + kSegmentPrompt +
                                     "\nOutput BIN file is the input HEX file: fw.BIN\n");
    EXPECT_EQ(by_default.exit_status, 1);
    // Also refused when the same file is named by another path, and the input is left unchanged.
    const ProgramRun by_path = run({"fw.BIN", "./fw.BIN", "I", "0"});
    EXPECT_EQ(by_path.exit_status, 1);
    EXPECT_EQ(read_file(dir / "fw.BIN"), hex_text);
}

// Format and address keep their first 15 characters, the rest of the line is dropped and never
// taken as the next answer; file names are kept whole.
TEST_F(Hex2bin, LongAnswersAndArguments) {
    // The 60 extra characters after "Motorola" and after "8000" are dropped; had they been taken
    // as the next answer, the start prompt would not show 00008000.
    const std::string tail(60, 'x');
    const ProgramRun answers = run({"prog.s19", "out.bin"}, "Motorola" + tail + "\n8000" + tail + "\n");
    EXPECT_EQ(answers.output, kBanner + kFormatPrompt + kStartPrompt + "\n" +
                                  motorola_header("00008000") + kDone);
    expect_bin("out.bin", 0x10);

    // The header shows 0001, and the data at 0x10 landing at offset 0 confirms segment 0001 was
    // used.
    const ProgramRun segment = run({"prog.hex", "out.bin", "Intel" + tail, "000123456789ABCDEF"});
    EXPECT_EQ(segment.output, kBanner + "\n" + intel_header("0001") + kDone);
    expect_bin("out.bin", 0);

    // 200-character names are kept whole, in the default BIN name too.
    const std::string long_hex = std::string(200, 'h') + ".hex";
    const std::string long_bin = std::string(200, 'b') + ".bin";
    fs::copy_file(dir / "prog.hex", dir / long_hex);
    const ProgramRun names = run({long_hex}, long_bin + "\n\n\n");
    EXPECT_EQ(names.exit_status, 0) << names.output;
    EXPECT_NE(names.output.find(bin_prompt(std::string(200, 'h') + ".BIN")), std::string::npos);
    expect_bin(long_bin, 0x10);
}

// Records are read whole however long their line; damaged records are converted as they stand,
// and the run says how many there were and where the first stands, with status 1.
TEST_F(Hex2bin, LongRecordsAndDamagedRecords) {
    // long_image minus its last byte is exactly the 255 bytes of long_data at address 0.
    const Bytes long_data = ramp(255, 0x01);
    Bytes long_image(0x100, 0);
    std::copy(long_data.begin(), long_data.end(), long_image.begin());
    // A message present means status 1, empty means 0, and the BIN holds the damaged records'
    // bytes as read. Line numbers count every line, a comment line included, and the end record is
    // among the three in the second Intel case. For records shorter than their count, the BIN
    // reaches as far as the count claims, with zeros past the bytes present.
    struct {
        const char* name;
        const char* format;
        std::string text;
        Bytes bin;
        std::string message;  // after "Convert complete"
    } cases[] = {
        {"Intel record of 255 bytes", "I", intel_record(0, 0, long_data) + intel_record(1, 0),
         Bytes(long_image.begin(), long_image.end() - 1), ""},
        {"S3 record of 250 bytes", "M", s_record(3, 0, ramp(250, 0x01)) + s_record(7, 0),
         ramp(250, 0x01), ""},
        {"one bad Intel checksum", "I",
         intel_record(0, 0, {1}) + ":0100010002FF\r\n" + intel_record(1, 0), {1, 2},
         "Checksum error in 1 record, first in line 2\n"},
        {"several bad Intel checksums", "I",
         "comment\r\n" + intel_record(0, 0, {1}) + ":0100010002FF\r\n" + ":0100020003FF\r\n" +
             ":00000001FE\r\n",
         {1, 2, 3}, "Checksum error in 3 records, first in line 3\n"},
        {"Intel record shorter than its count", "I",
         intel_record(0, 0, {1}) + ":04000100AABB\r\n" + intel_record(1, 0), {1, 0xAA, 0xBB, 0, 0},
         "Checksum error in 1 record, first in line 2\n"},
        {"one bad S-record checksum", "M",
         s_record(1, 0, {1}) + "S104000102F1\n" + s_record(9, 0), {1, 2},
         "Checksum error in 1 record, first in line 2\n"},
        {"several bad S-record checksums", "M",
         "S0030000FB\n" + s_record(1, 0, {1}) + "S104000102F1\n" + "S9030000FB\n", {1, 2},
         "Checksum error in 3 records, first in line 1\n"},
        {"S-record shorter than its count", "M",
         s_record(1, 0, {1}) + "S1070001AABB\n" + s_record(9, 0), {1, 0xAA, 0xBB, 0, 0},
         "Checksum error in 1 record, first in line 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / "in.hex", c.text);
        const ProgramRun result = run({"in.hex", "out.bin", c.format, "0"});
        const std::string header = c.format[0] == 'I' ? intel_header("0000")
                                                      : motorola_header("00000000");
        EXPECT_EQ(result.output, kBanner + "\n" + header + kDone + c.message);
        EXPECT_EQ(result.exit_status, c.message.empty() ? 0 : 1);
        EXPECT_EQ(read_bytes(dir / "out.bin"), c.bin);
    }
}

// A file cut short at a line boundary converts like a whole one: only the missing end record
// tells. The BIN file is written as before, the run says that the file may be cut short and
// ends with status 1. A byte-order mark before the first record hides nothing.
TEST_F(Hex2bin, NoEndRecordAndByteOrderMark) {
    // A UTF-8 byte-order mark in front of the first record.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string cut = kNoEnd;
    struct {
        const char* name;
        const char* format;
        std::string text;
        Bytes bin;
        std::string message;  // after "Convert complete"
    } cases[] = {
        {"Intel without its end record", "I", intel_record(0, 0, {1, 2}) + intel_record(0, 2, {3}),
         {1, 2, 3}, cut},
        {"S19 without S9", "M", s_record(0, 0, {'x'}) + s_record(1, 1, {7}), {0, 7}, cut},
        {"S28 without S8", "M", s_record(2, 2, {7}) + s_record(5, 1), {0, 0, 7}, cut},
        {"S37 without S7", "M", s_record(3, 0, {7, 8}), {7, 8}, cut},
        {"a damaged record and no end record", "I", intel_record(0, 0, {1}) + ":0100010002FF\r\n",
         {1, 2}, "Checksum error in 1 record, first in line 2\n" + cut},
        {"Intel after a byte-order mark", "I", bom + intel_record(0, 0, {1, 2}) + intel_record(1, 0),
         {1, 2}, ""},
        {"S-records after a byte-order mark", "M",
         bom + s_record(1, 0, {1, 2}) + s_record(9, 0), {1, 2}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / "in.hex", c.text);
        const ProgramRun result = run({"in.hex", "out.bin", c.format, "0"});
        const std::string header = c.format[0] == 'I' ? intel_header("0000")
                                                      : motorola_header("00000000");
        EXPECT_EQ(result.output, kBanner + "\n" + header + kDone + c.message);
        EXPECT_EQ(result.exit_status, c.message.empty() ? 0 : 1);
        EXPECT_EQ(read_bytes(dir / "out.bin"), c.bin);
    }
}

// A firmware image of four 64 KB pages addressed by type 04 records, a few records on each page
// in no order, converted whole into the 256 KB window.
TEST_F(Hex2bin, MultiPageImageFromLinearAddressRecords) {
    // The fixed seed gives the same numbers from mt19937 everywhere, though std::shuffle's order
    // can differ between library implementations.
    std::mt19937 random(20);
    struct Record {
        std::uint32_t address;
        Bytes data;
    };
    std::vector<Record> records;
    for (std::uint32_t page = 0; page < 4; ++page) {
        for (int i = 0; i < 5; ++i) {
            // Offsets stay below 0xFF00 and lengths at most 64, so no record crosses a 64 KB page;
            // records may overlap.
            const std::uint32_t address = page << 16 | (random() % 0xFF00);
            Bytes data(1 + random() % 64);
            for (auto& b : data) b = static_cast<std::uint8_t>(random());
            records.push_back({address, data});
        }
    }
    // The window's last 16 bytes, 0x3FFF0 to 0x3FFFF, make the full-size BIN exactly 0x40000 long.
    records.push_back({0x3FFF0, ramp(16, 0xE0)});  // the window's last bytes
    std::shuffle(records.begin(), records.end(), random);
    std::string text;
    Bytes expected(0x40000, 0);
    // expected is filled in file order, so where records overlap, the later record's bytes are the
    // ones expected.
    for (const Record& r : records) {
        // The type 04 record's two data bytes give the upper 16 bits of the address, and the data
        // record carries the lower 16.
        text += intel_record(4, 0, {0, static_cast<std::uint8_t>(r.address >> 16)}) +
                intel_record(0, static_cast<std::uint16_t>(r.address), r.data);
        std::copy(r.data.begin(), r.data.end(), expected.begin() + r.address);
    }
    write_file(dir / "pages.hex", text + intel_record(1, 0));
    const ProgramRun result = run({"pages.hex", "pages.bin", "I", "0"});
    EXPECT_EQ(result.output, kBanner + "\n" + intel_header("0000") + kDone);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(read_bytes(dir / "pages.bin") == expected);
}

// --help says how to run the program and ends: no banner, no dialogue, no file.
TEST_F(Hex2bin, HelpShowsUsageDialogueAndExitStatuses) {
    // The piped answers would convert prog.hex if read, so finding no prog.BIN shows --help reads
    // no input.
    const ProgramRun result = run({"--help"}, "prog.hex\n\n\n\n");
    EXPECT_EQ(result.exit_status, 0);
    // rfind at position 0 returning 0 means the output starts with the usage line.
    EXPECT_EQ(result.output.rfind("Usage: hex2bin [HEX-file [BIN-file [I|M [address]]]]\n", 0), 0u)
        << result.output;
    for (const char* part : {"Input HEX file name:", "<I>ntel /<M>otorola [I] :",
                             "Input CODE segment address[0000]:", "Exit status:"}) {
        EXPECT_NE(result.output.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(result.output.find("Tarvelin"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "prog.BIN"));
}
