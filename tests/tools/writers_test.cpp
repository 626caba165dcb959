// Every program's outputs as the operator meets them, the built binaries in a fresh directory:
// whatever goes wrong (a bad command line after the output exists, a full disk, a signal in the
// middle, an output that is an input of the run, a FIFO, a block device) the output keeps its
// old content and nothing new is left beside it. Then the ways out: a file-size limit and
// SIGUSR1 in the middle of a pass, a head created under a signal, standard output that cannot
// be written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/head/head.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

fs::path bin_dir() {
    if (const char* dir = std::getenv("EPROM_BIN_DIR")) return dir;
    return fs::read_symlink("/proc/self/exe").parent_path();
}

struct Launch {
    std::vector<std::string> args;          // program name first
    std::map<std::string, std::string> env;  // set for the run
    std::optional<rlimit> file_size;         // RLIMIT_FSIZE
    int kill_after_ms = -1;                  // SIGTERM after that long
    int kill_signal = SIGTERM;
    std::string input = "/dev/null";    // standard input
    std::string output = "/dev/null";   // standard output
};

Launch cmd(std::vector<std::string> args) {
    Launch l;
    l.args = std::move(args);
    return l;
}

struct Ran {
    int status = -1;  // exit status, or 128 + the signal that ended it
    std::string err;
};

// Runs a built program with standard error to a file outside the working directory; a program
// still running after 60 s (one that waits on a FIFO) is killed and counts as hung (-2).
Ran launch(const Launch& r, const fs::path& logs) {
    const fs::path err = logs / "stderr";
    const pid_t child = fork();
    if (child == 0) {
        for (const auto& [name, value] : r.env) setenv(name.c_str(), value.c_str(), 1);
        if (r.file_size) setrlimit(RLIMIT_FSIZE, &*r.file_size);
        const int in = open(r.input.c_str(), O_RDONLY | O_NOCTTY);
        const int out = open(r.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(e, 2);
        std::vector<char*> argv;
        const std::string program = (bin_dir() / r.args[0]).string();
        argv.push_back(const_cast<char*>(program.c_str()));
        for (std::size_t i = 1; i < r.args.size(); ++i)
            argv.push_back(const_cast<char*>(r.args[i].c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Ran ran;
    const auto start = std::chrono::steady_clock::now();
    bool killed = false, hung = false;
    int status = 0;
    for (;;) {
        if (waitpid(child, &status, WNOHANG) == child) break;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        if (!killed && r.kill_after_ms >= 0 && ms >= r.kill_after_ms) {
            kill(child, r.kill_signal);
            killed = true;
        }
        if (ms > 60000 && !hung) {
            kill(child, SIGKILL);
            hung = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ran.status = hung ? -2 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(err);
    ran.err.assign(std::istreambuf_iterator<char>(in), {});
    return ran;
}

// Every file under the directory with its bytes (the head's lock aside: its process number).
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(item.path(), dir).string();
        if (item.path().filename() == "lock") continue;
        if (item.is_regular_file()) {
            std::ifstream in(item.path(), std::ios::binary);
            files[name].assign(std::istreambuf_iterator<char>(in), {});
        } else {
            files[name] = "<not a file>";
        }
    }
    return files;
}

// The names whose content differs, or that are new or gone; "" when none.
std::string changes(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after) {
    std::string text;
    for (const auto& [name, bytes] : before) {
        auto it = after.find(name);
        if (it == after.end()) text += name + " gone; ";
        else if (it->second != bytes) text += name + " changed; ";
    }
    for (const auto& [name, bytes] : after)
        if (!before.contains(name)) text += name + " new; ";
    return text;
}

std::string intel_record(std::uint16_t address, const std::string& data) {
    char text[16];
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF);
    std::snprintf(text, sizeof text, ":%02X%04X00", static_cast<unsigned>(data.size()), address);
    std::string line = text;
    for (unsigned char c : data) {
        std::snprintf(text, sizeof text, "%02X", c);
        line += text;
        sum += c;
    }
    std::snprintf(text, sizeof text, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + text;
}

// The working directory of the table: a HEX file of 4 KB + 16 bytes (so that the image is
// larger than the size limit below), a file to split, a head made by the tool.
class Writers : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = temp.path() / "work";
        logs = temp.path() / "logs";
        fs::create_directories(dir);
        fs::create_directories(logs);
        std::string hex;
        for (std::uint16_t a = 0; a < 0x1010; a += 16) hex += intel_record(a, std::string(16, 'h'));
        temp.write("work/prog.hex", hex + ":00000001FF\n");
        temp.write("work/data.bin", std::string(8192, 'd'));
        ASSERT_EQ(in_dir(cmd({"eprom-sim", "show"})).status, 0);
    }
    Ran in_dir(Launch r) {
                // The programs take relative names from the working directory.
        const fs::path previous = fs::current_path();
        fs::current_path(dir);
        r.env.emplace("EPROM_HEAD", "eprom4.head");
        r.env.emplace("EPROM_CARD", "sim");
        const Ran ran = launch(r, logs);
        fs::current_path(previous);
        return ran;
    }
    test_support::TempDir temp;
    fs::path dir, logs;
};

struct Writer {
    const char* name;
    // The command line that writes OUT, and one that fails after OUT exists.
    std::vector<std::string> writes;
    std::vector<std::string> bad_arguments;
    // An input of the same run as OUT: a name and what the environment adds.
    std::string input;
    std::map<std::string, std::string> input_env;
    // A character device the program reads and blocks on (a terminal) stands for "in the middle
    // of the write": where the program reads such a thing. Else the run is in real time.
    bool reads_terminal;
};

std::vector<std::string> with_out(std::vector<std::string> args, const std::string& out) {
    for (std::string& a : args)
        if (a == "OUT") a = out;
    return args;
}

}  // namespace

TEST_F(Writers, EveryFailureKeepsTheOldContentAndLeavesNothingNew) {
    const Writer writers[] = {
        {"hex2bin", {"hex2bin", "prog.hex", "OUT", "I", "0"}, {"hex2bin", "prog.hex", "OUT", "X", "0"},
         "prog.hex", {}, true},
        {"split4", {"split4", "data.bin", "OUT", "b", "c", "d"},
         {"split4", "data.bin", "OUT", "b", "nodir/c", "d"}, "data.bin", {}, true},
        {"eprom4 read", {"eprom4", "read", "--device", "27/27C/x512", "OUT"},
         {"eprom4", "read", "--device", "27/27C/x513", "OUT"}, "out.bin",
         {{"EPROM_TRACE", "out.bin"}}, false},
        {"eprom-sim dump", {"eprom-sim", "dump", "1", "OUT"}, {"eprom-sim", "dump", "9", "OUT"},
         "eprom4.head/head.txt", {}, false},
    };
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    const bool block = ::mknod((dir / "block").c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0;
    if (!block) std::cout << "no block device node can be made here: that case is skipped\n";

    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        temp.write("work/out.bin", "old content");
        // The writer works, first of all.
        Ran ok = in_dir(cmd(with_out(w.writes, "out.bin")));
        ASSERT_EQ(ok.status, 0) << ok.err;
        ASSERT_NE(temp.read("work/out.bin"), "old content");
        temp.write("work/out.bin", "old content");
        const auto before = snapshot(dir);

        struct Case {
            const char* what;
            Launch run;
        };
        std::vector<Case> cases;
        cases.push_back({"bad arguments", cmd(with_out(w.bad_arguments, "out.bin"))});
        Launch limited = cmd(with_out(w.writes, "out.bin"));
        limited.file_size = rlimit{1024, 1024};
        cases.push_back({"a file-size limit", limited});
        Launch input = cmd(with_out(w.writes, w.input));
        input.env = w.input_env;
        cases.push_back({"the output is an input", input});
        cases.push_back({"a FIFO", cmd(with_out(w.writes, "fifo"))});
        if (block) cases.push_back({"a block device", cmd(with_out(w.writes, "block"))});

        // SIGTERM while the output is being written: a program that reads its input from a
        // terminal nobody types on waits there with the new file begun; eprom4 reads in real
        // time.
        int master = -1;
        if (w.reads_terminal) {
            master = posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_GE(master, 0);
            grantpt(master);
            unlockpt(master);
            std::vector<std::string> args = with_out(w.writes, "out.bin");
            args[1] = ptsname(master);
            Launch term = cmd(args);
            term.kill_after_ms = 500;
            cases.push_back({"SIGTERM in the middle", term});
        } else if (w.writes[0] == "eprom4") {
            Launch term = cmd(with_out(w.writes, "out.bin"));
            term.env["EPROM_SIM_TIME"] = "real";
            term.kill_after_ms = 1000;
            cases.push_back({"SIGTERM in the middle", term});
        }

        for (Case& c : cases) {
            SCOPED_TRACE(c.what);
            const Ran ran = in_dir(c.run);
            EXPECT_NE(ran.status, 0) << ran.err;
            EXPECT_NE(ran.status, -2) << "it waited";
            EXPECT_EQ(changes(before, snapshot(dir)), "") << ran.err;
            if (c.run.kill_after_ms >= 0) {
                EXPECT_EQ(ran.status, 128 + SIGTERM) << ran.err;
            }
        }
        if (master >= 0) close(master);
    }
}

// A file-size limit and SIGUSR1 in the middle of a programming pass: the card at rest (the
// pass ended by itself, or the signal path), the pass recorded in the head.
TEST_F(Writers, AFileSizeLimitOrSigusr1MidPassLeavesTheHeadWithThePass) {
    temp.write("work/firmware.bin", std::string(8192, '\x5A'));
    // The trace outgrows the limit at once; the head's 8 KB chip files fit under it.
    Launch limited = cmd({"eprom4", "program", "--device", "27/27C/x64A", "firmware.bin"});
    limited.env["EPROM_TRACE"] = "run.vcd";
    limited.file_size = rlimit{16384, 16384};
    const Ran trace_too_big = in_dir(limited);
    EXPECT_EQ(trace_too_big.status, 0) << trace_too_big.err;
    EXPECT_NE(trace_too_big.err.find("eprom4: the signal trace run.vcd was not written: File too large"),
              std::string::npos)
        << trace_too_big.err;
    EXPECT_FALSE(fs::exists(dir / "run.vcd"));
    std::string error;
    {
        auto head = sim::Head::open(dir / "eprom4.head", 4, error);
        ASSERT_TRUE(head) << error;
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(head->chip(s)->contents()[0x1FFF], 0x5A) << "socket " << s + 1;
            EXPECT_FALSE(head->interrupted(s));
        }
    }
    ASSERT_EQ(in_dir(cmd({"eprom-sim", "erase", "all"})).status, 0);

    Launch usr1 = cmd({"eprom4", "program", "--device", "27/27C/x64A", "firmware.bin"});
    usr1.env["EPROM_SIM_TIME"] = "real";
    usr1.kill_after_ms = 1500;
    usr1.kill_signal = SIGUSR1;
    const Ran interrupted = in_dir(usr1);
    EXPECT_EQ(interrupted.status, 128 + SIGUSR1) << interrupted.err;
    EXPECT_NE(interrupted.err.find("eprom4: interrupted, the card is at rest"), std::string::npos)
        << interrupted.err;
    auto head = sim::Head::open(dir / "eprom4.head", 4, error);
    ASSERT_TRUE(head) << error;
    for (int s = 0; s < 4; ++s) {
        ASSERT_TRUE(head->interrupted(s)) << "socket " << s + 1;
        EXPECT_EQ(head->interrupted(s)->operation, "program");
    }
}

// SIGTERM at any moment of a first start: the head is made whole or not at all, and the next
// start works.
TEST_F(Writers, AHeadIsCreatedWholeOrNotAtAll) {
    for (int delay_ms = 0; delay_ms < 40; delay_ms += 2) {
        SCOPED_TRACE(delay_ms);
        const fs::path head = dir / "fresh.head";
        Launch start = cmd({"eprom4", "blank", "--device", "27/27C/x64A"});
        start.env["EPROM_HEAD"] = "fresh.head";
        start.kill_after_ms = delay_ms;
        in_dir(start);
        if (fs::exists(head) && !fs::exists(head / "head.txt")) {
            EXPECT_TRUE(fs::is_empty(head)) << "half a head";
        }
        std::string error;
        EXPECT_TRUE(sim::Head::open(head, 4, error)) << error;
        fs::remove_all(head);
    }
    // A full disk while creating: the directory is left as it was found.
    Launch full = cmd({"eprom4", "blank", "--device", "27/27C/x64A"});
    full.env["EPROM_HEAD"] = "full.head";
    full.file_size = rlimit{1024, 1024};
    EXPECT_EQ(in_dir(full).status, 3);
    EXPECT_FALSE(fs::exists(dir / "full.head"));
    fs::create_directory(dir / "empty.head");
    full.env["EPROM_HEAD"] = "empty.head";
    EXPECT_EQ(in_dir(full).status, 3);
    EXPECT_TRUE(fs::is_empty(dir / "empty.head"));
}

// Standard output that takes nothing fails the program, with one line on standard error.
TEST_F(Writers, StandardOutputThatCannotBeWrittenFailsTheProgram) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"eprom4", "devices", "--json"}, 3},
        {{"eprom4", "devices"}, 3},
        {{"eprom4", "blank", "--device", "27/27C/x64A"}, 3},
        {{"eprom4", "--help"}, 1},
        {{"eprom1", "--version"}, 1},
        {{"eprom-sim", "show"}, 1},
        {{"hex2bin", "--help"}, 1},
        {{"hex2bin", "prog.hex", "p.bin", "I", "0"}, 1},
        {{"split4", "data.bin", "a", "b", "c", "d"}, 1},
    };
    for (const auto& c : cases) {
        Launch r = cmd(c.args);
        r.output = "/dev/full";
        const Ran ran = in_dir(r);
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        EXPECT_EQ(ran.status, c.status) << ran.err;
        // The reason where the failing write is the last one; a write failed earlier lost it.
        const std::string line = c.args[0] + ": cannot write to standard output: ";
        EXPECT_TRUE(ran.err == line + "No space left on device\n" ||
                    ran.err == line + "a write failed\n")
            << ran.err;
    }
}
