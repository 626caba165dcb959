/*
 * Checks the load and save dialogs: the prompts and messages in the window at column 41, the
 * buffer bytes and loaded-file entries a load leaves, the files a save writes or refuses, and how
 * each dialog ends or starts again. FileBench adds two ways to run a dialog: to its end, expecting
 * every key used and the window blank, or until it waits for a key not given, so that the window
 * can still be read. Refusals of names that are no regular file, or that are in use as a run file,
 * and a write failure half way, check that the name keeps what it held.
 */
#include "control/files/load_save.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "tests/support/bench.h"

using namespace control;
using test_support::Bench;

namespace {

using Operation = void (*)(Programmer&);

// A bench for the file dialogs. Keys are typed as text: "\r" is carriage return, "\x1b" escape.
struct FileBench : Bench {
    // Shorthand for the bench's programmer.
    Programmer& p = programmer;

    // Runs the operation to its end: every key used, the window blank again.
    void run(Operation operation) {
        operation(p);
        EXPECT_EQ(keys.pending(), 0u);
        // Rows 10 to 23, columns 40 to 79, make up the dialog's window.
        for (int r = 10; r <= 23; ++r)
            EXPECT_EQ(text(r, 40, 40), std::string(40, ' ')) << "row " << r;
    }
    // Runs the operation until it waits for a key the test did not give; the window stays.
    void run_until_keys_end(Operation operation) {
        // The bench throws when the dialog asks for a key no test gave.
        EXPECT_THROW(operation(p), platform::KeysExhausted);
    }

    std::string bytes_of(std::uint32_t first, std::size_t count) const {
        auto begin = p.buffer.begin() + first;
        return std::string(begin, begin + static_cast<std::ptrdiff_t>(count));
    }
    bool nothing_loaded() const {
        // Nothing loaded means no slot used, the ring not wrapped, no first entry name and the
        // buffer still all zero.
        return p.loaded_files.next_slot == 0 && !p.loaded_files.wrapped &&
               p.loaded_files.entries[0].file_name.empty() &&
               std::all_of(p.buffer.begin(), p.buffer.end(), [](std::uint8_t v) { return v == 0; });
    }
};

std::string counting(std::size_t size) {
    std::string s(size, '\0');
    // Values run 1 to 251 and repeat, never zero, so a zero just past a loaded range shows that
    // nothing more was stored.
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i % 251 + 1);
    return s;
}

bool running_as_root() {
    // Root passes permission checks, so the cases that rely on them are left out.
    return ::geteuid() == 0;
}

}  // namespace

TEST(Load, ShowsItsEndAndRenewsTheZoneChecksum) {
    FileBench b;
    b.dir.write("T.BIN", counting(1000));
    // Only buffer_end and checksum are read back; the checksum starts at a value the load must
    // replace.
    b.p.zone = {0, 0xF, 0, 0xF, 0x9999};
    b.keys.type("T.BIN\r0\r");
    b.run_until_keys_end(load_file);
    EXPECT_EQ(b.text(10, 40, 14), "\xDA\xC4\xC4\xC4\xC4  LOAD :\xC4");
    EXPECT_EQ(b.text(11, 41, 17), "File name: T.BIN ");
    EXPECT_EQ(b.text(12, 41, 17), "Load address :0  ");
    EXPECT_EQ(b.text(13, 41, 15), "Loading now... ");
    // 1000 bytes at 0 end at 999, shown as 3E7.
    EXPECT_EQ(b.text(14, 41, 22), "Ok !   END ADR. : 3E7 ");
    EXPECT_EQ(b.text(15, 41, 24), "Calculating checksum... ");
    EXPECT_EQ(b.text(17, 41, 26), "Press any key to continue ");
    EXPECT_EQ(b.text(18, 41, 35), "Or press <CR> to back to main menu ");
    EXPECT_EQ(b.bells(), 1);
    EXPECT_EQ(b.bytes_of(0, 1000), counting(1000));
    // The zone keeps its place; its sum is now that of the loaded bytes 1..16.
    EXPECT_EQ(b.p.zone.buffer_end, 0xFu);
    // Bytes 0..0xF hold 1..16 after the load, so the sum is 136, shown as 0088.
    EXPECT_EQ(b.p.zone.checksum, 136);
    EXPECT_EQ(b.text(8, 41, 16), " check sum: 0088");
    EXPECT_EQ(b.p.loaded_files.entries[0].file_name, "T.BIN");
    EXPECT_EQ(b.p.loaded_files.entries[0].end, 0x3E7u);
}

// A HEX or S-record file loaded with key 2 stays its text: the bytes loaded are the file's
// own, and two rows under the prompt say what they are.
TEST(Load, RecordTextIsLoadedAsBytesAndSaidSo) {
    struct Case {
        const char* name;
        std::string contents;
        std::string row20, row21;
    };
    // A record file starting with ':'; the bytes loaded stay its text.
    const std::string intel = ":0200000001FFFE\r\n:00000001FF\r\n";
    // S-records after a UTF-8 byte-order mark are still recognised; a binary file, or text whose
    // first line is no record, gets no note.
    const Case cases[] = {
        {"Intel HEX", intel, "Text of an Intel HEX file, loaded", "as bytes: convert it with hex2bin"},
        {"S-records after a byte-order mark", "\xEF\xBB\xBFS1040000FFFC\nS9030000FC\n",
         "Text of an S-record file, loaded", "as bytes: convert it with hex2bin"},
        {"binary", std::string("\x02\x00\xFF:", 4), "", ""},
        {"text that is no record", "Hello\n:00000001FF\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileBench b;
        b.dir.write("FW.HEX", c.contents);
        b.keys.type("FW.HEX\r100\r");
        b.run_until_keys_end(load_file);
        EXPECT_EQ(b.bytes_of(0x100, c.contents.size()), c.contents);
        EXPECT_EQ(b.text(17, 41, 25), "Press any key to continue");
        EXPECT_EQ(b.text(20, 41, 38), c.row20 + std::string(38 - c.row20.size(), ' '));
        EXPECT_EQ(b.text(21, 41, 38), c.row21 + std::string(38 - c.row21.size(), ' '));
    }
    // The next load clears the note.
    FileBench b;
    b.dir.write("FW.HEX", intel);
    b.dir.write("FW.BIN", "\x01\x02");
    // A space after the first load starts a second one, whose load blanks the note rows.
    b.keys.type("FW.HEX\r0\r FW.BIN\r0\r");
    b.run_until_keys_end(load_file);
    EXPECT_EQ(b.text(20, 41, 38), std::string(38, ' '));
}

TEST(Load, EndAddresses) {
    struct Case {
        std::size_t size;
        const char* address;
        std::uint32_t start;
        const char* shown;
        std::uint32_t end;
    };
    // clang-format off
    const Case cases[] = {
        {100, "FFC0", 0xFFC0, "FFFF", 0xFFFF},  // 64 of the 100 bytes fit
        {0, "100", 0x100, "FF", 0xFF},
        {0, "0", 0, "FFFF", 0xFFFFFFFF},
        {3, "12G4", 0x12, "14", 0x14},
        {2, "ffff", 0xFFFF, "FFFF", 0xFFFF},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        FileBench b;
        b.dir.write("F.BIN", counting(c.size));
        b.keys.type("F.BIN\r" + std::string(c.address) + "\r");
        b.run_until_keys_end(load_file);
        std::string shown = "Ok !   END ADR. : " + std::string(c.shown) + " ";
        EXPECT_EQ(b.text(14, 41, static_cast<int>(shown.size())), shown);
        const LoadedFileEntry& e = b.p.loaded_files.entries[0];
        EXPECT_EQ(e.start, c.start);
        EXPECT_EQ(e.end, c.end);
        // The end + 1 wraps to 0 in 32 bits for the empty file at 0, so stored is 0 for both empty
        // cases.
        std::size_t stored = c.end + 1 - c.start;
        EXPECT_EQ(b.bytes_of(c.start, stored), counting(c.size).substr(0, stored));
        if (c.end < 0xFFFF) {
            // counting never gives zero, so a zero here means the load stopped at end.
            EXPECT_EQ(b.p.buffer[c.end + 1], 0);
        }
    }
}

TEST(Load, FileThatCannotBeOpened) {
    FileBench b;
    std::filesystem::create_directory("SUB");
    b.dir.write("LOCKED.BIN", "data");
    ::chmod("LOCKED.BIN", 0);
    // A missing file, a directory, a path through a missing directory and, when not root, an
    // unreadable file all give the same message.
    std::vector<std::string> names = {"MISSING.BIN", "SUB", "NODIR/A.BIN"};
    if (!running_as_root()) names.push_back("LOCKED.BIN");  // root reads it anyway
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The bench is shared by all names, so bells are counted per case.
        int bells = b.bells();
        b.keys.type(name + "\r0\r");
        b.run_until_keys_end(load_file);
        EXPECT_EQ(b.text(14, 41, 17), "FILE NOT FOUND ! ");
        // No checksum line after a failed open.
        EXPECT_EQ(b.text(15, 41, 24), std::string(24, ' '));  // no checksum
        EXPECT_EQ(b.text(17, 41, 25), "Press any key to continue");
        EXPECT_EQ(b.bells() - bells, 3);
        EXPECT_TRUE(b.nothing_loaded());
    }
}

TEST(Load, AbandonedDialogTouchesNothing) {
    // Escape or an empty answer at the name or at the address ends the dialog at once, with
    // nothing loaded and no bell.
    for (const char* keys : {"\x1b", "\r", "A.BIN\r\x1b", "A.BIN\r\r", "A\x1b", "A.BIN\r12\x1b"}) {
        SCOPED_TRACE(testing::PrintToString(keys));
        FileBench b;
        b.dir.write("A.BIN", "abc");
        b.keys.type(keys);
        b.run(load_file);
        EXPECT_TRUE(b.nothing_loaded());
        EXPECT_EQ(b.bells(), 0);
    }
}

TEST(Load, GoesOnUntilReturnLineFeedOrEscape) {
    for (char closing : {'\r', '\n', '\x1b'}) {
        FileBench b;
        b.dir.write("A.BIN", "abc");
        b.dir.write("B.BIN", "xy");
        // After a load, a space starts the next load.
        b.keys.type("A.BIN\r100\r ");
        // An extended key is one press; run then proves no half of it is left over.
        b.keys.press_extended(platform::scan::kDown);  // one key press, not two
        b.keys.type("B.BIN\r200\r");
        // Carriage return, line feed and escape each close the dialog after a load.
        b.keys.press(closing);
        b.run(load_file);
        EXPECT_EQ(b.bytes_of(0x100, 3), "abc");
        EXPECT_EQ(b.bytes_of(0x200, 2), "xy");
        EXPECT_EQ(b.p.loaded_files.next_slot, 2);
    }
}

TEST(Save, WritesTheRange) {
    struct Case {
        const char* start;
        const char* end;
        std::uint32_t first;
        std::size_t size;
    };
    // Start and end are inclusive: 0 to FFFF writes all 0x10000 bytes.
    const Case cases[] = {
        {"10", "1F", 0x10, 16},
        {"0", "FFFF", 0, 0x10000},
        {"FFFF", "FFFF", 0xFFFF, 1},
        {"7", "7", 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        FileBench b;
        std::string all = counting(0x10000);
        std::copy(all.begin(), all.end(), b.p.buffer.begin());
        b.keys.type("OUT.BIN\r" + std::string(c.start) + "\r" + c.end + "\r");
        b.run_until_keys_end(save_file);
        EXPECT_EQ(b.text(10, 45, 9), "  SAVE :\xC4");
        EXPECT_EQ(b.text(11, 41, 19), "File name: OUT.BIN ");
        EXPECT_EQ(b.text(14, 41, 14), "Saving now... ");
        EXPECT_EQ(b.text(15, 41, 5), "Ok ! ");
        EXPECT_EQ(b.text(20, 41, 26), "Press any key to continue ");
        EXPECT_EQ(b.text(21, 41, 35), "Or press <CR> to back to main menu ");
        EXPECT_EQ(b.bells(), 1);
        EXPECT_EQ(b.dir.read("OUT.BIN"), all.substr(c.first, c.size));
    }
}

TEST(Save, EndBelowStartAsksOnlyTheEndAgain) {
    FileBench b;
    b.p.buffer.fill(0x5A);
    std::string message;
    // Keeps row 14 as it stands at the first bell, the moment the refusal is shown.
    b.screen.set_bell_listener([&] {
        if (message.empty()) message = b.text(14, 41, 32);
    });
    // End FF below start 100 is refused; only the end is asked again, and 1FF saves 0x100 bytes.
    b.keys.type("A.BIN\r100\rFF\r1FF\r\r");
    b.run(save_file);
    EXPECT_EQ(message, "End adr. less then start adr. ? ");
    EXPECT_EQ(b.bells(), 4);  // three for the refusal, one for the save
    EXPECT_EQ(b.dir.read("A.BIN"), std::string(0x100, 0x5A));
}

TEST(Save, ExistingFileIsReplacedOnlyAfterYes) {
    FileBench b;
    b.p.buffer.fill(0x11);
    b.dir.write("OLD.BIN", "keep me");
    b.keys.type("OLD.BIN\r0\r3\r");
    // At the override question only y or n count; other keys and F1 are passed over.
    b.keys.type("qx\r");  // ignored at the question
    b.keys.press_extended(platform::scan::kF1);
    b.keys.type("n");
    b.run_until_keys_end(save_file);
    // N goes back to the file name, with the file untouched.
    EXPECT_EQ(b.dir.read("OLD.BIN"), "keep me");
    EXPECT_EQ(b.text(11, 41, 12), "File name:  ");
    EXPECT_EQ(b.text(14, 41, 30), std::string(30, ' '));

    // The same answers with y replace the file with bytes 0..3.
    b.keys.type("OLD.BIN\r0\r3\ry");
    b.run_until_keys_end(save_file);
    EXPECT_EQ(b.text(14, 41, 30), "FILE EXISTED! OVERRIDE(Y/N)?Y ");
    EXPECT_EQ(b.dir.read("OLD.BIN"), std::string(4, 0x11));
}

TEST(Save, FileThatCannotBeCreated) {
    FileBench b;
    b.p.buffer.fill(0x22);
    std::filesystem::create_directory("SUB");
    std::filesystem::create_directory("RO");
    ::chmod("RO", 0555);
    // A path through a missing directory, a directory name and, when not root, a read-only
    // directory.
    std::vector<std::string> names = {"NODIR/A.BIN", "SUB"};
    if (!running_as_root()) names.push_back("RO/A.BIN");  // root writes there anyway
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        int bells = b.bells();
        b.keys.type(name + "\r0\rF\r");
        b.run_until_keys_end(save_file);
        EXPECT_EQ(b.text(15, 41, 22), "CAN NOT CREATE FILE ! ");
        EXPECT_EQ(b.bells() - bells, 3);
        EXPECT_EQ(b.text(20, 41, 25), "Press any key to continue");
    }
    // A refused create leaves no file in the directories and no new directory, and the buffer
    // keeps its fill.
    EXPECT_TRUE(std::filesystem::is_directory("SUB"));
    EXPECT_TRUE(std::filesystem::is_empty("SUB"));
    EXPECT_FALSE(std::filesystem::exists("NODIR"));
    EXPECT_TRUE(std::filesystem::is_empty("RO"));
    EXPECT_TRUE(std::all_of(b.p.buffer.begin(), b.p.buffer.end(),
                            [](std::uint8_t v) { return v == 0x22; }));
}

TEST(Save, DiskWriteError) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    FileBench b;
    // /dev/full exists, so the override question is asked and answered y; its writes then fail for
    // lack of space.
    b.keys.type("/dev/full\r0\r3FF\ry");
    b.run_until_keys_end(save_file);
    EXPECT_EQ(b.text(15, 41, 19), "Disk write error ! ");
    EXPECT_EQ(b.bells(), 3);
}

TEST(Save, AbandonedDialogWritesNothing) {
    // Escape or an empty answer at any of the three prompts leaves no file.
    for (const char* keys : {"\x1b", "\r", "A.BIN\r\x1b", "A.BIN\r\r", "A.BIN\r0\r\x1b",
                             "A.BIN\r0\r\r", "A.BIN\r10\rF\x1b"}) {
        SCOPED_TRACE(testing::PrintToString(keys));
        FileBench b;
        b.keys.type(keys);
        b.run(save_file);
        EXPECT_FALSE(b.dir.exists("A.BIN"));
    }
}

TEST(Save, EscapeAfterASaveStartsAnother) {
    FileBench b;
    b.p.buffer[0] = 'a';
    b.p.buffer[1] = 'b';
    // After a save, escape starts another save, while line feed closes the dialog.
    b.keys.type("A.BIN\r0\r0\r\x1b");
    b.keys.type("B.BIN\r1\r1\r\n");
    b.run(save_file);
    EXPECT_EQ(b.dir.read("A.BIN"), "a");
    EXPECT_EQ(b.dir.read("B.BIN"), "b");
}

// Names that are there but are no file: nothing hangs on them. A FIFO or a socket is named
// for what it is; a device that can be read (/dev/zero) loads as a file would.
TEST(Files, WhatIsNotAFileIsNamedInsteadOfHangingTheDialog) {
    FileBench b;
    // A FIFO is refused before any read is tried.
    ASSERT_EQ(::mkfifo("PIPE.BIN", 0644), 0);
    b.p.buffer.fill(0x33);
    b.keys.type("PIPE.BIN\r0\r");
    b.run_until_keys_end(load_file);
    EXPECT_EQ(b.text(14, 41, 27), "IT IS A FIFO, NOT A FILE ! ");
    EXPECT_EQ(b.bells(), 3);
    EXPECT_EQ(b.p.loaded_files.next_slot, 0);

    // A save is refused before the override question, and the name stays what it was.
    FileBench save;  // a working directory of its own
    ASSERT_EQ(::mkfifo("PIPE.BIN", 0644), 0);
    save.keys.type("PIPE.BIN\r0\rF\r");
    save.run_until_keys_end(save_file);
    // Row 14 shows no override question after "Saving now...".
    EXPECT_EQ(save.text(14, 41, 28), "Saving now...               ");
    EXPECT_EQ(save.text(15, 41, 27), "IT IS A FIFO, NOT A FILE ! ");
    EXPECT_EQ(save.bells(), 3);
    EXPECT_TRUE(std::filesystem::is_fifo("PIPE.BIN"));

    if (!std::filesystem::exists("/dev/zero")) return;
    FileBench zero;
    zero.p.buffer.fill(0x44);
    // /dev/zero never ends, but the load stops at FFFF: 0x100 zero bytes from FF00, with FEFF
    // untouched.
    zero.keys.type("/dev/zero\rFF00\r");
    zero.run_until_keys_end(load_file);
    EXPECT_EQ(zero.text(14, 41, 23), "Ok !   END ADR. : FFFF ");
    EXPECT_EQ(zero.bytes_of(0xFF00, 0x100), std::string(0x100, '\0'));
    EXPECT_EQ(zero.p.buffer[0xFEFF], 0x44);
}

// A save that cannot be made whole leaves the name as it was, and nothing beside it: a block
// device, a file of the run (the signal trace here), a file-size limit reached half way.
TEST(Save, ANameThatCannotTakeTheSaveWholeKeepsWhatItHeld) {
    FileBench b;
    b.p.buffer.fill(0x55);
    b.dir.write("RUN.VCD", "the trace");
    b.dir.write("OLD.BIN", "old");
    platform::RunFiles run_files;
    run_files.add_file("the signal trace", "RUN.VCD");
    b.p.platform.run_files = &run_files;
    // Making a block device node can fail without privileges; the BLOCK case is then left out.
    const bool block = ::mknod("BLOCK", S_IFBLK | 0600, makedev(7, 0)) == 0;
    struct {
        const char* name;
        const char* shown;
    } cases[] = {{"BLOCK", "IT IS A BLOCK DEVICE, NOT A FILE !"},
                 {"RUN.VCD", "IN USE AS THE SIGNAL TRACE !"},
                 {"./RUN.VCD", "IN USE AS THE SIGNAL TRACE !"}};
    for (const auto& c : cases) {
        if (std::string(c.name) == "BLOCK" && !block) continue;  // no device node can be made
        SCOPED_TRACE(c.name);
        const int bells = b.bells();
        b.keys.type(std::string(c.name) + "\r0\rF\r");  // refused before the override question
        b.run_until_keys_end(save_file);
        // The expected message is padded with spaces and cut to 34 characters.
        EXPECT_EQ(b.text(15, 41, 34), (c.shown + std::string(34, ' ')).substr(0, 34));
        EXPECT_EQ(b.bells() - bells, 3);
    }
    // The refusals left the trace file as it was.
    EXPECT_EQ(b.dir.read("RUN.VCD"), "the trace");

    // Half way through, the size limit: the write fails (SIGXFSZ ignored), the old file stays.
    const pid_t child = fork();
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // 0x10000 bytes cannot fit under the 4096-byte limit, so the write fails part way through.
        b.keys.type("OLD.BIN\r0\rFFFF\ry");
        try {
            save_file(b.p);
        } catch (const platform::KeysExhausted&) {
        }
        _exit(b.text(15, 41, 18) == "Disk write error !" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "no \"Disk write error !\"";
    // The failed save leaves OLD.BIN holding what it did, and no other file appears beside it.
    EXPECT_EQ(b.dir.read("OLD.BIN"), "old");
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.insert(entry.path().filename());
    std::set<std::string> expected{"OLD.BIN", "RUN.VCD"};
    if (block) expected.insert("BLOCK");
    EXPECT_EQ(names, expected);
}
