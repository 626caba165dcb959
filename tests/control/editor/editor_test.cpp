#include "control/editor/editor.h"

#include <gtest/gtest.h>

#include <regex>

#include "control/editor/listing.h"
#include "control/editor/search.h"
#include "control/editor/shell_command.h"
#include "control/screen/main_menu.h"
#include "tests/support/bench.h"

using namespace control;
using platform::key::kEscape;
using test_support::Bench;

namespace {

using Texts = std::vector<std::string>;

// Commands run one after another in one editor session, on a buffer of the caller's choice.
struct EditorCommands : ::testing::Test {
    Bench b;
    Programmer& p = b.programmer;
    EditorSession session;

    void run(std::string_view line) { EXPECT_TRUE(run_editor_command(p, session, line)) << line; }
    void clear() {
        clear_window(p.console, 0, 0, 24, 79);
        set_cursor(p.console, 0, 0);
    }
    // Rows of the screen (trailing blanks removed) that match `pattern`, top to bottom.
    Texts rows_matching(const char* pattern) const {
        const std::regex re(pattern);
        Texts found;
        for (int row = 0; row < platform::kScreenRows; ++row) {
            std::string text = b.row(row);
            text.erase(text.find_last_not_of(' ') + 1);
            if (std::regex_match(text, re)) found.push_back(text);
        }
        return found;
    }
    // Addresses of the listing lines on the screen.
    Texts listed() const {
        Texts addresses;
        for (const std::string& line : rows_matching("[0-9A-F]{5}  ([0-9A-F]{2} ){8}--.*"))
            addresses.push_back(line.substr(0, 5));
        return addresses;
    }
    // Search results and checksums: rows that hold nothing but hexadecimal digits.
    Texts numbers() const { return rows_matching("[0-9A-F]{4,5}"); }
    int syntax_errors() const { return static_cast<int>(rows_matching("Syntax error\\.").size()); }
};

}  // namespace

TEST(SplitArguments, SeparatorsAndEmptyArguments) {
    struct Case {
        const char* text;
        EditorArguments expected;
    };
    const Case cases[] = {
        {"100,1FF", {"100", "1FF", ""}},
        {" 100 , 200", {"100", "", "200"}},  // a separator after a separator ends an empty one
        {"0.FF.41", {"0", "FF", "41"}},
        {"\t 1 2 3 4", {"1", "2", "3"}},  // the rest is ignored
        {"a\tb,c", {"a\tb", "c", ""}},    // a tab inside an argument is part of it
        {",,5", {"", "", "5"}},
        {"UMP", {"UMP", "", ""}},
        {"   ", {"", "", ""}},
        {"0,FFFF,A.B", {"0", "FFFF", "A"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_arguments(c.text), c.expected) << c.text;
}

TEST(EditorPrompt, HelpPromptAndLeavingWithQ) {
    Bench b;
    Programmer& p = b.programmer;
    p.zone = TargetZone{0, 0x1F, 0, 0x1F, 0};
    p.buffer[0x10] = 0x55;
    b.keys.type("\r");  // an empty line and an abandoned one only bring back the prompt
    b.keys.type("abc");
    b.keys.press(kEscape);
    b.keys.type("q\r");
    editor(p);
    EXPECT_EQ(b.text(1, 0, 40), "            EDITING COMMAND SUMMARY" + std::string(5, ' '));
    EXPECT_EQ(b.text(2, 0, 47), std::string(46, '=') + " ");
    EXPECT_EQ(b.text(3, 0, 40), "D [start],[end]         <RETURN> : DUMP ");
    EXPECT_EQ(b.text(10, 0, 63), "B start,end,BINARY data <RETURN> : BINARY SEARCH MAX.  7 BYTEs ");
    EXPECT_EQ(b.text(11, 0, 46), ". filename [argu1] [argu2]...<RETURN> : SHELL ");
    EXPECT_EQ(b.text(12, 0, 40), "?                       <RETURN> : HELP ");
    EXPECT_EQ(b.text(13, 0, 40), "Q                       <RETURN> : QUIT ");
    EXPECT_EQ(b.text(14, 0, 47), std::string(46, '=') + " ");
    EXPECT_EQ(b.text(15, 0, 54), "* The information listed below is for reference only :");
    const auto address = reinterpret_cast<std::uintptr_t>(p.buffer.data());
    EXPECT_EQ(b.text(16, 0, 51), format("  The absolute start address of BUFFER : %04hX:%04hX ",
                                        address >> 16, address));
    EXPECT_EQ(b.text(17, 0, 31), "  The Buffer size : 64 K BYTES ");
    EXPECT_EQ(b.row(18), std::string(80, ' '));
    EXPECT_EQ(b.row(19), std::string(80, ' '));
    EXPECT_EQ(b.text(20, 0, 3), "== ");
    EXPECT_EQ(b.text(21, 0, 6), "==abc ");  // escape leaves the echo where it was
    EXPECT_EQ(b.text(22, 0, 12), "==q Wait... ");
    EXPECT_EQ(p.zone.checksum, 0x55);  // leaving renews the zone's checksum
}

TEST(EditorPrompt, KeyFourOpensTheEditorAndTheMainScreenShowsTheNewChecksum) {
    Bench b;
    Programmer& p = b.programmer;
    start_up(p);
    b.keys.type("f 0,f,41\r?\rQ\r");
    EXPECT_EQ(dispatch_key(p, '4'), AfterKey::FullRedraw);
    EXPECT_EQ(b.keys.pending(), 0u);
    full_redraw(p);
    EXPECT_EQ(b.text(8, 41, 16), " check sum: 0410");
}

TEST_F(EditorCommands, UnknownCommandsAndLowerCase) {
    run("x");
    run("DUMP");  // D with the argument UMP, which reads as 0
    EXPECT_EQ(rows_matching("Unknown command\\.").size(), 1u);
    EXPECT_EQ(listed().front(), "00000");
    EXPECT_EQ(listed().size(), 8u);
}

TEST_F(EditorCommands, DumpGoesOnWhereTheLastEnded) {
    run("D");
    run("d");
    EXPECT_EQ(listed(),
              (Texts{"00000", "00010", "00020", "00030", "00040", "00050", "00060", "00070",
                     "00080", "00090", "000A0", "000B0", "000C0", "000D0", "000E0", "000F0"}));
    clear();
    run("D 1234");  // 1234-12B3: whole lines 1230-12B0
    EXPECT_EQ(listed().front(), "01230");
    EXPECT_EQ(listed().back(), "012B0");
    EXPECT_EQ(session.dump_next, 0x12B4u);
    clear();
    run("D100,1FF");
    EXPECT_EQ(listed().back(), "001F0");
    EXPECT_EQ(session.dump_next, 0x200u);
    clear();
    run("D 100 , 200");  // 200 is the third argument: 0100-017F
    EXPECT_EQ(listed().back(), "00170");
    clear();
    run("D ,500");  // an empty start goes on, the end is not looked at
    EXPECT_EQ(listed().front(), "00180");
    EXPECT_EQ(listed().back(), "001F0");
}

TEST_F(EditorCommands, DumpStopsAtTheBufferEndAndGoesOnAtZero) {
    run("D FFC0");
    EXPECT_EQ(listed(), (Texts{"0FFC0", "0FFD0", "0FFE0", "0FFF0"}));
    run("D");
    EXPECT_EQ(listed().back(), "00070");
    run("D FFFFFFF0");  // nothing of it lies in the buffer
    EXPECT_EQ(session.dump_next, 0u);
    EXPECT_EQ(rows_matching("Press <ESC> to terminate display").size(), 3u);
    EXPECT_EQ(listed().back(), "00070");
    run("D 0,FFFFFFFF");
    EXPECT_EQ(listed().back(), "0FFF0");
}

TEST_F(EditorCommands, MoveCopiesAscendingByteByByte) {
    for (int i = 0; i < 0x200; ++i) p.buffer[i] = static_cast<std::uint8_t>(i + 1);
    Buffer before = p.buffer;
    run("M 1,100,0");  // down by one: a true shift
    for (int i = 0; i <= 0xFF; ++i) ASSERT_EQ(p.buffer[i], before[i + 1]) << i;
    EXPECT_EQ(p.buffer[0x100], before[0x100]);

    p.buffer = before;
    run("M 0,FF,1");  // up by one into its own source: the first byte repeats
    for (int i = 0; i <= 0x100; ++i) ASSERT_EQ(p.buffer[i], before[0]) << i;
    EXPECT_EQ(p.buffer[0x101], before[0x101]);

    p.buffer = before;
    run("M 10,F,0");  // end below start: nothing
    run("M 0,FF");
    EXPECT_EQ(p.buffer, before);
    EXPECT_EQ(syntax_errors(), 1);
}

TEST_F(EditorCommands, MoveIsCutAtTheBufferEnd) {
    for (std::size_t i = 0; i < p.buffer.size(); ++i)
        p.buffer[i] = static_cast<std::uint8_t>(i * 7);
    Buffer before = p.buffer;
    run("M FFF0,FFFFFFFF,0");  // the source ends at FFFF
    EXPECT_TRUE(std::equal(p.buffer.begin(), p.buffer.begin() + 16, before.begin() + 0xFFF0));
    EXPECT_EQ(p.buffer[16], before[16]);

    p.buffer = before;
    run("M 0,FFFF,FFF8");  // only eight bytes fit at the destination
    EXPECT_TRUE(std::equal(p.buffer.begin() + 0xFFF8, p.buffer.end(), before.begin()));
    EXPECT_TRUE(std::equal(p.buffer.begin(), p.buffer.begin() + 0xFFF8, before.begin()));

    p.buffer = before;
    run("M 10000,1FFFF,0");
    run("M 0,10,10000");
    run("M FFFFFFFF,0,0");
    EXPECT_EQ(p.buffer, before);
}

TEST_F(EditorCommands, FillTakesTheLowByteOfItsData) {
    run("F 0,FF,1234");
    EXPECT_EQ(std::count(p.buffer.begin(), p.buffer.begin() + 0x100, 0x34), 0x100);
    EXPECT_EQ(p.buffer[0x100], 0);
    run("F 200,2FF");  // no data: nothing changes
    run("F 20,10,7");  // end below start: nothing
    EXPECT_EQ(syntax_errors(), 1);
    EXPECT_EQ(std::count(p.buffer.begin(), p.buffer.end(), 0), 0x10000 - 0x100);
    run("F 0,FFFFFFFF,A5");  // the whole buffer and no further
    EXPECT_EQ(std::count(p.buffer.begin(), p.buffer.end(), 0xA5), 0x10000);
    run("F 10000,FFFFFFFF,0");
    EXPECT_EQ(std::count(p.buffer.begin(), p.buffer.end(), 0xA5), 0x10000);
}

TEST_F(EditorCommands, ChecksumOfARange) {
    p.buffer[0] = 0x12;
    p.buffer[0x10] = 0xFF;
    p.buffer[0xFFFF] = 0x03;
    std::fill(p.buffer.begin() + 0x100, p.buffer.begin() + 0x202, 0xFF);  // 258 bytes
    run("C 10,F");
    run("C");
    run("C 100,201");
    run("C 0,FFFFFFFF");
    run("C FFFF,FFFFFFFF");
    run("C 10000,FFFFFFFF");
    EXPECT_EQ(numbers(), (Texts{"0000", "0012", "00FE", "0212", "0003", "0000"}));
}

TEST_F(EditorCommands, AsciiSearch) {
    for (std::uint32_t at : {0x100u, 0x2000u, 0xFFFDu})
        std::copy_n("ABC", 3, p.buffer.begin() + at);
    p.buffer[0x3000] = 'A';
    p.buffer[0x3001] = 'b';  // case matters
    run("S 0,FFFF,ABC");
    EXPECT_EQ(numbers(), (Texts{"00100", "02000", "0FFFD"}));
}

TEST_F(EditorCommands, SearchNearTheEndComparesOnlyBytesOfTheBuffer) {
    p.buffer[0xFFFE] = 'A';
    p.buffer[0xFFFF] = 'B';
    run("S FFF0,FFFFFFFF,ABC");  // would need a byte past FFFF
    EXPECT_EQ(numbers(), Texts{});
    run("S 0,FFFFFFFF,AB");
    run("S FFFF,FFFFFFFF,B");
    run("S 10000,FFFFFFFF,A");
    EXPECT_EQ(numbers(), (Texts{"0FFFE", "0FFFF"}));
}

TEST_F(EditorCommands, SearchTriesTheStartEvenWhenTheEndLiesBelowIt) {
    p.buffer[0x10] = 'A';
    p.buffer[0x11] = 'A';
    run("S 10,5,A");      // only the start is tried
    run("S 0,FFFF,A.B");  // the period ends the pattern: A alone
    EXPECT_EQ(numbers(), (Texts{"00010", "00010", "00011"}));
}

TEST_F(EditorCommands, BinarySearch) {
    std::copy_n("\r\n", 2, p.buffer.begin() + 0x40);
    std::copy_n("\r\n", 2, p.buffer.begin() + 0x7FFF);
    p.buffer[0x20] = '\r';
    run("B 0,FFFF,0D0A");
    EXPECT_EQ(numbers(), (Texts{"00040", "07FFF"}));

    clear();
    run("B 0,10,00");  // a pattern of no bytes matches everywhere
    Texts all;
    for (int a = 0; a <= 0x10; ++a) all.push_back(format("%05lX", a));
    EXPECT_EQ(numbers(), all);
}

TEST(HexTextToBytes, PairsOfDigitsUpToSevenBytes) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"0D0A", "\r\n"},
        {"ABC", "\xAB\x0C"},   // a last single digit is a byte of its own
        {"4G41", "\x04\x41"},  // a pair is read up to its first non-digit
        {"4100FF", "\x41"},    // 00 ends the pattern
        {"G141", ""},          // so does a pair that begins with a non-digit
        {"0102030405060708", "\x01\x02\x03\x04\x05\x06\x07"},  // at most seven bytes
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(hex_text_to_bytes(c.text), c.bytes) << c.text;
}

TEST_F(EditorCommands, ArgumentsLongerThanFifteenCharactersAreRefused) {
    const std::string fifteen = "ABCDEFGHIJKLMNO";
    std::copy(fifteen.begin(), fifteen.end(), p.buffer.begin() + 0x300);
    run("S 0,FFFF," + fifteen);
    EXPECT_EQ(numbers(), Texts{"00300"});
    run("S 0,FFFF," + fifteen + "P");
    run("F 0,FF,00000000000000041");
    run("D 0000000000000000");
    EXPECT_EQ(syntax_errors(), 3);
    EXPECT_EQ(p.buffer[0], 0);
    EXPECT_EQ(listed(), Texts{});
}

TEST_F(EditorCommands, PrintGoesToThePrinter) {
    p.buffer[0x25] = 'x';
    run("P 20,2F");
    EXPECT_EQ(b.printer.printed, "\n" + listing_line(p.buffer, 0x20) + "\n");
    EXPECT_EQ(listed(), Texts{});
}

TEST_F(EditorCommands, EditCommandOpensTheEditScreenAtItsAddress) {
    b.keys.type("7");
    b.keys.press(kEscape);
    run("E 4321");
    EXPECT_EQ(p.buffer[0x4320], 0x70);
    EXPECT_EQ(b.text(0, 0, 5), "04320");
}

TEST(SplitWords, BlanksTabsAndCommasSeparate) {
    struct Case {
        const char* text;
        Texts words;
    };
    const Case cases[] = {
        {" PROG A B", {"PROG", "A", "B"}},
        {"\tx,,y\t z ", {"x", "y", "z"}},
        {",,,", {}},
        {"", {}},
        {"a.b/c.d -e", {"a.b/c.d", "-e"}},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_words(c.text), c.words) << c.text;
}

TEST_F(EditorCommands, ShellStartsTheNamedProgramWithItsWords) {
    run(". PROG A B");
    ASSERT_EQ(b.launcher.started.size(), 1u);
    EXPECT_EQ(b.launcher.started[0], (Texts{"PROG", "A", "B"}));
    EXPECT_EQ(rows_matching("File not found or Argument error").size(), 0u);

    run(". ,,,");
    EXPECT_EQ(rows_matching("Unknown command").size(), 1u);
    EXPECT_EQ(b.launcher.started.size(), 1u);

    b.launcher.available = false;
    run(".nothing");
    EXPECT_EQ(b.launcher.started.back(), Texts{"nothing"});
    EXPECT_EQ(rows_matching("File not found or Argument error").size(), 1u);
}
