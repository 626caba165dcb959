// A file dated after 2038 and a file of 3 GiB through every check the programs make of a file:
// the 32-bit x86 build (make test-i386) must take them as the 64-bit build does. The programs
// are the built binaries, run in a fresh working directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control/files/load_save.h"
#include "platform/command_interpreter/dir_interpreter.h"
#include "program_run.h"
#include "sim/head/head.h"
#include "tests/support/bench.h"

namespace fs = std::filesystem;

namespace {

constexpr std::time_t kLate = 2222164800;      // 2040-06-01 12:00 UTC: past 32-bit time
constexpr std::time_t kStamp = 1706709900;     // 2024-01-31 14:05 UTC
// 3 << 30 is 3221225472 bytes, the size the DIR and eprom-sim rows expect. Together with
// late.bin's 256 bytes it makes the DIR total of 3221225728.
constexpr std::uint64_t kLarge = 3ull << 30;   // past 32-bit file offsets and sizes

// EPROM_BIN_DIR wins when set. Otherwise the binaries are looked for in the directory of the
// running test executable, found through /proc/self/exe.
fs::path bin_dir() {
    if (const char* dir = std::getenv("EPROM_BIN_DIR")) return dir;
    return fs::read_symlink("/proc/self/exe").parent_path();  // tests are built beside them
}

// Sets access and modification time alike to `when`, with zero nanoseconds. A relative name
// resolves against the current working directory, which is the bench's directory.
// AT_SYMLINK_NOFOLLOW dates a link itself rather than its target.
void stamp(const std::string& name, std::time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
}

// What a check could have changed: the size, the time and the first bytes (their sum).
std::string fingerprint(const std::string& name) {
    // A file that cannot be looked up gives a fixed message, so it still compares equal before and
    // after if it stays missing.
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return name + " cannot be looked up";
    unsigned char start[256] = {};
    const int fd = ::open(name.c_str(), O_RDONLY);
    // A failed open leaves n at -1, so the loop adds nothing and the sum is 0; a short file sums
    // only the bytes it has.
    const ssize_t n = fd < 0 ? -1 : ::read(fd, start, sizeof start);
    if (fd >= 0) ::close(fd);
    unsigned sum = 0;
    for (ssize_t i = 0; i < n; ++i) sum += start[i];
    return std::to_string(st.st_size) + " bytes, time " + std::to_string(st.st_mtime) +
           ", first bytes' sum " + std::to_string(sum);
}

// Dates are shown in local time: the test fixes it to UTC.
class LateAndLargeFiles : public ::testing::Test {
  protected:
    // UTC0 makes the DIR dates match the expected strings wherever the test runs. Dropping
    // EPROM_HEAD makes the programs and sim::Head::open fall back to eprom4.head in the working
    // directory.
    LateAndLargeFiles() {
        if (const char* tz = std::getenv("TZ")) saved_tz_ = tz;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        ::unsetenv("EPROM_HEAD");
    }
    // tzset again after restoring, so later tests in this process see the zone they started with.
    ~LateAndLargeFiles() override {
        if (saved_tz_) {
            ::setenv("TZ", saved_tz_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

    std::string run(const std::string& program, const std::vector<std::string>& args) {
        const program_test::ProgramRun r =
            program_test::run_program((bin_dir() / program).string(), args, "", bench.dir.path());
        // Status, standard output and standard error are folded into one text, so a row's expected
        // part can span the status line and the first message.
        return "status " + std::to_string(r.exit_status) + "\n" + r.output + r.errors;
    }
    // The DIR listing of the working directory.
    std::string dir(const std::string& pattern) {
        platform::Screen screen;
        platform::ScriptedKeyboard keys;
        platform::DirInterpreter interpreter;
        // The interpreter runs inside the test process, in its current directory; a refused
        // command yields "no listing", which no row expects.
        return interpreter.run("DIR " + pattern, screen, keys) ? screen.dump() : "no listing";
    }
    // Key 2: the file loaded at buffer address 0; the load's outcome line.
    std::string load(const std::string& name) {
        // The name and "0" (the buffer address) each end with Enter. The load then asks for keys
        // the script lacks, and the KeysExhausted throw is what ends it here.
        bench.keys.type(name + "\r0\r");
        EXPECT_THROW(control::load_file(bench.programmer), platform::KeysExhausted);
        return bench.text(14, 41, 30);
    }

    test_support::Bench bench;  // its temporary directory is the working directory
    std::optional<std::string> saved_tz_;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST_F(LateAndLargeFiles, EveryFileCheckTakesThemAsA64BitBuildDoes) {
    std::string bytes(256, '\0');
    // Since 7 is odd, i*7+1 taken modulo 256 visits every byte value once. The file therefore
    // holds each of 0..255, and its fingerprint sum is 32640.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    bench.dir.write("late.bin", bytes);
    stamp("late.bin", kLate);
    bench.dir.write("late.hex", ":0400000001020304F2\n:00000001FF\n");
    stamp("late.hex", kLate);
    const int fd = ::open("large.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate makes a sparse file that reads as zeros without 3 GiB of disk; its fingerprint sum
    // is therefore 0.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kLarge)), 0) << "no room for a sparse file";
    ::close(fd);
    stamp("large.bin", kStamp);
    // A head whose every file, and the directory itself, is dated 2040.
    ASSERT_TRUE(contains(run("eprom-sim", {"show"}), "status 0")) << run("eprom-sim", {"show"});
    // Not recursive: only the head's top-level entries are dated, then the directory itself, since
    // adding the files changed its time.
    for (const auto& item : fs::directory_iterator("eprom4.head")) stamp(item.path(), kLate);
    stamp("eprom4.head", kLate);

    struct Row {
        const char* check;
        std::string file;
        std::function<std::string(const std::string&)> run;
        std::string expected;  // a part of what the check shows
    };
    auto command = [&](const std::string& file) {
        // Every command row programs with the 2764A's family and type, matching the blank 2764A
        // chips a new head holds.
        return run("eprom4", {"program", "--device", "27/27C/x64A", file});
    };
    const Row rows[] = {
        {"a head with such dates opens", "eprom4.head/head.txt",
         [&](const std::string&) {
             std::string error;
             // The returned head is a temporary, destroyed at the end of the condition, so its
             // lock is gone before eprom-sim show runs.
             if (!sim::Head::open("eprom4.head", 4, error)) return error;  // and let go at once
             return run("eprom-sim", {"show"});
         },
         "status 0\nhead eprom4.head, 4 sockets\n  1  2764A "},
        {"DIR lists it", "late.bin", [&](const std::string&) { return dir("*.bin"); },
         "late.bin                         256  2040-06-01  12:00\n"},
        {"DIR lists it", "large.bin", [&](const std::string&) { return dir("*.bin"); },
         "large.bin                 3221225472  2024-01-31  14:05\n"},
        {"DIR counts it", "large.bin", [&](const std::string&) { return dir("*.bin"); },
         "        2 file(s)     3221225728 bytes"},
        {"key 2 loads it", "late.bin", [&](const std::string& f) { return load(f); },
         "Ok !   END ADR. : FF "},
        {"key 2 loads it", "large.bin", [&](const std::string& f) { return load(f); },
         "Ok !   END ADR. : FFFF "},
        {"a command takes it", "late.bin", command,
         "late.bin (binary) 0000-00FF checksum 6080, defaults (no eprom4.dat)\n"
         "checksum 6080  crc32 AF3BFD50  sha1 0b7b252911386100b50fd087a1f67e5959f79752\n"
         "socket 1: ok\nsocket 2: ok\nsocket 3: ok\nsocket 4: ok\n"},
        {"a command refuses it for its size", "large.bin", command,
         "status 3\neprom4: large.bin: larger than 16 MB\n"},
        {"eprom-sim load takes it", "late.bin",
         [&](const std::string& f) { return run("eprom-sim", {"load", "1", f}); },
         "status 0\nsocket 1: 2764A loaded from late.bin (256 bytes)\n"},
        {"eprom-sim load refuses it for its size", "large.bin",
         [&](const std::string& f) { return run("eprom-sim", {"load", "1", f}); },
         "large.bin holds 3221225472 bytes, more than the 2764A in socket 1 (8192)\n"},
        {"hex2bin refuses it as its own output", "late.hex",
         [&](const std::string& f) { return run("hex2bin", {f, f, "I", "0000"}); },
         "Output BIN file is the input HEX file: late.hex\n"},
        {"hex2bin refuses it as its own output", "large.bin",
         [&](const std::string& f) { return run("hex2bin", {f, f, "I", "0000"}); },
         "Output BIN file is the input HEX file: large.bin\n"},
        {"split4 refuses it as its own output", "late.bin",
         [&](const std::string& f) { return run("split4", {f, f, "o2", "o3", "o4"}); },
         "Output file is the source file: late.bin\n"},
        {"split4 refuses it as its own output", "large.bin",
         [&](const std::string& f) { return run("split4", {f, f, "o2", "o3", "o4"}); },
         "Output file is the source file: large.bin\n"},
    };
    // Each row runs its check, looks for its expected part, and then requires the file's size,
    // time and leading bytes unchanged. A refusal such as hex2bin's must not have truncated or
    // re-dated the file.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.check) + ": " + row.file);
        const std::string before = fingerprint(row.file);
        const std::string shown = row.run(row.file);
        EXPECT_TRUE(contains(shown, row.expected)) << shown;
        EXPECT_EQ(fingerprint(row.file), before) << "the check changed the file";
    }
}
