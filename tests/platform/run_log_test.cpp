// The run log as a production run leans on it: appended to and never replaced, whole lines
// only, also from two programs at once, and the pass under way written when a signal ends the
// program.

#include "platform/run_log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// Splits at each '\n' and drops a last piece with no newline, so "a\nb" gives {"a"} and a
// half-written last line shows as missing rather than as a line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t from = 0, end; (end = text.find('\n', from)) != std::string::npos;
         from = end + 1)
        lines.push_back(text.substr(from, end - from));
    return lines;
}

// Matches the start of each written line: the local date and time with its ±hh:mm offset, then the
// comma before the pass's own fields.
const std::regex kTime(R"(\{"time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d",)");

}  // namespace

TEST(RunLog, AppendsToWhatIsThereAndRefusesWhatIsNoFile) {
    test_support::TempDir dir;
    dir.write("run.log", "{\"earlier\":true}\n");
    std::string error;
    auto log = platform::RunLog::open("run.log", error);
    ASSERT_TRUE(log) << error;
    // The second field stands in for what pass_ends brings: the expected line has "sockets":[]
    // from pass_ends, not the null given here; an empty result from pass_ends means the line was
    // written.
    log->pass_begins("\"operation\":\"verify\"", "\"sockets\":null");
    EXPECT_EQ(log->pass_ends("\"sockets\":[]", 1), "");
    const std::vector<std::string> lines = lines_of(dir.read("run.log"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "{\"earlier\":true}");
    EXPECT_TRUE(std::regex_search(lines[1], kTime)) << lines[1];
    EXPECT_EQ(lines[1].substr(lines[1].find("\"operation\"")),
              "\"operation\":\"verify\",\"sockets\":[],\"interrupted\":false,\"exit_status\":1}");

    ASSERT_EQ(::mkfifo("run.fifo", 0644), 0);
    EXPECT_FALSE(platform::RunLog::open("run.fifo", error));  // at once: nobody reads it
    EXPECT_EQ(error, "run.fifo: a FIFO, not a file");
    EXPECT_FALSE(platform::RunLog::open(dir.path().string(), error));
    EXPECT_EQ(error, dir.path().string() + ": a directory, not a file");
    EXPECT_FALSE(platform::RunLog::open("no/such/run.log", error));
    EXPECT_EQ(error, "no/such/run.log: No such file or directory");
    // Unlike a FIFO, the character device /dev/null is accepted.
    EXPECT_TRUE(platform::RunLog::open("/dev/null", error)) << error;
}

TEST(RunLog, APassEndsOnceByItsResultOrByASignal) {
    test_support::TempDir dir;
    std::string error;
    auto log = platform::RunLog::open("run.log", error);
    ASSERT_TRUE(log) << error;
    // No pass under way: nothing to write either way.
    EXPECT_EQ(log->pass_ends("\"x\":1", 0), "");
    // With no pass under way a signal writes nothing, so the file stays empty.
    log->interrupted(SIGTERM);
    EXPECT_EQ(dir.read("run.log"), "");

    // A signal in mid-pass: the pass with the address it reached; its end writes no more.
    log->pass_begins("\"operation\":\"program\"", "\"crc32\":\"0AD9DFAF\",\"sockets\":null");
    // The address reached is written as four uppercase hex digits: 0x01A3 becomes "01A3".
    log->pass_reached(0x01A3);
    log->interrupted(SIGTERM);
    EXPECT_EQ(log->pass_ends("\"sockets\":[]", 0), "");
    // Given up before it began: no line.
    log->pass_begins("\"operation\":\"read\"", "\"sockets\":null");
    // The dropped pass is no longer under way, so the SIGINT after it writes no line.
    log->pass_dropped();
    log->interrupted(SIGINT);
    // Interrupted before its first byte.
    log->pass_begins("\"operation\":\"blank\"", "\"sockets\":null");
    // No pass_reached came before the signal, so interrupted_at is written as null.
    log->interrupted(SIGHUP);

    const std::vector<std::string> lines = lines_of(dir.read("run.log"));
    ASSERT_EQ(lines.size(), 2u) << dir.read("run.log");
    EXPECT_TRUE(std::regex_search(lines[0], kTime)) << lines[0];
    // The exit status is 128 plus the signal number: SIGTERM (15) gives 143 here, SIGHUP (1) gives
    // 129 below.
    EXPECT_EQ(lines[0].substr(lines[0].find("\"operation\"")),
              "\"operation\":\"program\",\"crc32\":\"0AD9DFAF\",\"sockets\":null,"
              "\"interrupted\":true,\"interrupted_at\":\"01A3\",\"exit_status\":143}");
    EXPECT_EQ(lines[1].substr(lines[1].find("\"operation\"")),
              "\"operation\":\"blank\",\"sockets\":null,\"interrupted\":true,"
              "\"interrupted_at\":null,\"exit_status\":129}");
}

// Two programs of a production line share one log: long lines, many of them, at once.
TEST(RunLog, TwoProgramsAppendingAtOnceKeepWholeLines) {
    test_support::TempDir dir;
    constexpr int kLines = 200;
    constexpr std::size_t kLength = 9000;  // beyond what a pipe writes in one piece
    std::vector<pid_t> children;
    for (char mark : {'a', 'b'}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string error;
            // Each child opens the log for itself, so the two share only the file, not any state
            // of the RunLog.
            auto log = platform::RunLog::open("run.log", error);
            if (!log) ::_exit(2);
            const std::string field = "\"mark\":\"" + std::string(kLength, mark) + "\"";
            for (int i = 0; i < kLines; ++i) {
                log->pass_begins(field, "\"sockets\":null");
                // A non-empty result is an error text; exit status 3 passes that failure to the
                // parent.
                if (!log->pass_ends("\"n\":" + std::to_string(i), 0).empty()) ::_exit(3);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const std::regex whole(
        R"re(\{"time":"[^"]+","mark":"(a+|b+)","n":(\d+),"interrupted":false,"exit_status":0\})re");
    int next[2] = {0, 0};
    const std::vector<std::string> lines = lines_of(dir.read("run.log"));
    // Exactly 400 lines: none lost and none split into two by the other program's writes.
    ASSERT_EQ(lines.size(), 2u * kLines);
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, whole)) << line.substr(0, 120);
        ASSERT_EQ(m[1].length(), static_cast<long>(kLength));
        // next[0] counts the lines of 'a', next[1] those of 'b'; the two programs' lines may
        // interleave, but each one's n must run 0, 1, 2 in turn.
        int& expected = next[m[1].str()[0] - 'a'];
        EXPECT_EQ(std::stoi(m[2]), expected++) << "each program's lines in its own order";
    }
}

// A full disk or a size limit in mid-line: the part written is taken back.
TEST(RunLog, ALineThatCannotBeWrittenWholeIsTakenBack) {
    test_support::TempDir dir;
    dir.write("run.log", "{\"earlier\":true}\n");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // A limit of 200 bytes lets the earlier 17-byte line stay but cuts the line of over 1000
        // bytes partway.
        const rlimit limit{200, 200};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        std::string error;
        auto log = platform::RunLog::open("run.log", error);
        if (!log) ::_exit(3);
        log->pass_begins("\"big\":\"" + std::string(1000, 'x') + "\"", "\"sockets\":null");
        ::_exit(log->pass_ends("\"n\":1", 0) == "File too large" ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Only the earlier line is left: the part of the big line that was written has been cut away
    // again.
    EXPECT_EQ(dir.read("run.log"), "{\"earlier\":true}\n");
}

TEST(RunLog, TimesInLocalTimeWithTheZonesOffset) {
    // TZ is saved and put back afterward so that later tests run in the zone they started with.
    const char* saved = std::getenv("TZ");
    const std::optional<std::string> before =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    struct Case {
        const char* tz;
        const char* text;
    };
    for (const Case& c :
         {Case{"UTC0", "1970-01-02T00:00:00+00:00"}, Case{"IST-05:30", "1970-01-02T05:30:00+05:30"},
          Case{"BRT+03", "1970-01-01T21:00:00-03:00"}}) {
        ::setenv("TZ", c.tz, 1);
        ::tzset();
        // 86400 seconds is one day after the epoch; POSIX TZ signs run the other way, so
        // "IST-05:30" is east of UTC (05:30, +05:30) and "BRT+03" is west (21:00 the day before,
        // -03:00).
        EXPECT_EQ(platform::iso8601_local(86400), c.text) << c.tz;
    }
    if (before)
        ::setenv("TZ", before->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}
