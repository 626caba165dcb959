#pragma once
// The run log of a production run: one JSON object a line for every device pass, appended to a
// file that several programs may share. A line goes out in one write to a file opened for
// appending, under an exclusive lock of the file, so that the lines of two programs never mix;
// it is flushed to the disk before the program goes on, so that a crash loses at most the pass
// under way. The file is never replaced or truncated.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

class RunLog {
  public:
    // Opens `path` for appending, creating it. What is no file (a FIFO, a socket, a directory,
    // a block device) is refused without waiting; a character device is written in place.
    // nullptr and `error` ("run.log: a FIFO, not a file") when it cannot be used.
    static std::unique_ptr<RunLog> open(const std::string& path, std::string& error);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    const std::string& path() const { return path_; }

    // A device pass begins. `fields`: the members known before it, as JSON text
    // ("\"operation\":\"program\",..."); `if_cut_short`: the members that stand for its results
    // should it never end. Until it ends, interrupted() writes it.
    void pass_begins(std::string fields, std::string if_cut_short);
    // The device address the pass has reached (any thread may ask meanwhile).
    void pass_reached(std::uint32_t address) { reached_.store(address, std::memory_order_relaxed); }
    // The pass is over: {"time":..., fields, results, "interrupted":false, "exit_status":N}.
    // Returns "" or why the line could not be written.
    std::string pass_ends(std::string_view results, int exit_status);
    // The pass is given up without a line (nothing of it reached a chip).
    void pass_dropped();
    // From a signal's thread, before the program ends with 128 + the signal: the pass under
    // way, if any, with "interrupted":true and the address it had reached.
    void interrupted(int signal_number);

  private:
    RunLog(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    std::string write_line(const std::string& line);

    std::string path_;
    int fd_;
    std::mutex mutex_;  // one pass record, ended by the program or by a signal, not both
    bool open_pass_ = false;
    std::string fields_;
    std::string if_cut_short_;
    std::atomic<std::int64_t> reached_{-1};
};

// `when` in local time as ISO 8601 with the zone's offset: "2025-03-14T09:26:53+01:00".
std::string iso8601_local(std::time_t when);

}  // namespace platform
