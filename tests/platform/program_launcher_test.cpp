#include "platform/program_launcher.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "tests/support/temp_dir.h"

using platform::PosixProgramLauncher;
using platform::program_file_candidates;
using test_support::TempDir;

namespace {

using Names = std::vector<std::string>;

// Remembers the handover and whether the started program had ended when the terminal came back.
struct RecordingHandover : platform::TerminalHandover {
    explicit RecordingHandover(const TempDir& dir) : dir(dir) {}
    void release() override { events.push_back("release"); }
    void hold_program_output() override {
        events.push_back(dir.exists("done") ? "hold after the end" : "hold too early");
    }
    void reclaim() override {
        events.push_back(dir.exists("done") ? "reclaim after the end" : "reclaim too early");
    }
    const TempDir& dir;
    Names events;
};

void write_program(const TempDir& dir, const std::string& name, const std::string& body) {
    dir.write(name, "#!/bin/sh\n" + body);
    std::filesystem::permissions(dir.path() / name, std::filesystem::perms::owner_all);
}

// A program that tells which file ran, with which arguments and environment, and ends late.
std::string reporting_program(const std::string& label) {
    return "printf '%s\\n' " + label +
           " \"$@\" \"$EPROM_LAUNCH_TEST\" > report\n"
           "sleep 0.2\n"
           ": > done\n";
}

}  // namespace

TEST(ProgramLauncher, CandidateFileNames) {
    struct Case {
        std::string name;
        Names candidates;
    };
    const Case cases[] = {
        {"PROG", {"PROG.com", "PROG.exe", "PROG"}},
        {"tools.d/prog", {"tools.d/prog.com", "tools.d/prog.exe", "tools.d/prog"}},
        {"tools.d\\prog", {"tools.d/prog.com", "tools.d/prog.exe", "tools.d/prog"}},
        {"a\\b/c\\prog", {"a/b/c/prog.com", "a/b/c/prog.exe", "a/b/c/prog"}},
        {"prog.sh", {"prog.sh"}},
        {"dir/x.y", {"dir/x.y"}},
        {"dir\\x.", {"dir/x."}},
    };
    for (const Case& c : cases) EXPECT_EQ(program_file_candidates(c.name), c.candidates) << c.name;
}

TEST(ProgramLauncher, StartsTheFirstCandidateWithArgumentsAndEnvironmentAndWaits) {
    TempDir dir;
    setenv("EPROM_LAUNCH_TEST", "passed on", 1);
    write_program(dir, "prog.com", reporting_program("com"));
    write_program(dir, "prog.exe", reporting_program("exe"));
    write_program(dir, "prog", reporting_program("bare"));
    RecordingHandover terminal(dir);
    PosixProgramLauncher launcher(terminal);

    EXPECT_TRUE(launcher.start({"prog", "A", "B"}));
    EXPECT_EQ(dir.read("report"), "com\nA\nB\npassed on\n");
    EXPECT_EQ(terminal.events,
              (Names{"release", "hold after the end", "reclaim after the end"}));

    std::filesystem::remove(dir.path() / "prog.com");
    EXPECT_TRUE(launcher.start({"prog"}));
    EXPECT_EQ(dir.read("report"), "exe\npassed on\n");

    std::filesystem::remove(dir.path() / "prog.exe");
    std::filesystem::create_directory(dir.path() / "prog.com");  // not a program file
    EXPECT_TRUE(launcher.start({"prog", "x"}));
    EXPECT_EQ(dir.read("report"), "bare\nx\npassed on\n");

    std::filesystem::create_directory(dir.path() / "sub");
    write_program(dir, "sub/tool.sh", reporting_program("sub"));
    EXPECT_TRUE(launcher.start({"sub/tool.sh", "1"}));
    EXPECT_EQ(dir.read("report"), "sub\n1\npassed on\n");
    EXPECT_TRUE(launcher.start({"sub\\tool.sh", "2"}));  // a DOS directory separator
    EXPECT_EQ(dir.read("report"), "sub\n2\npassed on\n");
    unsetenv("EPROM_LAUNCH_TEST");
}

TEST(ProgramLauncher, WhatCannotBeStartedFails) {
    TempDir dir;
    RecordingHandover terminal(dir);
    PosixProgramLauncher launcher(terminal);
    EXPECT_FALSE(launcher.start({"missing"}));
    EXPECT_FALSE(launcher.start({"sh", "-c", ": > done"}));  // no search path
    EXPECT_TRUE(terminal.events.empty());                    // the terminal stays with the screen
    EXPECT_FALSE(dir.exists("done"));

    dir.write("plain.com", "not a program\n");  // exists, but cannot be run
    EXPECT_FALSE(launcher.start({"plain"}));
    EXPECT_EQ(terminal.events, (Names{"release", "reclaim too early"}));  // no output to hold
    EXPECT_FALSE(launcher.start({}));
}

TEST(ProgramLauncher, TheProgramGetsNoBlockedSignals) {
    TempDir dir;
    RecordingHandover terminal(dir);
    PosixProgramLauncher launcher(terminal);
    // As in the control program, where a watcher thread takes the termination signals.
    sigset_t term, old;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, &old);
    write_program(dir, "selfterm", "kill -TERM $$\n: > survived\n: > done\n");
    EXPECT_TRUE(launcher.start({"selfterm"}));
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    EXPECT_FALSE(dir.exists("survived"));
}

// A way out while a started program runs ends it with everything it started (its process
// group), even a child that ignores nothing but is not waited for; the launcher then gives
// nothing back. Run in a child process, as the launcher is then taken for good.
TEST(ProgramLauncher, AWayOutEndsTheStartedProgramAndItsGroup) {
    TempDir dir;
    write_program(dir, "prog",
                  "sleep 60 &\necho $! > grandchild.tmp\nmv grandchild.tmp grandchild\nsleep 60\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RecordingHandover handover(dir);
        PosixProgramLauncher launcher(handover);
        std::thread starter([&] { launcher.start({"./prog"}); });
        starter.detach();
        for (int i = 0; i < 600 && !dir.exists("grandchild"); ++i) usleep(50000);
        if (!dir.exists("grandchild")) _exit(2);
        const pid_t grandchild = std::stoi(dir.read("grandchild"));
        platform::end_started_program();
        // Gone, or a zombie waiting for a reaper: nothing of it runs on.
        for (int i = 0; i < 200; ++i) {
            const std::string stat = dir.read("/proc/" + std::to_string(grandchild) + "/stat");
            const std::size_t paren = stat.rfind(')');
            if (stat.empty() || (paren != std::string::npos && stat[paren + 2] == 'Z')) _exit(0);
            usleep(50000);
        }
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the program never started, 3: its child ran on";
}
