#pragma once
// A Value Change Dump (IEEE 1364 VCD) written as the run goes: signals are declared in scopes,
// then only their changes are written, each under its time in nanoseconds. Memory stays bounded
// whatever the length of the run: one small buffer, flushed to the file as it fills.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/output_file.h"

namespace platform {

class VcdWriter {
  public:
    using Signal = std::uint32_t;

    // Starts the new file that replaces `path` when the writer is closed (a character device is
    // written as the run goes). nullptr and `error` when it cannot be written.
    static std::unique_ptr<VcdWriter> create(const std::string& path, std::string& error);
    ~VcdWriter();
    VcdWriter(const VcdWriter&) = delete;
    VcdWriter& operator=(const VcdWriter&) = delete;

    // --- declarations, all of them before begin() ---
    void scope(std::string_view name);  // a module scope inside the current one
    void end_scope();
    Signal wire(std::string_view name, int width = 1);  // logic, 1 to 64 bits
    Signal real(std::string_view name);                 // a voltage, in volts
    Signal event(std::string_view name);                // a moment (a hazard)

    // Writes the declarations and the values set so far (a signal never set starts as x).
    // `time_ns` becomes time 0 of the file.
    void begin(std::uint64_t time_ns, std::string_view version);

    // --- values, at the current time (never earlier than the last one) ---
    void at(std::uint64_t time_ns);
    // Bit k of `floating` set: bit k is z (driven by nobody).
    void set(Signal signal, std::uint64_t value, std::uint64_t floating = 0);
    void set_real(Signal signal, double value);
    void trigger(Signal event);

    // While paused nothing is written, but values are kept; resuming writes, at that moment,
    // every signal whose value differs from what the file last showed.
    void pause();
    void resume();
    bool paused() const { return paused_; }

    // Pushes what is buffered to the new file. False once anything failed (see error()).
    bool flush();
    // Writes the final time and puts the file in place (not when anything failed, so that a
    // trace is there whole or not at all); nothing more is written afterwards.
    bool close(std::uint64_t time_ns);
    // Why writing failed; "" while all is well.
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

  private:
    enum class Kind : std::uint8_t { Wire, Real, Event };
    struct Var {
        Kind kind;
        int width;
        char id[5];
        std::uint64_t value = 0, floating = 0;
        double real = 0;
        std::uint64_t shown_value = 0, shown_floating = 0;
        double shown_real = 0;
        bool known = false;  // x until set
        bool shown = false;  // the file shows a value (not x)
    };

    VcdWriter(std::unique_ptr<OutputFile> file, std::string path);
    Signal declare(Kind kind, std::string_view name, int width);
    void catch_up();
    void emit_time();
    void emit(Var& var);
    void put(std::string_view text);
    void put(char c);
    void drain();
    void fail(const std::string& why);

    std::unique_ptr<OutputFile> file_;
    std::string path_;
    std::vector<Var> vars_;
    std::string declarations_;
    int depth_ = 0;
    bool begun_ = false;
    bool closed_ = false;
    bool paused_ = false;
    bool catch_up_ = false;
    std::uint64_t origin_ = 0;
    std::uint64_t now_ = 0;         // relative to origin_
    std::uint64_t written_time_ = 0;  // the last "#t" in the file
    std::vector<char> buffer_;
    std::string error_;
};

}  // namespace platform
