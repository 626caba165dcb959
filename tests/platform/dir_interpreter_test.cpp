/*
 * Drives DirInterpreter through DirBench. The bench makes files with fixed times under UTC local
 * time, runs one command line against a Screen and a ScriptedKeyboard, and reads the screen back
 * as trimmed lines or as the names column of a long listing. The tests cover layout, paths and
 * patterns, errors, unreadable and vanished directories, the wide form and /P paging.
 */
#include "platform/command_interpreter/dir_interpreter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using platform::DirInterpreter;
using Names = std::vector<std::string>;

namespace {

constexpr std::time_t kStamp = 1706709900;  // 2024-01-31 14:05 UTC

// Dates are shown in local time: the tests fix it to UTC.
class UtcTime {
public:
    // Keeps any TZ already set so the destructor can put it back; if there was none, TZ is unset
    // again rather than left at UTC.
    UtcTime() {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
    }
    ~UtcTime() {
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> saved_;
};

struct DirBench {
    test_support::TempDir dir;
    UtcTime utc;
    platform::Screen screen;
    platform::ScriptedKeyboard keys;
    DirInterpreter interpreter;

    void file(const std::string& name, std::size_t size = 1) {
        dir.write(name, std::string(size, 'x'));
        stamp(name);
    }
    void directory(const std::string& name) {
        fs::create_directory(name);
        stamp(name);
    }
    // Sets both the access and the modification time to kStamp, following a link, so every listed
    // date reads the same and expected lines can be written in full.
    void stamp(const std::string& name) {
        timespec times[2] = {{kStamp, 0}, {kStamp, 0}};
        ::utimensat(AT_FDCWD, name.c_str(), times, 0);
    }
    bool run(const std::string& command_line) {
        return interpreter.run(command_line, screen, keys);
    }

    // Splits the dump into rows and drops the blank rows at the end, while the blank line under
    // the heading stays.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(screen.dump());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        while (!out.empty() && out.back().empty()) out.pop_back();
        return out;
    }
    // The names of a listing in the long form, as listed.
    Names names() const {
        Names out;
        for (const std::string& line : lines()) {
            // Skips rows under 36 characters (the blank line, errors, the pause prompt), the
            // heading and the count line. A name is the first 24 columns with trailing spaces cut,
            // so "A.BIN" plus padding gives "A.BIN".
            if (line.size() < 36 || line.starts_with(" Directory of") ||
                line.find("file(s)") != std::string::npos)
                continue;
            std::string name = line.substr(0, 24);
            out.push_back(name.erase(name.find_last_not_of(' ') + 1));
        }
        return out;
    }
    std::string heading() const { return lines().empty() ? "" : lines().front(); }
};

std::string heading_of(const fs::path& directory) {
    return " Directory of " + fs::canonical(directory).string();
}

}  // namespace

TEST(DirCommand, ListingLayout) {
    DirBench b;
    b.file("A.BIN", 1000);
    b.file("b.txt", 5);
    b.directory("SUB");
    EXPECT_TRUE(b.run("DIR "));
    // Entries come in name order ignoring case, since by byte value SUB would precede b.txt; a
    // directory shows <DIR> and is left out of the count, so 1000 + 5 = 1005 bytes.
    EXPECT_EQ(b.lines(), (std::vector<std::string>{
                             heading_of("."),
                             "",
                             "A.BIN                           1000  2024-01-31  14:05",
                             "b.txt                              5  2024-01-31  14:05",
                             "SUB                            <DIR>  2024-01-31  14:05",
                             "        2 file(s)           1005 bytes",
                         }));
    EXPECT_EQ(b.screen.cursor_row(), 6);  // the listing ends with its line end
    EXPECT_EQ(b.screen.cursor_column(), 0);
}

TEST(DirCommand, PathsAndNamePatterns) {
    DirBench b;
    for (const char* name : {"A.BIN", "b.bin", "c.hex", "README", ".hidden"}) b.file(name);
    b.directory("SUB");
    b.file("SUB/x.bin");
    b.file("SUB/y.BIN");
    const std::string absolute_sub = fs::canonical("SUB").string();
    const Names all = {"A.BIN", "b.bin", "c.hex", "README", "SUB"};
    const Names in_sub = {"x.bin", "y.BIN"};
    struct Case {
        std::string answer;
        std::string directory;
        Names names;
    };
    // The heading names the directory listed. A name without a dot matches any extension, a final
    // dot matches only names without one, dot names appear only for a pattern starting with a dot,
    // and a backslash divides a path as a slash does.
    const Case cases[] = {
        {"", ".", all},
        {"*.BIN", ".", {"A.BIN", "b.bin"}},
        {"?.bin", ".", {"A.BIN", "b.bin"}},
        {"*.*", ".", all},
        {"*.", ".", {"README", "SUB"}},
        {"readme", ".", {"README"}},
        {"a", ".", {"A.BIN"}},
        {".*", ".", {".", "..", ".hidden"}},  // dot names only when asked for
        {"SUB", "SUB", in_sub},
        {"SUB/", "SUB", in_sub},
        {"sub", ".", {"SUB"}},  // a path is spelled exactly; as a name it matches in either case
        {"SUB\\*.bin", "SUB", in_sub},
        {"SUB/X*", "SUB", {"x.bin"}},
        {absolute_sub + "/y.*", "SUB", {"y.BIN"}},
        {"SUB/..", ".", all},
        {"  *.hex  ", ".", {"c.hex"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Clearing the whole 25-by-80 screen and homing the cursor puts each heading on the first
        // row, where heading() reads it.
        b.screen.scroll_up(0, 0, 24, 79, 0);
        b.screen.set_cursor(0, 0);
        EXPECT_TRUE(b.run("DIR " + c.answer));
        EXPECT_EQ(b.heading(), heading_of(c.directory));
        EXPECT_EQ(b.names(), c.names);
    }
}

TEST(DirCommand, ErrorsInTheInterpretersOwnWords) {
    DirBench b;
    b.file("A.BIN");
    struct Case {
        const char* command_line;
        const char* error;
    };
    // A file named as a directory, A.BIN/, is a path not found; an unknown switch is named in
    // capitals even after a known one; a drive letter in any form is refused.
    const Case cases[] = {
        {"DIR NOSUCH.BIN", "File not found"},
        {"DIR *.xyz", "File not found"},
        {"DIR NODIR/x.bin", "Path not found"},
        {"DIR NODIR\\", "Path not found"},
        {"DIR A.BIN/", "Path not found"},
        {"DIR /X", "Invalid switch - /X"},
        {"DIR *.bin/w/q", "Invalid switch - /Q"},
        {"DIR /?", "Invalid switch - /?"},
        {"DIR a b", "Too many parameters - b"},
        {"DIR C:", "Invalid drive"},
        {"DIR c:\\files", "Invalid drive"},
        {"TYPE A.BIN", "Bad command or file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command_line);
        b.screen.scroll_up(0, 0, 24, 79, 0);
        b.screen.set_cursor(0, 0);
        // run still returns true after each error; only one line is written and the cursor ends on
        // the row below it.
        EXPECT_TRUE(b.run(c.command_line));
        EXPECT_EQ(b.lines(), std::vector<std::string>{c.error});
        EXPECT_EQ(b.screen.cursor_row(), 1);
    }
}

TEST(DirCommand, UnreadableDirectory) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every directory";
    DirBench b;
    b.directory("LOCKED");
    ::chmod("LOCKED", 0);
    EXPECT_TRUE(b.run("DIR LOCKED"));
    EXPECT_EQ(b.lines(), std::vector<std::string>{"Access denied"});
    ::chmod("LOCKED", 0700);

    // Names that can be read but not looked up: no listing without them, nor "File not found".
    b.file("LOCKED/A.BIN");
    ::chmod("LOCKED", 0400);
    b.screen.scroll_up(0, 0, 24, 79, 0);  // a blank screen
    b.screen.set_cursor(0, 0);
    EXPECT_TRUE(b.run("DIR LOCKED"));
    EXPECT_EQ(b.lines(), std::vector<std::string>{"Access denied"});
    ::chmod("LOCKED", 0700);
}

TEST(DirCommand, NoListingAtAllWithoutACurrentDirectory) {
    DirBench b;
    b.directory("GONE");
    fs::current_path("GONE");
    // The process stays inside a directory that no longer exists; run then returns false and
    // writes nothing.
    fs::remove(b.dir.path() / "GONE");
    EXPECT_FALSE(b.run("DIR "));
    EXPECT_TRUE(b.lines().empty());
    fs::current_path(b.dir.path());
}

TEST(DirCommand, WideListing) {
    // Switches are taken in either case, with or without a space after DIR, before or after a
    // pattern.
    for (const char* command_line : {"DIR /W", "DIR/w", "DIR *.*/W", "DIR /w *"}) {
        SCOPED_TRACE(command_line);
        DirBench b;
        for (const char* name : {"A.BIN", "B.BIN", "C.BIN", "D.BIN", "E.BIN", "F.BIN"})
            b.file(name, 10);
        b.file("LONG_NAME_OF_20CHARS", 3);
        b.directory("SUB");
        EXPECT_TRUE(b.run(command_line));
        // Each name takes a 16-column slot, five to a row; the 20-character name takes two slots,
        // and the bracketed directory is left out of the count, so 6 × 10 + 3 = 63 bytes.
        EXPECT_EQ(b.lines(),
                  (std::vector<std::string>{
                      heading_of("."),
                      "",
                      "A.BIN           B.BIN           C.BIN           D.BIN           E.BIN",
                      "F.BIN           LONG_NAME_OF_20CHARS            [SUB]",
                      "        7 file(s)             63 bytes",
                  }));
    }
}

TEST(DirCommand, PauseAfterEachScreenful) {
    DirBench b;
    for (int i = 0; i < 30; ++i) b.file("F" + std::to_string(100 + i) + ".BIN");
    // Without /P nothing waits.
    EXPECT_TRUE(b.run("DIR"));
    // Thirty one-byte files make 30 bytes, and the run ended without reading any key from the
    // empty script.
    EXPECT_EQ(b.lines().back(), "       30 file(s)             30 bytes");

    // With /P the first screenful (heading, blank line, 21 names) waits for a key.
    b.screen.scroll_up(0, 0, 24, 79, 0);
    b.screen.set_cursor(0, 0);
    // With no key scripted, the pause's read throws KeysExhausted out of run, leaving the heading
    // on row 0, F100 to F120 on rows 2 to 22 and the prompt on row 23.
    EXPECT_THROW(b.run("DIR /P"), platform::KeysExhausted);
    EXPECT_EQ(b.screen.text(0, 0, 14), " Directory of ");
    EXPECT_EQ(b.screen.text(22, 0, 8), "F120.BIN");
    EXPECT_EQ(b.screen.row_text(23).substr(0, 32), "Press any key to continue . . . ");

    // Any key goes on, an extended one too.
    b.screen.scroll_up(0, 0, 24, 79, 0);
    b.screen.set_cursor(0, 0);
    b.keys.press_extended(platform::scan::kDown);
    // After the key, 9 names and the count follow from row 24. That makes 35 rows on a 25-row
    // screen, so everything moves up 10: F120 goes from row 22 to 12 and the prompt from 23 to 13.
    EXPECT_TRUE(b.run("DIR /P"));
    EXPECT_EQ(b.keys.pending(), 0u);
    EXPECT_EQ(b.screen.text(12, 0, 8), "F120.BIN");
    EXPECT_EQ(b.screen.text(13, 0, 31), "Press any key to continue . . .");
    EXPECT_EQ(b.screen.text(14, 0, 8), "F121.BIN");
    EXPECT_EQ(b.screen.text(22, 0, 8), "F129.BIN");
    EXPECT_EQ(b.screen.text(23, 0, 17), "       30 file(s)");
}

TEST(DirCommand, EscapeAtThePauseEndsTheListing) {
    DirBench b;
    for (int i = 0; i < 60; ++i) b.file("F" + std::to_string(100 + i) + ".BIN");
    // Escape at the first pause stops the listing: the remaining 39 names and the count are never
    // written, and the prompt line is still ended.
    b.keys.press(platform::key::kEscape);
    EXPECT_TRUE(b.run("DIR /P"));
    EXPECT_EQ(b.keys.pending(), 0u);
    const std::vector<std::string> lines = b.lines();
    ASSERT_EQ(lines.size(), 24u);  // the first screenful, the pause, nothing more
    EXPECT_EQ(lines[22], "F120.BIN                           1  2024-01-31  14:05");
    EXPECT_EQ(lines[23], "Press any key to continue . . .");
    EXPECT_EQ(b.screen.cursor_row(), 24);
    EXPECT_EQ(b.screen.cursor_column(), 0);
}

TEST(DirCommand, NoPauseWhenTheListingFitsTheScreen) {
    DirBench b;
    // Twenty names make 23 lines, which fit on rows 0 to 22 above the prompt row; in the 30-file
    // test the pause came before the 24th line.
    for (int i = 0; i < 20; ++i) b.file("F" + std::to_string(100 + i) + ".BIN");
    EXPECT_TRUE(b.run("DIR /P"));  // 23 lines: heading, blank line, 20 names, count
    EXPECT_EQ(b.lines().size(), 23u);
}
