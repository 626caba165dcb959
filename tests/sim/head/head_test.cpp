// The head directory: created on first use, kept between runs, locked against a second program,
// refused with its reason when it cannot be read, and whole after a program is killed mid-save.

#include "sim/head/head.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sim/head/headed_card.h"
#include "tests/sim/chips/pin_driver.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using sim::Head;

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, because
// the stream then yields no characters.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates and rewrites the file in binary mode. Tests use it to plant exact bytes, such as a
// chip image cut to half its size or one whose first byte is 0x7F.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Opens a head for reading and writing. A failure is only a non-fatal expectation carrying the
// error text, and null is still returned, so callers ASSERT on the result before using it.
std::unique_ptr<Head> open_head(const fs::path& dir, int sockets = 4) {
    std::string error;
    auto head = Head::open(dir, sockets, error);
    EXPECT_TRUE(head) << error;
    return head;
}

// Dereferences the lookup without checking it and drops the error text, so only model names the
// tests know exist may be passed.
const sim::ChipModel& model(const char* name) {
    std::string error;
    return *sim::find_chip_model(name, error);
}

// Sorted plain names, so a whole directory (lock, stray .tmp files and all) can be compared as one
// vector.
std::vector<std::string> file_names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(dir)) names.push_back(item.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets a fresh temporary directory. `dir` names a head inside it that does not exist
// yet, so the first open_head creates it.
class HeadTest : public ::testing::Test {
  protected:
    test_support::TempDir temp;
    fs::path dir = temp.path() / "eprom4.head";
};

}  // namespace

TEST_F(HeadTest, FirstUseCreatesBlankDefaultChips) {
    // Runs the largest and the smallest socket count, each in its own directory, so the two heads
    // never share files.
    for (int sockets : {4, 1}) {
        const fs::path where = temp.path() / ("head" + std::to_string(sockets));
        auto head = open_head(where, sockets);
        ASSERT_TRUE(head);
        ASSERT_EQ(head->socket_count(), sockets);
        for (int s = 0; s < sockets; ++s) {
            ASSERT_NE(head->chip(s), nullptr);
            EXPECT_EQ(head->chip(s)->model().name, "2764A");
            EXPECT_TRUE(head->chip(s)->blank());
        }
        // A freshly created head counts as unchanged, because its defaults are already on disk and
        // a save would have nothing to write.
        EXPECT_FALSE(head->changed());
        // Sorted as file_names returns them: head.txt, lock, then one generation-1 contents file
        // per socket. With four sockets that is socket1-1.bin to socket4-1.bin.
        std::vector<std::string> expected = {"head.txt", "lock"};
        for (int s = 1; s <= sockets; ++s)
            expected.push_back("socket" + std::to_string(s) + "-1.bin");
        EXPECT_EQ(file_names(where), expected);
        // 0x2000 bytes is 8 KB, the size of the default 2764A.
        EXPECT_EQ(fs::file_size(where / "socket1-1.bin"), 0x2000u);
        const std::string text = read_text(where / "head.txt");
        // The socket's description is matched as one block. The checksum E000 is the value
        // recorded for a blank 2764A; the unreadable-head test shows a single changed byte
        // breaking it.
        EXPECT_NE(text.find("socket 1\nmodel 2764A  # 27/27C x64A, 8 KB, Vpp 12.5V\n"
                            "contents socket1-1.bin\nchecksum E000  # blank\n"),
                  std::string::npos)
            << text;
    }
}

TEST_F(HeadTest, KeepsModelsFaultsContentsAndEmptySocketsBetweenRuns) {
    // The pattern `a * 7` cut to a byte gives every address a known value. For example, 0x10 holds
    // 0x70, and 0xFFFF holds 0xF9 (0xFFFF * 7 = 0x6FFF9).
    std::vector<std::uint8_t> image(0x10000);
    for (std::size_t a = 0; a < image.size(); ++a) image[a] = static_cast<std::uint8_t>(a * 7);
    {
        auto head = open_head(dir);
        // Loading two bytes into an 8 KB chip sets only addresses 0 and 1. Address 2 stays erased
        // at 0xFF, as checked after the reopen.
        head->chip(0)->load(std::vector<std::uint8_t>{0x12, 0x34});
        // The 27512's faults must come back field for field. The test expects the address and bit
        // pairs in the second field to read as set over whatever is loaded.
        head->insert(
            1, std::make_unique<sim::Chip>(
                   model("27512"),
                   sim::ChipFaults{3, {{0x10, 0x81}, {0xFFFF, 0x02}}, false, {{0x20, 0x0C}}}));
        head->chip(1)->load(image);
        // Socket 3 is left empty and must come back as null.
        head->remove(2);
        // Socket 4's faults must make the chip report itself damaged after the reopen.
        head->insert(
            3, std::make_unique<sim::Chip>(model("NMC27C64-12.5"), sim::ChipFaults{1, {}, true}));
        EXPECT_TRUE(head->changed());
        std::string error;
        // The save happens inside the block, so dropping the head releases its lock and the next
        // open_head in this same process can succeed.
        ASSERT_TRUE(head->save(error)) << error;
    }
    auto head = open_head(dir);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->chip(0)->contents()[1], 0x34);
    EXPECT_EQ(head->chip(0)->contents()[2], 0xFF);
    const sim::Chip& big = *head->chip(1);
    EXPECT_EQ(big.model().name, "27512");
    EXPECT_EQ(big.faults(),
              (sim::ChipFaults{3, {{0x10, 0x81}, {0xFFFF, 0x02}}, false, {{0x20, 0x0C}}}));
    // Applies the stuck bits the way the reopened chip is expected to show them: 0x70 | 0x81 =
    // 0xF1 at 0x10, and 0xF9 | 0x02 = 0xFB at 0xFFFF.
    image[0x10] |= 0x81;
    image[0xFFFF] |= 0x02;
    EXPECT_TRUE(std::equal(image.begin(), image.end(), big.contents().begin()));
    EXPECT_EQ(head->chip(2), nullptr);
    EXPECT_EQ(head->chip(3)->model().name, "NMC27C64-12.5");
    EXPECT_TRUE(head->chip(3)->damaged());
    // A head just read from disk counts as unchanged.
    EXPECT_FALSE(head->changed());

    // Nothing changed: nothing is written.
    const std::string before = read_text(dir / "head.txt");
    // Snapshot taken so the next save can be shown to rewrite nothing and add or remove no file.
    const auto names = file_names(dir);
    std::string error;
    ASSERT_TRUE(head->save(error)) << error;
    EXPECT_EQ(read_text(dir / "head.txt"), before);
    EXPECT_EQ(file_names(dir), names);
    // A changed chip gets a new contents file; the others keep theirs and stale files go.
    head->chip(0)->erase();
    ASSERT_TRUE(head->save(error)) << error;
    // The first save was generation 2, so erasing chip 0 gives socket1-3.bin. Sockets 2 and 4 keep
    // their generation-2 files, the empty socket 3 has none, and every generation-1 file is gone.
    EXPECT_EQ(file_names(dir), (std::vector<std::string>{"head.txt", "lock", "socket1-3.bin",
                                                         "socket2-2.bin", "socket4-2.bin"}));
}

// The lock refuses a second open even from the same process. The message names the holder's
// process id, which here is this test's own.
TEST_F(HeadTest, ASecondProgramIsRefusedWhileOneHoldsTheHead) {
    auto first = open_head(dir);
    std::string error;
    EXPECT_EQ(Head::open(dir, 4, error), nullptr);
    EXPECT_EQ(error, "the simulated head " + dir.string() +
                         " is in use by another program (process " + std::to_string(getpid()) +
                         ")");
    // Dropping the holder releases the lock, so the next open succeeds.
    first.reset();
    EXPECT_TRUE(Head::open(dir, 4, error)) << error;
}

TEST_F(HeadTest, AnUnreadableHeadIsRefusedWithTheReasonAndLeftAsItWas) {
    // The returned head is discarded at once, which creates the directory and releases the lock
    // before the cases run.
    open_head(dir);
    const std::string good = read_text(dir / "head.txt");
    // `good` and `blank` are the restore point. After each case, head.txt and socket2-1.bin are
    // written back so the spoils do not pile up.
    const std::string blank(0x2000, '\xFF');
    struct Case {
        const char* reason;
        std::function<void()> spoil;
    };
    // Replaces the first occurrence of `from` in the good text. Each `from` must occur there,
    // since a find that returns npos makes replace throw.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        write_text(dir / "head.txt", text);
    };
    const Case cases[] = {
        {"head.txt line 7: unknown chip model '2765' (eprom-sim models lists them)",
         [&] { replace("model 2764A", "model 2765"); }},
        {"head.txt line 3: a head has 1 to 4 sockets", [&] { replace("sockets 4", "sockets 5"); }},
        {"head.txt line 8: cannot make sense of 'contents' with 2 value(s)",
         [&] { replace("contents socket1-1.bin", "contents a b"); }},
        {"head.txt: socket 3: not described", [&] { replace("socket 3\n", "# socket 3\n"); }},
        {"head.txt: socket 2: cannot read socket2-1.bin: No such file or directory",
         [&] { fs::remove(dir / "socket2-1.bin"); }},
        {"head.txt: socket 2: socket2-1.bin holds 4096 bytes where a 2764A holds 8192",
         [&] { write_text(dir / "socket2-1.bin", blank.substr(0, 0x1000)); }},
        {"head.txt: socket 2: socket2-1.bin does not match its checksum E000",
         [&] { write_text(dir / "socket2-1.bin", "\x7F" + blank.substr(1)); }},
    };
    // Each case spoils one thing, records the directory, then expects the open to fail with the
    // exact reason and leave head.txt and the file list as they were.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        c.spoil();
        const std::string text = read_text(dir / "head.txt");
        const auto names = file_names(dir);
        std::string error;
        // Refused without adding or removing files; the lock already existed from the first open.
        EXPECT_EQ(Head::open(dir, 4, error), nullptr);
        EXPECT_EQ(error, "the simulated head " + dir.string() + " cannot be read: " + c.reason);
        EXPECT_EQ(read_text(dir / "head.txt"), text);
        EXPECT_EQ(file_names(dir), names);
        write_text(dir / "head.txt", good);
        write_text(dir / "socket2-1.bin", blank);
    }
    // After the last restore the head opens again, so the cases left nothing behind.
    EXPECT_TRUE(open_head(dir));
}

// A save that fails half way (here the file-size limit, in a child) leaves no file of the new
// generation, and a creation that fails leaves the directory as it was found: no lock, no chip
// file.
TEST_F(HeadTest, AFailedSaveOrCreationLeavesNothingHalfWritten) {
    {
        auto head = open_head(dir);
        // The 27512 makes socket 2's file 64 KB, above the child's size limit, while the 8 KB
        // files stay below it.
        head->insert(1, std::make_unique<sim::Chip>(model("27512")));
        std::string error;
        ASSERT_TRUE(head->save(error)) << error;
    }
    const std::vector<std::string> before = file_names(dir);
    fs::create_directory(temp.path() / "empty.head");
    // The file-size limit is set in a forked child so it never binds the test process. The child's
    // exit status names the step that went wrong (1 to 4), and 0 means every step failed as
    // expected.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which would kill the child. With the signal
        // ignored the write fails instead, so save can report the failure.
        signal(SIGXFSZ, SIG_IGN);
        // 0x9000 is 36864 bytes: above 0x2000 (8192) and below 0x10000 (65536).
        rlimit limit{0x9000, 0x9000};  // more than a 2764A's file, less than a 27512's
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        auto head = Head::open(dir, 4, error);
        if (!head) _exit(1);
        // Erasing and then loading zeros changes every chip, so the save must write a
        // new-generation file for every socket and reaches socket 2's large file after socket 1's
        // small one.
        for (int s = 0; s < 4; ++s) head->chip(s)->erase();
        const std::vector<std::uint8_t> zeros(head->chip(0)->model().size, 0);
        for (int s = 0; s < 4; ++s) head->chip(s)->load(zeros);
        // The save must fail. Exit code 2 marks a save that succeeded despite the limit.
        if (head->save(error)) _exit(2);  // socket 1 written, socket 2 not
        head.reset();
        // At 0x1000 bytes not even one 8 KB chip file fits, so creating a head must fail both in a
        // new directory and in an empty one.
        limit = {0x1000, 0x1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (Head::open("new.head", 4, error)) _exit(3);
        if (Head::open("empty.head", 4, error)) _exit(4);
        _exit(0);
    }
    // The parent checks the child's status first, then that the directory lists exactly what it
    // did before the failed save, and that neither failed creation left anything behind.
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(file_names(dir), before);
    EXPECT_FALSE(fs::exists(temp.path() / "new.head"));
    EXPECT_TRUE(fs::is_empty(temp.path() / "empty.head"));
}

TEST_F(HeadTest, KilledMidSaveTheHeadStaysWhole) {
    {
        auto head = open_head(dir);
        // Four 27512s make each save write 4 × 64 KB, widening the window in which a kill lands
        // mid-save.
        for (int s = 0; s < 4; ++s) head->insert(s, std::make_unique<sim::Chip>(model("27512")));
        std::string error;
        ASSERT_TRUE(head->save(error)) << error;
    }
    // A fixed seed keeps the kill delays the same on every run.
    std::mt19937 random(12345);
    int killed_mid_save = 0;
    for (int round = 0; round < 20; ++round) {
        int ready[2];
        // The pipe lets the parent wait until the child holds the head, so each delay is measured
        // from the start of the save loop rather than from the fork.
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves without end, every socket filled with the same new byte each time.
            std::string error;
            auto head = Head::open(dir, 4, error);
            if (!head) _exit(1);
            // Starting one past the byte already stored guarantees that the very first save
            // changes every chip.
            auto fill = static_cast<std::uint8_t>(head->chip(0)->contents()[0] + 1);
            if (write(ready[1], "x", 1) != 1) _exit(1);
            for (;; ++fill) {
                const std::vector<std::uint8_t> bytes(0x10000, fill);
                // Every socket gets the same byte each round, so any state a completed save leaves
                // has all four sockets equal.
                for (int s = 0; s < 4; ++s) head->chip(s)->load(bytes);
                // The result is ignored; only SIGKILL ends this loop.
                head->save(error);
            }
        }
        close(ready[1]);
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        // A delay of 0 to 20 ms spreads the kills over different points of a save.
        usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
        // SIGKILL allows no cleanup, so the reopen below must succeed even though the killed
        // process held the lock and may have left files half written.
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        // Files the committed head.txt does not name show that the kill came mid-save.
        const std::string text = read_text(dir / "head.txt");
        // A .bin file head.txt does not name, or any .tmp file, shows the kill came mid-save. Each
        // round counts at most once.
        for (const std::string& name : file_names(dir)) {
            if ((name.ends_with(".bin") && text.find(name) == std::string::npos) ||
                name.ends_with(".tmp")) {
                ++killed_mid_save;
                break;
            }
        }
        auto head = open_head(dir);
        ASSERT_TRUE(head) << "round " << round;
        // Whichever generation was committed, all four sockets must hold one byte, taken here from
        // socket 1's first address.
        const std::uint8_t fill = head->chip(0)->contents()[0];
        for (int s = 0; s < 4; ++s) {
            const auto bytes = head->chip(s)->contents();
            EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [&](auto b) { return b == fill; }))
                << "round " << round << " socket " << s + 1;
        }
    }
    // At least one of the 20 rounds must have hit mid-save, or the loop says nothing about
    // interrupted saves.
    EXPECT_GT(killed_mid_save, 0);
}

TEST_F(HeadTest, TheProgramsCardSavesWhenVccGoesOffAfterAChipChanged) {
    using namespace chip_test;
    platform::VirtualBiosClock clock;
    std::uint64_t stress = 0;
    // One programming cycle: raised Vcc, address, data on the bus, CE low, Vpp on, then PGM low
    // for 100000 ns (100 us). PGM, Vpp and the bus are then released, while Vcc is left raised.
    auto program_byte = [](PinDriver& pins, std::uint32_t address, std::uint8_t data) {
        pins.vcc(Vcc::Raised);
        pins.seek(address);
        pins.data(data);
        pins.line(Line::Ce, true);
        pins.vpp(true);
        pins.line(Line::Pgm, true);
        pins.hold(100000);
        pins.line(Line::Pgm, false);
        pins.vpp(false);
        pins.release_bus();
    };
    {
        // The card wraps the opened head, and the driver reaches it through the card's ports at
        // kBase.
        sim::HeadedCard card(clock, kBase, open_head(dir));
        PinDriver pins(clock, card);
        // The socket routing for 8 KB devices, matching the default 2764A chips.
        pins.wiring(wiring_for(0x2000));
        program_byte(pins, 3, 0x42);
        // Vcc going off after a chip changed is where the card saves. The second byte is
        // programmed after it and Vcc stays on, so that byte must not reach disk.
        pins.vcc(Vcc::Off);  // the end of a device operation
        program_byte(pins, 4, 0x43);
        EXPECT_TRUE(card.head().changed());
        // An empty save error means the save at Vcc off succeeded.
        EXPECT_EQ(card.save_error(), "");
    }  // gone with Vcc on: the second byte was never saved
    {
        sim::HeadedCard card(clock, kBase, open_head(dir));
        // Every socket got the saved first byte; the unsaved second one left address 4 erased at
        // 0xFF.
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(card.head().chip(s)->contents()[3], 0x42);
            EXPECT_EQ(card.head().chip(s)->contents()[4], 0xFF);
        }
        PinDriver pins(clock, card);
        pins.wiring(wiring_for(0x2000));
        program_byte(pins, 4, 0x43);
        // An explicit save stands for the one made when the program quits.
        EXPECT_TRUE(card.save());  // at quit
        // Vpp on the plain OE (pin 22) of the sockets not selected: the card's own stress.
        stress = card.head().chip(3)->stress_count();
        EXPECT_GT(card.card().stress_count(3), 0u);
        EXPECT_GT(stress, card.card().stress_count(3)) << "the first run's count, saved";
    }
    auto head = open_head(dir);
    EXPECT_EQ(head->chip(3)->contents()[4], 0x43);
    EXPECT_GT(stress, 0u);
    // The count read back must equal the one the second run saved.
    EXPECT_EQ(head->chip(3)->stress_count(), stress) << "kept with the chip between runs";
}

// A head is made only in a new or empty directory; what is not a head, or a head's data
// without its head.txt, is refused and left exactly as it was, and nothing is opened through a
// planted link or hangs on a FIFO.
TEST_F(HeadTest, WhatIsNotAHeadIsRefusedAndLeftAlone) {
    // The target of every planted link; it must still hold its text at the end.
    const fs::path outside = temp.path() / "passwd";
    write_text(outside, "root:x:0:0\n");
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string error;  // after "the simulated head DIR "
    };
    const Case cases[] = {
        {"chip files without head.txt",
         [](const fs::path& d) { write_text(d / "socket1-3.bin", std::string(0x2000, '\x12')); },
         "cannot be read: head.txt is missing, yet the directory holds chip files (socket1-3.bin)"},
        {"somebody's directory", [](const fs::path& d) { write_text(d / "notes.txt", "mine"); },
         "cannot be created: the directory is not empty and holds no head.txt (give a new or "
         "empty directory)"},
        {"head.txt a link", [&](const fs::path& d) { fs::create_symlink(outside, d / "head.txt"); },
         "cannot be read: head.txt: it is a symbolic link"},
        {"head.txt a FIFO", [](const fs::path& d) { ::mkfifo((d / "head.txt").c_str(), 0644); },
         "cannot be read: head.txt: it is a FIFO, not a file"},
        {"the lock a link",
         [&](const fs::path& d) {
             {
                 std::string e;
                 // Opening and dropping a one-socket head makes a valid head, so that only the
                 // lock or the chip file is then swapped for a link or a FIFO.
                 auto head = Head::open(d, 1, e);
             }
             fs::remove(d / "lock");
             fs::create_symlink(outside, d / "lock");
         },
         "cannot be locked: LOCK: it is a symbolic link"},
        {"a chip file a FIFO",
         [](const fs::path& d) {
             {
                 std::string e;
                 // Same one-socket head as above; its only chip file is replaced by a FIFO.
                 auto head = Head::open(d, 1, e);
             }
             fs::remove(d / "socket1-1.bin");
             ::mkfifo((d / "socket1-1.bin").c_str(), 0644);
         },
         "cannot be read: head.txt: socket 1: cannot read socket1-1.bin: it is a FIFO, not a "
         "file"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path where = temp.path() / ("case" + std::to_string(++n));
        fs::create_directory(where);
        c.make(where);
        // Every file as it is (a lock file of the head's own aside, as made for a broken head).
        auto snapshot = [&] {
            std::map<std::string, std::string> files;
            for (const auto& item : fs::directory_iterator(where)) {
                const std::string name = item.path().filename();
                const bool link = fs::is_symlink(item.symlink_status());
                if (name == "lock" && !link) continue;
                // FIFOs and links are recorded by kind instead of read, since reading a FIFO would
                // block and reading a link would reach the outside file.
                files[name] = item.is_fifo() ? "fifo" : link ? "link" : read_text(item.path());
            }
            return files;
        };
        const auto before = snapshot();
        std::string error;
        EXPECT_EQ(Head::open(where, 4, error), nullptr);
        std::string expected = c.error;
        // Only the lock message names a full path, so the LOCK placeholder is swapped for this
        // case's lock path.
        if (auto at = expected.find("LOCK"); at != std::string::npos)
            expected.replace(at, 4, (where / "lock").string());
        EXPECT_EQ(error, "the simulated head " + where.string() + " " + expected);
        EXPECT_EQ(snapshot(), before);
    }
    // No case opened or wrote through a link to the outside file.
    EXPECT_EQ(read_text(outside), "root:x:0:0\n");
    // An empty directory (or one holding only a lock) becomes a head.
    fs::create_directory(temp.path() / "empty");
    // An empty directory is still accepted once the refusals above have run.
    EXPECT_TRUE(open_head(temp.path() / "empty"));
}

TEST_F(HeadTest, ASaveReplacesWhatIsPlantedUnderItsNamesInsteadOfWritingThrough) {
    const fs::path outside = temp.path() / "passwd";
    write_text(outside, "root:x:0:0\n");
    auto head = open_head(dir);
    // The names the next save writes: generation 2's chip files and the temporary head.txt.
    fs::create_symlink(outside, dir / "socket1-2.bin");
    fs::create_symlink(outside, dir / "head.txt.tmp");
    head->chip(0)->load(std::vector<std::uint8_t>{0x55});
    std::string error;
    ASSERT_TRUE(head->save(error)) << error;
    EXPECT_EQ(read_text(outside), "root:x:0:0\n");
    // The contents file is now a plain file and the outside file is untouched.
    EXPECT_FALSE(fs::is_symlink(dir / "socket1-2.bin"));
    head.reset();
    // The saved byte comes back through the new file after reopening.
    EXPECT_EQ(open_head(dir)->chip(0)->contents()[0], 0x55);
}

TEST_F(HeadTest, AReadOnlyLookNeedsNoWritableLock) {
    // Creates the head and releases its lock at once.
    open_head(dir);
    auto holder = open_head(dir);  // a program holds the head: a look is refused
    std::string error;
    // A read-only look is refused while another program holds the head.
    EXPECT_EQ(Head::open(dir, 4, error, Head::Access::ReadOnly), nullptr);
    EXPECT_NE(error.find("is in use by another program"), std::string::npos) << error;
    holder.reset();
    auto look = Head::open(dir, 4, error, Head::Access::ReadOnly);
    ASSERT_TRUE(look) << error;
    // The erase changes the chip only in memory, because save on a read-only head must fail with
    // its reason.
    look->chip(0)->erase();
    EXPECT_FALSE(look->save(error));  // a look never writes
    EXPECT_NE(error.find("opened for reading only"), std::string::npos) << error;
}

// A pass cut short (a save while the pass is open: the way out) is recorded in the chips of its
// sockets and in every chip it changed; the next completed programming pass over a chip, or a
// new chip, clears it; the record survives in head.txt.
TEST_F(HeadTest, APassCutShortIsRecordedUntilAPassOverTheChipCompletes) {
    using namespace chip_test;
    platform::VirtualBiosClock clock;
    // Bit 0 stands for socket 1, so 0b0011 covers sockets 1 and 2. The middle field separates
    // programming passes (true) from reading ones (false).
    const platform::DevicePass program{"program", true, 0b0011};  // sockets 1 and 2
    {
        sim::HeadedCard card(clock, kBase, open_head(dir));
        PinDriver pins(clock, card);
        pins.wiring(wiring_for(0x2000));
        card.pass_begins(program);
        pins.vcc(Vcc::Raised);
        pins.seek(0x1A3);
        pins.data(0x00);
        pins.line(Line::Ce, true);
        pins.vpp(true);
        pins.line(Line::Pgm, true);
        pins.hold(100000);
        pins.line(Line::Pgm, false);
        pins.vpp(false);
        pins.release_bus();
        // Unlike the programming test, Vcc off inside an open pass does not save.
        pins.vcc(Vcc::Off);  // within the pass: no save yet
        EXPECT_TRUE(card.head().changed());
        // A save while the pass is open records the pass as interrupted.
        EXPECT_TRUE(card.save());  // the way out
        // Every chip got the pulse (all four sockets share it): all four are recorded.
        for (int s = 0; s < 4; ++s) {
            ASSERT_TRUE(card.head().interrupted(s)) << s;
            // The record holds the pass name, its socket mask, the address reached (0x1A3) and
            // whether it has been told yet.
            EXPECT_EQ(*card.head().interrupted(s),
                      (sim::InterruptedPass{"program", 0b0011, 0x1A3, false}));
        }
    }
    // In head.txt the mask is written as the socket range 1-2 and the address as four hex digits,
    // 01A3.
    EXPECT_NE(read_text(dir / "head.txt").find("interrupted program 1-2 01A3  #"),
              std::string::npos);
    {
        sim::HeadedCard card(clock, kBase, open_head(dir));
        EXPECT_EQ(card.head().chip(0)->contents()[0x1A3], 0x00);
        const auto told = card.tell_interrupted_passes();
        ASSERT_EQ(told.size(), 4u);
        // One line per recorded chip, and each is told only once.
        EXPECT_EQ(told[0], "socket 1: program pass on sockets 1-2 interrupted at 01A3");
        EXPECT_TRUE(card.tell_interrupted_passes().empty()) << "told once";
        // A reading pass clears nothing; a programming pass over sockets 1-2 clears theirs.
        card.pass_begins({"read", false, 0b1111});
        EXPECT_TRUE(card.pass_ends());
        EXPECT_TRUE(card.head().interrupted(0));
        // A completed programming pass clears sockets 1 and 2 only; socket 3 keeps its record.
        card.pass_begins(program);
        EXPECT_TRUE(card.pass_ends());
        EXPECT_FALSE(card.head().interrupted(0));
        EXPECT_FALSE(card.head().interrupted(1));
        EXPECT_TRUE(card.head().interrupted(2));
    }
    auto head = open_head(dir);
    // The cleared records stay cleared after reopening, and the told flag survives in head.txt.
    EXPECT_FALSE(head->interrupted(1));
    ASSERT_TRUE(head->interrupted(3));
    EXPECT_TRUE(head->interrupted(3)->told);
    // A new chip in the socket clears that socket's record.
    head->insert(3, std::make_unique<sim::Chip>(model("2764A")));
    EXPECT_FALSE(head->interrupted(3));
}
