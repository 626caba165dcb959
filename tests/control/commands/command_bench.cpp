/*
 * Runs one command-line command on the bench the way a separate program run would. The socket set
 * and start-up are redone, standard output and error go to in-memory streams, and the parsed line
 * is routed to the usage error, the device list, the settings-file check or the command itself.
 * Small helpers build expected data: a chip's bytes, text with folded lines joined, seeded byte
 * patterns, and bytes as a string.
 */
#include "tests/control/commands/command_bench.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "control/commands/command_runner.h"
#include "control/screen/main_menu.h"

namespace commands_test {

using namespace control;

namespace {

// A stream that collects what is written to it.
class CaughtStream {
  public:
    CaughtStream() : file_(open_memstream(&data_, &size_)) {}
    // Closing comes before freeing because fclose writes the final buffer pointer and size, which
    // free then releases.
    ~CaughtStream() {
        if (file_) std::fclose(file_);
        std::free(data_);
    }
    std::FILE* file() { return file_; }
    std::string text() {
        // Flushing brings data_ and size_ up to what has been written so far.
        std::fflush(file_);
        return std::string(data_, size_);
    }

  private:
    // Declared before file_ so that its initialiser runs first; otherwise it would reset the
    // pointer open_memstream has just set.
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

}  // namespace

// Rebuilding the sockets and calling start_up on each call makes every run begin from the same
// state. The rack's chips and the directory's files are not touched here, so they carry over
// between runs.
CommandRun CommandBench::run(const std::vector<std::string_view>& args) {
    // Each command is a program run of its own: nothing of the last one remains.
    programmer.sockets = SocketSet{};
    programmer.sockets.working_count = static_cast<std::uint16_t>(socket_count(programmer.model));
    start_up(programmer);

    // Both streams live until run returns, after their text has been copied into the result.
    CaughtStream out, err;
    CommandRun result;
    const ParsedCommandLine parsed = parse_command_line(programmer.model, args);
    CommandStreams io{out.file(), err.file(), nullptr};
    CommandSurroundings around;
    around.interrupted_passes = interrupted_passes;
    around.put_away = put_away;
    if (!parsed.line) {
        result.status =
            command_line_error(programmer.model, args, parsed.error, out.file(), err.file());
    } else if (parsed.line->command == Command::devices) {
        result.status = list_devices(*parsed.line, out.file());
    } else if (const auto refused =
                   check_settings_file(programmer.model, *parsed.line, io, around)) {
        result.status = *refused;
    } else {
        result.status = run_command(programmer, *parsed.line, io, around);
    }
    result.out = out.text();
    result.err = err.text();
    return result;
}

std::vector<std::uint8_t> CommandBench::chip_bytes(int socket, std::uint32_t address,
                                                   std::uint32_t count) const {
    // address plus count must lie within the chip's contents.
    const auto contents = rack.chip(socket).contents();
    return std::vector<std::uint8_t>(contents.begin() + address,
                                     contents.begin() + address + count);
}

std::string unfolded(std::string text) {
    // Each newline followed by two spaces becomes one space, so "a\n  b" turns into "a b". The
    // search restarts from the front after every replacement.
    for (std::size_t at; (at = text.find("\n  ")) != std::string::npos;) text.replace(at, 3, " ");
    return text;
}

std::vector<std::uint8_t> pattern(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    // Taking the value modulo 0xFF gives 0 to 254, so no byte is FF, the blank value. The same
    // seed always yields the same bytes.
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random() % 0xFF);  // never FF
    return bytes;
}

std::string as_text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace commands_test
