// eprom-sim as the operator runs it, and the programs' side of the head: the built binaries in a
// fresh working directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "sim/head/head.h"
#include "tests/support/temp_dir.h"

// The test's own environment, copied into each spawned program's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Result {
    // The program's exit code, or -1 when it could not be spawned or did not exit normally.
    int status = -1;
    std::string out;
    std::string err;
};

fs::path bin_dir() {
    // EPROM_BIN_DIR wins; otherwise the directory holding the running test binary, read through
    // the Linux /proc link.
    if (const char* dir = std::getenv("EPROM_BIN_DIR")) return dir;
    return fs::read_symlink("/proc/self/exe").parent_path();  // tests are built beside them
}

class ToolTest : public ::testing::Test {
  protected:
    // Runs a built program in the working directory, standard input from /dev/null, with
    // EPROM_HEAD unset unless `head_env` names one.
    Result run(const std::string& program, const std::vector<std::string>& args,
               const std::string& head_env = "") {
        const fs::path binary = bin_dir() / program;
        // EXPECT rather than ASSERT: a missing binary is recorded, the spawn then fails and status
        // stays -1.
        EXPECT_TRUE(fs::exists(binary)) << binary << " is not built";
        std::vector<std::string> words = {binary.string()};
        words.insert(words.end(), args.begin(), args.end());
        // Any inherited EPROM_HEAD is dropped so the caller's setting never reaches the program;
        // only head_env puts one back.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (!std::string(*e).starts_with("EPROM_HEAD=")) env.push_back(*e);
        }
        if (!head_env.empty()) env.push_back("EPROM_HEAD=" + head_env);
        // The pointers point into the strings' own buffers, so words and env must outlive the
        // spawn; the null entry ends argv and envp.
        auto pointers = [](std::vector<std::string>& strings) {
            std::vector<char*> p;
            for (auto& s : strings) p.push_back(s.data());
            p.push_back(nullptr);
            return p;
        };
        auto argv = pointers(words);
        auto envp = pointers(env);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input from /dev/null gives the programs no terminal; output and errors go to
        // files in the working directory, emptied for each run.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, ".stdout", O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, ".stderr", O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = 0;
        Result result;
        // argv[0] is a full path, so no PATH search is involved.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            // A program killed by a signal reports -1.
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // TempDir::read gives "" for a missing file, so a failed spawn leaves both outputs empty.
        result.out = temp.read(".stdout");
        result.err = temp.read(".stderr");
        // Removed so the working directory holds only what the program left there.
        fs::remove(".stdout");
        fs::remove(".stderr");
        return result;
    }
    Result tool(const std::vector<std::string>& args, const std::string& head_env = "") {
        return run("eprom-sim", args, head_env);
    }

    // Every file of a head with its bytes.
    std::map<std::string, std::string> snapshot(const std::string& head = "eprom4.head") {
        // Keys are bare file names; the lock file is left out, so a comparison covers only the
        // head's saved state.
        std::map<std::string, std::string> files;
        for (const auto& item : fs::directory_iterator(head)) {
            const std::string name = item.path().filename();
            // The relative path resolves because the temporary directory is the working directory.
            if (name != "lock") files[name] = temp.read(head + "/" + name);
        }
        return files;
    }

    // Built fresh for each test and made the working directory, so every relative name here is
    // inside it.
    test_support::TempDir temp;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST_F(ToolTest, ShowCreatesTheDefaultHeadOfEitherProgram) {
    // No arguments means show, which creates eprom4.head with four blank 2764A chips.
    Result r = tool({});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "head eprom4.head, 4 sockets\n"
              "  1  2764A         27/27C x64A      8 KB  blank       checksum E000\n"
              "  2  2764A         27/27C x64A      8 KB  blank       checksum E000\n"
              "  3  2764A         27/27C x64A      8 KB  blank       checksum E000\n"
              "  4  2764A         27/27C x64A      8 KB  blank       checksum E000\n");
    r = tool({"--eprom1", "show"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "head eprom1.head, 1 socket\n"
              "  1  2764A         27/27C x64A      8 KB  blank       checksum E000\n");
    // EPROM_HEAD names the head directory, and --head wins over it.
    r = tool({"show"}, "elsewhere");
    EXPECT_TRUE(contains(r.out, "head elsewhere, 4 sockets")) << r.out;
    r = tool({"--head", "mine", "--eprom1"}, "elsewhere");
    EXPECT_TRUE(contains(r.out, "head mine, 1 socket")) << r.out;
}

TEST_F(ToolTest, ModelsListsEveryModelWithItsCatalogueName) {
    Result r = tool({"models"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 27 lines in all, the address-latch line checked below among them.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 27);
    EXPECT_TRUE(contains(r.out,
                         "2716          27/27C  x16       2 KB  24-pin  25V    CE/PGM (pin 18) "
                         "high, 45 ms\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out,
                         "87C257        87C     x256     32 KB  28-pin  12.5V  CE (pin 20) low, "
                         "95 us\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "Address latch (the address is held from CE's falling edge): "
                                "87C64, 87C257\n"))
        << r.out;
    EXPECT_FALSE(fs::exists("eprom4.head")) << "listing models needs no head";
}

TEST_F(ToolTest, InsertLoadDumpEraseRemove) {
    // A catalogue name is accepted and reported as the part, "27/27C x512" as 27512; --stuck 10:1
    // is printed as 0010:01.
    Result r = tool({"insert", "2", "27/27C x512", "--slow", "3", "--stuck", "10:1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "socket 2: blank 27512 inserted (slow 3, stuck 0010:01)\n");
    temp.write("image.bin", std::string(0x20, '\0'));
    r = tool({"load", "2", "image.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "socket 2: 27512 loaded from image.bin (32 bytes)\n");
    r = tool({"dump", "2", "out.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    // An erased 27512 dumps as 64 KB of FF; the 32 loaded zero bytes replace the start, except
    // that address 0x10 reads 01 because its stuck bit 0 stays 1.
    std::string expected(0x10000, '\xFF');
    expected.replace(0, 0x20, std::string(0x20, '\0'));
    expected[0x10] = '\x01';  // the stuck bit
    EXPECT_EQ(temp.read("out.bin"), expected);

    // Model names are accepted in lowercase; "all" fills every socket, and socket 1 is then
    // replaced.
    r = tool({"insert", "all", "87c64", "--damaged"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = tool({"insert", "1", "NMC27C64-12.5"});
    ASSERT_EQ(r.status, 0) << r.err;
    temp.write("small.bin", "\x01\x02");
    r = tool({"load", "1", "small.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = tool({"remove", "3"});
    // Socket 4 is still damaged after erasing, as the show below confirms.
    EXPECT_EQ(r.out, "socket 3: empty\n");
    r = tool({"erase", "4"});
    EXPECT_EQ(r.out, "socket 4: 87C64 erased\n");
    r = tool({"show"});
    // The checksum is the low 16 bits of the byte sum: 8192 bytes of FF give 1FE000, hence E000;
    // 01 02 and 8190 bytes of FF give 1FDE05, hence DE05.
    EXPECT_EQ(r.out,
              "head eprom4.head, 4 sockets\n"
              "  1  NMC27C64-12.5 NMC27C x64       8 KB  programmed  checksum DE05\n"
              "  2  87C64         87C x64          8 KB  damaged     checksum E000\n"
              "  3  empty\n"
              "  4  87C64         87C x64          8 KB  damaged     checksum E000\n");
    // The card's own stress, as the programs save it, is shown under the chip, within 80
    // columns however many digits it has.
    std::string description = temp.read("eprom4.head/head.txt");
    // The stress line is placed where socket 1's block ends, just before socket 2's, so it shows
    // under socket 1.
    const std::size_t block2 = description.find("\nsocket 2\n");
    ASSERT_NE(block2, std::string::npos);
    description.insert(block2, "stress 1234567\n");
    temp.write("eprom4.head/head.txt", description);
    r = tool({"show"});
    EXPECT_NE(r.out.find("  1  NMC27C64-12.5 NMC27C x64       8 KB  programmed  checksum DE05\n"
                         "     card stress 1234567\n"),
              std::string::npos)
        << r.out << r.err;

    // Empty sockets are skipped, so only three lines come back.
    r = tool({"erase", "all"});  // the chips there are; socket 3 is empty
    EXPECT_EQ(r.out,
              "socket 1: NMC27C64-12.5 erased\nsocket 2: 87C64 erased\n"
              "socket 4: 87C64 erased\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The run stops at damaged socket 2 with status 1, and socket 1 is expected to stay blank as
    // checked below.
    r = tool({"load", "all", "small.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "eprom-sim: socket 2's 87C64 is damaged: insert a new one\n");

    // What the tool left is what the programs find.
    std::string error;
    // chip() counts from 0: chip(0) is socket 1 and chip(2) is the empty socket 3.
    auto head = sim::Head::open("eprom4.head", 4, error);
    ASSERT_TRUE(head) << error;
    EXPECT_TRUE(head->chip(0)->blank());
    EXPECT_TRUE(head->chip(1)->damaged());
    EXPECT_EQ(head->chip(2), nullptr);
}

TEST_F(ToolTest, ErrorsSayWhyAndLeaveTheHeadAsItWas) {
    // A first insert creates the head, so the snapshot below has files to compare.
    ASSERT_EQ(tool({"insert", "2", "27256"}).status, 0);
    temp.write("big.bin", std::string(0x2001, '\0'));
    temp.write("image.bin", "\x55");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Status 1 for a request the head or chip refuses, 2 for a malformed command line; either way
    // only standard error speaks and no head file changes.
    const Case cases[] = {
        {{"insert", "1", "2765"}, 1, "eprom-sim: unknown chip model '2765'"},
        {{"insert", "1", "NMC27C x64"}, 1, "is NMC27C64 (13.0V) or NMC27C64-12.5 (12.5V)"},
        {{"insert", "5", "2716"},
         1,
         "eprom-sim: no socket '5': the head eprom4.head has sockets 1 to 4 (or 'all')\n"},
        {{"erase", "0"}, 1, "no socket '0'"},
        {{"dump", "all", "x.bin"}, 1, "has sockets 1 to 4\n"},
        {{"load", "1", "missing.bin"}, 1, "eprom-sim: cannot read missing.bin: no such file\n"},
        {{"load", "all", "big.bin"},
         1,
         "eprom-sim: big.bin holds 8193 bytes, more than the 2764A in socket 1 (8192)\n"},
        {{"insert", "1", "27512", "--stuck", "10000:1"}, 2, "--stuck needs ADDR:BITS"},
        {{"insert", "1", "2716", "--stuck", "800:1"}, 1, "beyond the 2716's last address"},
        {{"insert", "1", "2716", "--slow", "0"}, 2, "--slow needs a pulse count from 1 to 255"},
        {{"remove", "1", "--damaged"}, 2, "--slow, --stuck, --weak and --damaged go with insert"},
        {{"insert", "1"}, 2, "usage: eprom-sim insert SOCKET MODEL\nTry 'eprom-sim --help'.\n"},
        {{"burn", "1"}, 2, "unknown command 'burn'"},
        {{"--fast"}, 2, "unknown option '--fast'"},
    };
    // One snapshot before all cases, compared after each, so a change left by any case fails every
    // later case too.
    const auto before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        Result r = tool(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(snapshot(), before);
    }

    std::string error;
    // While held is open this process holds the head, so the tool names the test's own pid and
    // changes nothing.
    auto held = sim::Head::open("eprom4.head", 4, error);
    ASSERT_TRUE(held) << error;
    Result r = tool({"load", "1", "image.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "eprom-sim: the simulated head eprom4.head is in use by another program "
              "(process " +
                  std::to_string(getpid()) + ")\n");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ToolTest, HelpExplainsTheCommandsFaultsAndOptions) {
    Result r = tool({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* word :
         {"show", "models", "insert SOCKET MODEL", "remove SOCKET", "erase SOCKET",
          "load SOCKET FILE", "dump SOCKET FILE", "'all'", "--slow N", "--stuck ADDR:BITS",
          "--damaged", "--head DIR", "--eprom1", "EPROM_HEAD", "\"27/27C x64A\""}) {
        EXPECT_TRUE(contains(r.out, word)) << word;
    }
    // Help alone creates no head.
    EXPECT_FALSE(fs::exists("eprom4.head"));
}

// The programs open their head before anything else that can refuse: without a terminal they
// stop right after it, which is enough to see what they did with the head.
TEST_F(ToolTest, ProgramsCreateLockAndCheckTheirHead) {
    // The program stops for want of a terminal, yet the show that follows finds the head it
    // created first.
    Result r = run("eprom4", {});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "standard input is not a terminal")) << r.err;
    EXPECT_TRUE(contains(tool({}).out, "head eprom4.head, 4 sockets\n  1  2764A")) << "first run";
    r = run("eprom1", {});
    EXPECT_TRUE(contains(r.err, "standard input is not a terminal")) << r.err;
    EXPECT_TRUE(contains(tool({"--eprom1"}).out, "head eprom1.head, 1 socket\n  1  2764A"));

    // A head's socket count must match the program: eprom1 refuses the four-socket head.
    r = run("eprom1", {}, "eprom4.head");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "eprom1: the simulated head eprom4.head has 4 sockets where eprom1 has 1 socket "
              "(set EPROM_HEAD to another directory)\n");

    {
        std::string error;
        // The lock lasts only for this block, so the edited head below is opened by the program,
        // not refused as in use.
        auto held = sim::Head::open("eprom4.head", 4, error);
        ASSERT_TRUE(held) << error;
        r = run("eprom4", {});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  "eprom4: the simulated head eprom4.head is in use by another program "
                  "(process " +
                      std::to_string(getpid()) + ")\n");
    }
    temp.write("eprom4.head/head.txt", "sockets 4\nsocket 9\n");
    r = run("eprom4", {});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err,
                         "eprom4: the simulated head eprom4.head cannot be read: head.txt "
                         "line 2: no socket '9'"))
        << r.err;
}

// What the tool reads and shows: a device it can read (/dev/zero fills the chip), a FIFO named
// for what it is, a pass cut short shown under its chip, and a head it may not write.
TEST_F(ToolTest, DevicesFifosInterruptedPassesAndReadOnlyHeads) {
    // Reading stops at the chip's 8192 bytes, so an endless device can fill a chip.
    Result r = tool({"load", "1", "/dev/zero"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "socket 1: 2764A loaded from /dev/zero (8192 bytes)\n");
    // The FIFO is refused by its kind, with status 1.
    ASSERT_EQ(::mkfifo("pipe.bin", 0644), 0);
    r = tool({"load", "1", "pipe.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "eprom-sim: cannot read pipe.bin: it is a FIFO, not a file\n");

    {
        std::string error;
        auto head = sim::Head::open("eprom4.head", 4, error);
        ASSERT_TRUE(head) << error;
        // Index 1 is socket 2, where the note is shown; mask 0b1111 is shown as sockets 1-4 and
        // 0x1A3 as 01A3. Closing the head at the end of the block releases it for the tool.
        head->set_interrupted(1, sim::InterruptedPass{"program", 0b1111, 0x1A3, false});
        ASSERT_TRUE(head->save(error)) << error;
    }
    r = tool({"show"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "head eprom4.head, 4 sockets\n"
              "  1  2764A         27/27C x64A      8 KB  programmed  checksum 0000\n"
              "  2  2764A         27/27C x64A      8 KB  blank       checksum E000\n"
              "     program pass on sockets 1-4 interrupted at 01A3: may be partly programmed\n"
              "  3  2764A         27/27C x64A      8 KB  blank       checksum E000\n"
              "  4  2764A         27/27C x64A      8 KB  blank       checksum E000\n");
    // Erasing socket 2 removes the note.
    ASSERT_EQ(tool({"erase", "2"}).status, 0);  // a chip erased holds nothing half done
    EXPECT_FALSE(contains(tool({"show"}).out, "interrupted"));

    // A head nobody may write is still shown (as an ordinary user: root writes anywhere).
    if (geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "cannot drop root";
    // Head files become read-only for everyone and the head directory loses write permission; the
    // temporary directory stays the owner's.
    fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    for (const auto& item : fs::directory_iterator("eprom4.head"))
        fs::permissions(item.path(),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions("eprom4.head", fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const std::string tool_path = (bin_dir() / "eprom-sim").string();
    // As root the tool runs as uid and gid 65534, who cannot write files owned by root.
    const std::string as_user =
        geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const std::string command = as_user + tool_path + " show > shown.txt 2>&1";
    // Opened to everyone so the shell, possibly as uid 65534, can create shown.txt.
    fs::permissions(temp.path(), fs::perms::all);  // for shown.txt
    // Through the shell, for the redirection and the setpriv prefix.
    const int status = std::system(command.c_str());
    const std::string shown = temp.read("shown.txt");
    // "Permission denied" with no message from eprom-sim means the shell could not run the binary
    // at all, so the test is skipped rather than failed.
    if (geteuid() == 0 && shown.find("Permission denied") != std::string::npos &&
        shown.find("eprom-sim") == std::string::npos)
        GTEST_SKIP() << "the built tool is out of that user's reach: " << shown;
    EXPECT_EQ(status, 0) << shown;
    EXPECT_TRUE(contains(shown, "head eprom4.head, 4 sockets\n  1  2764A")) << shown;
    // The owner gets full access to the head directory again, which deleting its files needs.
    fs::permissions("eprom4.head", fs::perms::owner_all);
}

TEST_F(ToolTest, WeakBitsAtInsertAndInPlaceAreShownAndKept) {
    Result r = tool({"insert", "1", "2764A", "--weak", "1A3F:04,0010:81", "--stuck", "0020:01"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Stuck bits are listed before weak ones, and weak bits in the order given.
    EXPECT_EQ(r.out, "socket 1: blank 2764A inserted (stuck 0020:01, weak 1A3F:04, weak 0010:81)\n");
    // A chip ages in place: its contents stay, the new weak bits join the old ones.
    temp.write("image.bin", std::string(0x40, '\0'));
    ASSERT_EQ(tool({"load", "2", "image.bin"}).status, 0);
    // weaken keeps the chip's contents; bits at an address already weak are joined with them (02
    // then 01 gives 03), and new addresses are appended.
    r = tool({"weaken", "2", "0001:02"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "socket 2: 2764A weakened (weak 0001:02)\n");
    r = tool({"weaken", "2", "0001:01,1FFF:80"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "socket 2: 2764A weakened (weak 0001:03, weak 1FFF:80)\n");

    // Many faults and a large stress count wrap under the chip's line, within 80 columns.
    std::string description = temp.read("eprom4.head/head.txt");
    description.insert(description.find("\nsocket 2\n"), "stress 123456\n");
    temp.write("eprom4.head/head.txt", description);
    r = tool({"show"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out,
                         "  1  2764A         27/27C x64A      8 KB  blank       checksum E000\n"
                         "     stuck 0020:01, weak 1A3F:04, weak 0010:81, card stress 123456\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out,
                         "  2  2764A         27/27C x64A      8 KB  programmed  checksum A040\n"
                         "     weak 0001:03, weak 1FFF:80\n"))
        << r.out;
    // Steps from line to line, checking that none is longer than 80 characters.
    for (std::size_t from = 0, end; (end = r.out.find('\n', from)) != std::string::npos;
         from = end + 1)
        EXPECT_LE(end - from, 80u) << r.out.substr(from, end - from);

    // What the tool left is what the programs find, the contents untouched.
    std::string error;
    auto head = sim::Head::open("eprom4.head", 4, error);
    ASSERT_TRUE(head) << error;
    // The saved list keeps the merged order: 0001 first, 1FFF appended.
    EXPECT_EQ(head->chip(1)->faults().weak,
              (std::vector<sim::WeakBits>{{0x0001, 0x03}, {0x1FFF, 0x80}}));
    EXPECT_EQ(head->chip(1)->contents()[0], 0x00);
    EXPECT_EQ(head->chip(0)->faults().weak,
              (std::vector<sim::WeakBits>{{0x1A3F, 0x04}, {0x0010, 0x81}}));
}

TEST_F(ToolTest, WeakBitsThatMakeNoSenseAreRefused) {
    // Every socket gets a 2716, then socket 3 is emptied, for the empty-socket case below.
    ASSERT_EQ(tool({"insert", "all", "2716"}).status, 0);
    ASSERT_EQ(tool({"remove", "3"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"insert", "1", "2716", "--weak", "0800:01"}, 1, "weak bits beyond the 2716's last"},
        {{"insert", "1", "2716", "--weak", "0010:00"}, 2, "--weak needs ADDR:BITS[,ADDR:BITS...]"},
        {{"insert", "1", "2716", "--weak", "0010:01,"}, 2, "--weak needs ADDR:BITS"},
        {{"insert", "1", "2716", "--weak", "0010"}, 2, "--weak needs ADDR:BITS"},
        {{"weaken", "1", "0800:01"}, 1, "socket 1: weak bits beyond the 2716's last address"},
        {{"weaken", "1", "x:1"}, 2, "weaken needs ADDR:BITS"},
        {{"weaken", "3", "0010:01"}, 1, "socket 3 is empty"},
        {{"weaken", "all", "0010:01"}, 1, "no socket 'all'"},
        {{"weaken", "1"}, 2, "usage: eprom-sim weaken SOCKET ADDR:BITS[,ADDR:BITS...]"},
        {{"erase", "1", "--weak", "0010:01"}, 2, "--slow, --stuck, --weak and --damaged go with"},
    };
    const auto before = snapshot();
    for (const Case& c : cases) {
        // Labelled by first and last argument, which tell these cases apart.
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        Result r = tool(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(snapshot(), before);
    }
}
