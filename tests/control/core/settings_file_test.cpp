/*
 * Feeds settings text to apply_settings_text and the file functions, then checks the resulting
 * io_base, prefix, and per-family type index and algorithm. The text is four lines: a hex I/O
 * base, the family, then that family's type index and algorithm. A value that cannot be read, or
 * exceeds 16 bits, ends the parse there. A readable value that is out of range for its field is
 * skipped alone. Writing stores only the current family's values.
 */
#include "control/core/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

using namespace control;

namespace {

// Mirrors the Settings fields the tests compare; each array is indexed by family 0 to 2.
struct Expected {
    std::uint16_t io_base, prefix;
    std::array<std::uint16_t, 3> type_index, algorithm;
};

void expect_settings(const Settings& s, const Expected& e, const std::string& what) {
    EXPECT_EQ(s.io_base, e.io_base) << what;
    EXPECT_EQ(s.prefix, e.prefix) << what;
    EXPECT_EQ(s.type_index, e.type_index) << what;
    EXPECT_EQ(s.algorithm, e.algorithm) << what;
}

}  // namespace

TEST(SettingsFile, ValuesAreTestedOneByOne) {
    struct Case {
        const char* text;
        Expected expected;
    };
    // Hex is read in either case, so C and c both give 12. A type or algorithm the family does not
    // allow is skipped while the other values still apply. Family 3 leaves prefix at 0, so its
    // type and algorithm go to family 0. Spaces and CR are trimmed.
    const Case cases[] = {
        {"2A0\n0\n6\n1\n", {0x2A0, 0, {6, 0, 2}, {1, 1, 6}}},
        {"300\n0\nC\n0\n", {0x300, 0, {12, 0, 2}, {0, 1, 6}}},
        {"300\n0\nc\n2\n", {0x300, 0, {12, 0, 2}, {2, 1, 6}}},        // lower case digits
        {"2A0\n1\n2\n1\n", {0x2A0, 1, {6, 0, 2}, {1, 1, 6}}},         // type 2 too big for family 1
        {"2A0\n1\n1\n3\n", {0x2A0, 1, {6, 1, 2}, {1, 1, 6}}},         // INTR is not taken
        {"2A0\n2\n7\n6\n", {0x2A0, 2, {6, 0, 7}, {1, 1, 6}}},         // NSCMOS is not taken either
        {"2A0\n3\n6\n1\n", {0x2A0, 0, {6, 0, 2}, {1, 1, 6}}},         // family 3 ignored: family 0 gets the rest
        {"  2a0  \r\n 0\r\n6\r\n1\r\n", {0x2A0, 0, {6, 0, 2}, {1, 1, 6}}},
    };
    for (const Case& k : cases) {
        Settings s;
        apply_settings_text(k.text, s);
        expect_settings(s, k.expected, k.text);
    }
}

TEST(SettingsFile, NothingTakesAValueThatWasNeverRead) {
    const Expected defaults{0x2A0, 0, {6, 0, 2}, {1, 1, 6}};
    struct Case {
        const char* text;
        Expected expected;
    };
    // garbage keeps every default, zz keeps only the new base, and 5x yields type 5 from its
    // leading digit while its algorithm line is not applied.
    const Case cases[] = {
        {"", defaults},
        {"2A0\n1\n", {0x2A0, 1, {6, 0, 2}, {1, 1, 6}}},  // short file: family 1 keeps its type
        {"garbage\n1\n2\n3\n", defaults},
        {"12345\n0\n0\n0\n", defaults},                    // over 16 bits
        {"300\nzz\n0\n0\n", {0x300, 0, {6, 0, 2}, {1, 1, 6}}},
        {"300\n0\n5x\n0\n", {0x300, 0, {5, 0, 2}, {1, 1, 6}}},
        {"\x01\x02\xff\xfe", defaults},
    };
    for (const Case& k : cases) {
        Settings s;
        apply_settings_text(k.text, s);
        expect_settings(s, k.expected, k.text);
    }
    Settings s;
    // A line of 100000 zeros reads as 0, so the base becomes 0 and the later lines still apply to
    // family 1: type 1, algorithm 0.
    apply_settings_text(std::string(100000, '0') + "\n1\n1\n0\n", s);  // an over-long line
    expect_settings(s, {0, 1, {6, 1, 2}, {1, 0, 6}}, "long line");
}

TEST(SettingsFile, WritesFourLinesOfTheCurrentFamily) {
    test_support::TempDir dir;
    Settings s;
    ASSERT_TRUE(write_settings_file("eprom4.dat", s));
    EXPECT_EQ(dir.read("eprom4.dat"), "2A0\n0\n6\n1\n");

    s.prefix = 1;
    s.type_index = {12, 1, 2};
    s.algorithm = {0, 2, 6};
    ASSERT_TRUE(write_settings_file("eprom4.dat", s));
    // Only family 1's values are written, so reading back restores them while family 0 keeps its
    // default type 6, not the 12 set here.
    EXPECT_EQ(dir.read("eprom4.dat"), "2A0\n1\n1\n2\n");

    Settings back;
    read_settings_file("eprom4.dat", back);
    expect_settings(back, {0x2A0, 1, {6, 1, 2}, {1, 2, 6}}, "round trip");

    EXPECT_FALSE(write_settings_file("no-such-dir/eprom4.dat", s));
    // A missing file and a directory are both read without changing the defaults; create_directory
    // returns false rather than failing once the directory exists.
    for (const char* unreadable : {"missing.dat", "a-directory.dat"}) {
        std::filesystem::create_directory("a-directory.dat");
        Settings untouched;
        read_settings_file(unreadable, untouched);
        expect_settings(untouched, {0x2A0, 0, {6, 0, 2}, {1, 1, 6}}, unreadable);
    }
}

// Run as root in a directory others can write, a planted name must neither be read through,
// nor hang the start, nor have its target overwritten at quit.
TEST(SettingsFile, PlantedNamesAreRefusedAndNeverWrittenThrough) {
    test_support::TempDir dir;
    dir.write("passwd", "root:x:0:0\n");
    // eprom4.dat is a symbolic link to passwd. Reading refuses it; writing replaces the link with
    // a regular file and leaves passwd unchanged.
    std::filesystem::create_symlink(dir.path() / "passwd", "eprom4.dat");
    Settings s;
    EXPECT_EQ(read_settings_file("eprom4.dat", s), "eprom4.dat is a symbolic link");
    ASSERT_TRUE(write_settings_file("eprom4.dat", s));
    EXPECT_EQ(dir.read("passwd"), "root:x:0:0\n");
    EXPECT_FALSE(std::filesystem::is_symlink("eprom4.dat"));
    EXPECT_EQ(dir.read("eprom4.dat"), "2A0\n0\n6\n1\n");

    // A FIFO is refused with its own message, and s keeps its defaults.
    ASSERT_EQ(::mkfifo("eprom1.dat", 0644), 0);
    EXPECT_EQ(read_settings_file("eprom1.dat", s), "eprom1.dat is a FIFO, not a file");
    expect_settings(s, {0x2A0, 0, {6, 0, 2}, {1, 1, 6}}, "nothing read");
    // Nothing but the new file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    // Three entries remain: passwd, the rewritten eprom4.dat and the FIFO, so the write left no
    // other file behind.
    EXPECT_EQ(entries, 3);
}
