// The one file writer: a name keeps its old content until the new one is complete, whatever
// goes wrong on the way; what is no file is refused without waiting; a way out removes what was
// half written. Cases that end the program run in a child process.

#include "platform/files/output_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "platform/files/ending_signals.h"
#include "platform/files/unfinished_files.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using platform::OutputFile;
using platform::OutputOptions;
using platform::OutputRefusal;
using platform::Owner;
using platform::Sameness;

namespace {

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

std::unique_ptr<OutputFile> create(const std::string& path, OutputOptions options = {}) {
    OutputRefusal refusal;
    auto file = OutputFile::create(path, options, refusal);
    EXPECT_TRUE(file) << path << ": " << refusal.reason();
    return file;
}

// Runs `body` in a child process; returns its wait status.
int in_child(const std::function<void()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

}  // namespace

TEST(OutputFile, TheNameKeepsItsContentUntilTheCommitAndNothingElseIsLeft) {
    test_support::TempDir dir;
    dir.write("out.bin", "old");
    ::chmod("out.bin", 0640);
    {
        auto file = create("out.bin");
        ASSERT_TRUE(file->write("new content"));
        EXPECT_EQ(dir.read("out.bin"), "old");
        EXPECT_EQ(names_in(dir.path()).size(), 2u) << "the new file beside it";
        ASSERT_TRUE(file->commit()) << file->error();
    }
    EXPECT_EQ(dir.read("out.bin"), "new content");
    EXPECT_EQ(fs::status("out.bin").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        auto file = create("out.bin");
        ASSERT_TRUE(file->write("abandoned"));
    }  // never committed
    EXPECT_EQ(dir.read("out.bin"), "new content");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.bin"});
}

// The operator's output follows a link to its file, as cp does; the program's own file never
// does, and a link planted under its name is replaced instead.
TEST(OutputFile, LinksAreFollowedForTheOperatorAndReplacedForTheProgram) {
    test_support::TempDir dir;
    fs::create_directory("real");
    dir.write("real/file", "old");
    fs::create_symlink("real/file", "link");
    OutputRefusal refusal;
    ASSERT_TRUE(platform::write_whole_file("link", "operator", {}, refusal)) << refusal.reason();
    EXPECT_TRUE(fs::is_symlink("link"));
    EXPECT_EQ(dir.read("real/file"), "operator");
    EXPECT_EQ(names_in(dir.path() / "real"), std::set<std::string>{"file"});

    ASSERT_TRUE(platform::write_whole_file("link", "program", {Owner::Program}, refusal));
    EXPECT_FALSE(fs::is_symlink("link"));
    EXPECT_EQ(dir.read("link"), "program");
    EXPECT_EQ(dir.read("real/file"), "operator");

    fs::create_symlink("real/missing", "dangling");
    EXPECT_FALSE(platform::write_whole_file("dangling", "x", {}, refusal));
    EXPECT_EQ(refusal.reason(), "a symbolic link to a missing file");
    EXPECT_FALSE(fs::exists("real/missing"));
}

// What is no file is refused before anything is created, and nothing waits on it.
TEST(OutputFile, WhatIsNoFileIsRefusedWithoutWaiting) {
    test_support::TempDir dir;
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    fs::create_directory("dir");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "sock");
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A loop device's node, where this system lets one be made.
    const bool block = ::mknod("block", S_IFBLK | 0600, makedev(7, 0)) == 0;
    struct {
        const char* name;
        const char* reason;
    } cases[] = {{"fifo", "a FIFO, not a file"},
                 {"sock", "a socket, not a file"},
                 {"dir", "a directory, not a file"},
                 {"block", "a block device, not a file"},
                 {"nodir/out", "No such file or directory"}};
    for (const auto& c : cases) {
        if (std::string(c.name) == "block" && !block) continue;
        SCOPED_TRACE(c.name);
        for (bool devices : {false, true}) {
            OutputOptions options;
            options.devices = devices;
            OutputRefusal refusal;
            EXPECT_FALSE(OutputFile::create(c.name, options, refusal));
            EXPECT_EQ(refusal.reason(), c.reason);
        }
    }
    ::close(sock);
    std::set<std::string> expected{"fifo", "dir", "sock"};
    if (block) expected.insert("block");
    EXPECT_EQ(names_in(dir.path()), expected);

    // A character device is written in place where that is asked for, refused elsewhere.
    OutputRefusal refusal;
    EXPECT_FALSE(OutputFile::create("/dev/null", {}, refusal));
    EXPECT_EQ(refusal.reason(), "a character device, not a file");
    OutputOptions devices;
    devices.devices = true;
    auto null = create("/dev/null", devices);
    ASSERT_TRUE(null);
    EXPECT_TRUE(null->is_device());
    EXPECT_TRUE(null->write("gone") && null->commit());
}

// A file-size limit fails the write (SIGXFSZ ignored): the name keeps its content.
TEST(OutputFile, AWriteThatFailsLeavesTheOldContent) {
    test_support::TempDir dir;
    dir.write("out.bin", "old");
    const int status = in_child([] {
        platform::ignore_write_signals(false);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        OutputRefusal refusal;
        const bool written =
            platform::write_whole_file("out.bin", std::string(10000, 'x'), {}, refusal);
        _exit(!written && refusal.reason() == std::strerror(EFBIG) ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.read("out.bin"), "old");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.bin"});
}

// Every ending signal of a program without a signal thread removes the file half written,
// and the program ends with 128 + the signal.
TEST(OutputFile, AnEndingSignalRemovesTheFileHalfWritten) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGPROF}) {
        SCOPED_TRACE(strsignal(signal_number));
        test_support::TempDir dir;
        dir.write("out.bin", "old");
        const int status = in_child([&] {
            platform::end_on_signals();
            OutputRefusal refusal;
            auto file = OutputFile::create("out.bin", {}, refusal);
            if (!file || !file->write("half")) _exit(1);
            raise(signal_number);
            _exit(2);
        });
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
        EXPECT_EQ(dir.read("out.bin"), "old");
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.bin"});
    }
}

// A crash runs the crash actions and removes the file half written, then ends the program as
// the signal would (here by the signal itself).
TEST(OutputFile, ACrashRemovesTheFileHalfWrittenAndEndsByItsSignal) {
    for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        SCOPED_TRACE(strsignal(signal_number));
        test_support::TempDir dir;
        dir.write("out.bin", "old");
        int ran[2];
        ASSERT_EQ(pipe(ran), 0);
        const int status = in_child([&] {
            rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            // The default action comes after the handler (not a sanitizer's report).
            std::signal(signal_number, SIG_DFL);
            platform::set_crash_action(
                platform::CrashStep::Card,
                [](void* fd) { (void)!write(*static_cast<int*>(fd), "C", 1); }, &ran[1]);
            OutputRefusal refusal;
            auto file = OutputFile::create("out.bin", {}, refusal);
            if (!file || !file->write("half")) _exit(1);
            raise(signal_number);
            _exit(2);
        });
        close(ran[1]);
        char seen = 0;
        EXPECT_EQ(read(ran[0], &seen, 1), 1);
        close(ran[0]);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal_number);
        EXPECT_EQ(dir.read("out.bin"), "old");
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.bin"});
    }
}

// Once the program is ending (a signal thread removed what was unfinished), nothing new can
// be begun or put in place.
TEST(UnfinishedFiles, NothingIsBegunOrCommittedOnceTheProgramIsEnding) {
    test_support::TempDir dir;
    dir.write("out.bin", "old");
    const int status = in_child([] {
        OutputRefusal refusal;
        auto begun = OutputFile::create("out.bin", {}, refusal);
        if (!begun || !begun->write("half")) _exit(1);
        platform::end_file_writing();
        if (begun->commit()) _exit(2);
        if (OutputFile::create("other.bin", {}, refusal)) _exit(3);
        _exit(0);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.read("out.bin"), "old");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.bin"});
}

TEST(SameFile, ByDeviceAndInodeOrByNameWhereTheFileIsMissing) {
    test_support::TempDir dir;
    dir.write("a", "1");
    dir.write("b", "2");
    fs::create_directory("sub");
    fs::create_hard_link("a", "hard");
    fs::create_symlink("a", "soft");
    fs::create_symlink("missing", "to_missing");
    struct {
        const char* first;
        const char* second;
        Sameness same;
    } cases[] = {
        {"a", "a", Sameness::Same},          {"a", "./sub/../a", Sameness::Same},
        {"a", "hard", Sameness::Same},       {"a", "soft", Sameness::Same},
        {"a", "b", Sameness::Different},     {"missing", "./missing", Sameness::Same},
        {"missing", "to_missing", Sameness::Same},
        {"missing", "other", Sameness::Different},
        {"a", "missing", Sameness::Different},
        {"/dev/null", "/dev/null", Sameness::Different},  // a device keeps nothing
        {"a", "nodir/a", Sameness::Different},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second);
        EXPECT_EQ(platform::same_file(c.first, c.second), c.same);
    }
    // A look-up that fails for another reason never counts as different.
    if (::geteuid() != 0) {
        ::chmod("sub", 0);
        int error = 0;
        EXPECT_EQ(platform::same_file("a", "sub/a", &error), Sameness::Unknown);
        EXPECT_EQ(error, EACCES);
        ::chmod("sub", 0755);
    }
}

TEST(RunFiles, AnOutputThatIsAFileOfTheRunIsNamedWithIt) {
    test_support::TempDir dir;
    dir.write("eprom4.dat", "2A0\n");
    fs::create_directory("eprom4.head");
    platform::RunFiles files;
    files.add_file("the settings file", "eprom4.dat");
    files.add_directory("the simulated head", "eprom4.head");
    files.add_file("the signal trace", "run.vcd");  // not there yet
    EXPECT_EQ(files.clash("out.bin"), "");
    EXPECT_EQ(files.clash("./eprom4.dat"), "the same file as the settings file (eprom4.dat)");
    EXPECT_EQ(files.clash("eprom4.head/head.txt"), "inside the simulated head (eprom4.head)");
    EXPECT_EQ(files.clash("eprom4.head/new.bin"), "inside the simulated head (eprom4.head)");
    EXPECT_EQ(files.clash("run.vcd"), "the same file as the signal trace (run.vcd)");
    // A head the run has still to make.
    platform::RunFiles later;
    later.add_directory("the simulated head", "new.head");
    later.add_directory("the other head", "sub/new.head");
    EXPECT_EQ(later.clash("new.head/head.txt"), "inside the simulated head (new.head)");
    EXPECT_EQ(later.clash("sub/./new.head/x"), "inside the other head (sub/new.head)");
    EXPECT_EQ(later.clash("new.bin"), "");
    EXPECT_EQ(files.clash_role("run.vcd"), "the signal trace");
}
