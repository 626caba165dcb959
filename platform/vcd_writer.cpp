/*
 * Writes a Value Change Dump through an OutputFile. Signals and scopes are declared first. begin
 * writes the header and the starting values, at() moves time forward, set, set_real and trigger
 * write changes, pause and resume gate them, and close commits the file. Output collects in a
 * buffer drained in chunks of about 64 KiB. The first write error is kept, stops all later output,
 * and keeps the file from being committed.
 */
#include "platform/vcd_writer.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace platform {

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;

// Width 64 is handled apart because shifting by 64 is undefined; width 4 gives 0xF.
std::uint64_t mask_of(int width) { return width >= 64 ? ~0ull : (1ull << width) - 1; }

}  // namespace

std::unique_ptr<VcdWriter> VcdWriter::create(const std::string& path, std::string& error) {
    OutputRefusal refusal;
    OutputOptions options;
    options.devices = true;
    std::unique_ptr<OutputFile> file = OutputFile::create(path, options, refusal);
    if (!file) {
        error = "cannot write the signal trace " + path + ": " + refusal.reason();
        return nullptr;
    }
    return std::unique_ptr<VcdWriter>(new VcdWriter(std::move(file), path));
}

VcdWriter::VcdWriter(std::unique_ptr<OutputFile> file, std::string path)
    : file_(std::move(file)), path_(std::move(path)) {
    // Headroom for the write that carries the buffer past kBufferBytes before put drains it.
    buffer_.reserve(kBufferBytes + 256);
}

// Closes at the last moment given to at(), so destruction adds no time.
VcdWriter::~VcdWriter() { close(origin_ + now_); }

VcdWriter::Signal VcdWriter::declare(Kind kind, std::string_view name, int width) {
    if (begun_) throw std::logic_error("VCD signals are declared before the first value");
    if (width < 1 || width > 64) throw std::invalid_argument("a VCD wire has 1 to 64 bits");
    Var var{};
    var.kind = kind;
    var.width = width;
    // Identifiers are short codes of the printable characters '!' to '~'.
    std::size_t n = vars_.size();
    // Base 94, lowest digit first: index 0 is "!", index 94 is "!\"", up to four characters.
    int length = 0;
    do {
        var.id[length++] = static_cast<char>('!' + n % 94);
        n /= 94;
    } while (n && length < 4);
    var.id[length] = '\0';
    vars_.push_back(var);

    // Reals are always declared 64 wide; only wires wider than one bit get a [width-1:0] range.
    const char* type = kind == Kind::Real ? "real" : kind == Kind::Event ? "event" : "wire";
    declarations_ += std::string(depth_ * 2, ' ') + "$var " + type + ' ' +
                     std::to_string(kind == Kind::Real ? 64 : width) + ' ' + var.id + ' ' +
                     std::string(name);
    if (kind == Kind::Wire && width > 1) declarations_ += " [" + std::to_string(width - 1) + ":0]";
    declarations_ += " $end\n";
    // A Signal is the index into vars_, used directly by set, set_real and trigger.
    return static_cast<Signal>(vars_.size() - 1);
}

void VcdWriter::scope(std::string_view name) {
    declarations_ += std::string(depth_ * 2, ' ') + "$scope module " + std::string(name) + " $end\n";
    ++depth_;
}

void VcdWriter::end_scope() {
    if (depth_ == 0) return;
    --depth_;
    declarations_ += std::string(depth_ * 2, ' ') + "$upscope $end\n";
}

VcdWriter::Signal VcdWriter::wire(std::string_view name, int width) {
    return declare(Kind::Wire, name, width);
}
VcdWriter::Signal VcdWriter::real(std::string_view name) { return declare(Kind::Real, name, 64); }
VcdWriter::Signal VcdWriter::event(std::string_view name) {
    return declare(Kind::Event, name, 1);
}

void VcdWriter::begin(std::uint64_t time_ns, std::string_view version) {
    // Only the first call counts. Scopes left open are closed so the header balances.
    if (begun_ || closed_) return;
    while (depth_ > 0) end_scope();
    begun_ = true;
    // The given time becomes #0; every later time is written relative to it.
    origin_ = time_ns;
    now_ = written_time_ = 0;

    char date[64] = "";
    const std::time_t wall = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&wall, &local)) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
    put("$date\n  ");
    put(date);
    put("\n$end\n$version\n  ");
    put(version);
    put("\n$end\n$timescale 1ns $end\n");
    put(declarations_);
    put("$enddefinitions $end\n#0\n$dumpvars\n");
    declarations_.clear();
    declarations_.shrink_to_fit();
    // Values set before begin are dumped as they are, and wires never set show as x. Events, and
    // reals never set, are left out.
    for (Var& var : vars_) {
        if (var.kind == Kind::Event) continue;
        if (var.known) {
            emit(var);
        } else if (var.kind == Kind::Wire) {
            put(var.width == 1 ? "x" : "bx ");
            put(var.id);
            put('\n');
        }
    }
    put("$end\n");
}

void VcdWriter::at(std::uint64_t time_ns) {
    // Earlier times count as 0, and a time not past the present one is ignored, so the trace never
    // goes back. A pending catch-up is written at the old moment, before time moves.
    const std::uint64_t relative = time_ns > origin_ ? time_ns - origin_ : 0;
    if (relative <= now_) return;
    if (catch_up_) catch_up();
    now_ = relative;
}

void VcdWriter::set(Signal signal, std::uint64_t value, std::uint64_t floating) {
    Var& var = vars_[signal];
    const std::uint64_t mask = mask_of(var.width);
    // Floating bits are cleared from the value, and both are cut to the width: width 4, value
    // 0x1F, floating 0x2 gives value 0xD, floating 0x2.
    var.value = value & mask & ~floating;
    var.floating = floating & mask;
    var.known = true;
    // The value is kept even when nothing is written, so begin or catch_up can show it later.
    if (!begun_ || paused_ || closed_) return;
    // A value equal to the one the file shows is not written again.
    if (var.shown && var.value == var.shown_value && var.floating == var.shown_floating) return;
    emit_time();
    emit(var);
}

void VcdWriter::set_real(Signal signal, double value) {
    Var& var = vars_[signal];
    var.real = value;
    var.known = true;
    if (!begun_ || paused_ || closed_) return;
    if (var.shown && var.real == var.shown_real) return;
    emit_time();
    emit(var);
}

// Events keep no state: one fired while paused is lost.
void VcdWriter::trigger(Signal event) {
    if (!begun_ || paused_ || closed_) return;
    emit_time();
    put('1');
    put(vars_[event].id);
    put('\n');
}

// A pending catch-up is written first, so the moment of resuming still shows every value.
void VcdWriter::pause() {
    if (catch_up_) catch_up();
    paused_ = true;
}

void VcdWriter::resume() {
    if (!paused_) return;
    paused_ = false;
    // The catch-up waits until at(), pause, flush or close ends the resume moment.
    catch_up_ = begun_ && !closed_;
}

// After a pause: every signal the file shows otherwise than it is, at the moment of resuming.
// Done when that moment is over, so that values set during it are written only once.
void VcdWriter::catch_up() {
    catch_up_ = false;
    for (Var& var : vars_) {
        if (var.kind == Kind::Event || !var.known) continue;
        const bool same = var.shown && (var.kind == Kind::Real
                                            ? var.real == var.shown_real
                                            : var.value == var.shown_value &&
                                                  var.floating == var.shown_floating);
        if (same) continue;
        emit_time();
        emit(var);
    }
}

void VcdWriter::emit_time() {
    // The time stamp goes out once per moment, just before its first change.
    if (now_ == written_time_) return;
    written_time_ = now_;
    char text[24];
    text[0] = '#';
    // Room for '#', the 20 digits of the largest 64-bit value, and the newline.
    char* end = std::to_chars(text + 1, text + sizeof text, now_).ptr;
    *end++ = '\n';
    put(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void VcdWriter::emit(Var& var) {
    char text[96];
    char* p = text;
    if (var.kind == Kind::Real) {
        *p++ = 'r';
        // Six significant digits in general form.
        p = std::to_chars(p, text + 40, var.real, std::chars_format::general, 6).ptr;
        *p++ = ' ';
        var.shown_real = var.real;
    } else if (var.width == 1) {
        *p++ = var.floating ? 'z' : (var.value ? '1' : '0');
    } else {
        *p++ = 'b';
        int top = var.width - 1;
        // Leading zeros may go; a value with z bits is written whole.
        if (!var.floating)
            while (top > 0 && !(var.value >> top & 1)) --top;
        for (int k = top; k >= 0; --k)
            *p++ = (var.floating >> k & 1) ? 'z' : (var.value >> k & 1) ? '1' : '0';
        *p++ = ' ';
    }
    var.shown_value = var.value;
    var.shown_floating = var.floating;
    var.shown = true;
    for (const char* id = var.id; *id;) *p++ = *id++;
    *p++ = '\n';
    put(std::string_view(text, static_cast<std::size_t>(p - text)));
}

void VcdWriter::put(std::string_view text) {
    // After close or an error, text is dropped.
    if (closed_ || !error_.empty()) return;
    buffer_.insert(buffer_.end(), text.begin(), text.end());
    if (buffer_.size() >= kBufferBytes) drain();
}

void VcdWriter::put(char c) { put(std::string_view(&c, 1)); }

void VcdWriter::drain() {
    // After an error the buffer is discarded instead of written.
    if (buffer_.empty() || !error_.empty()) {
        buffer_.clear();
        return;
    }
    if (!file_->write(buffer_.data(), buffer_.size())) fail(file_->error());
    buffer_.clear();
}

void VcdWriter::fail(const std::string& why) {
    // Only the first reason is kept. An empty one becomes the text for EIO.
    if (error_.empty()) error_ = why.empty() ? std::strerror(EIO) : why;
}

bool VcdWriter::flush() {
    // flush writes out what is buffered but commits nothing, and reports whether an error has
    // occurred.
    if (closed_) return error_.empty();
    if (catch_up_) catch_up();
    drain();
    return error_.empty();
}

bool VcdWriter::close(std::uint64_t time_ns) {
    if (closed_) return error_.empty();
    if (begun_) {
        // Moving to `time_ns` and stamping it makes the trace last until then even without a
        // change at that moment.
        at(time_ns);
        if (catch_up_) catch_up();
        emit_time();
    }
    drain();
    // A trace that could not be written whole is not put in place.
    if (error_.empty() && !file_->commit()) fail(file_->error());
    file_.reset();
    // Every later call returns at once, and repeated closes report the same result.
    closed_ = true;
    return error_.empty();
}

}  // namespace platform
