#pragma once
// A small reader of Value Change Dump files for tests: it checks that the file is well formed
// (balanced scopes, every change of a declared signal, times rising) and keeps every signal's
// changes under its full name ("socket1.CE_n").

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace test_support {

struct VcdChange {
    std::uint64_t time = 0;
    // "0", "1", "x" or "z" for one bit; the bits, most significant first, for a vector; the
    // number for a real; "1" for an event.
    std::string value;

    bool operator==(const VcdChange&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const VcdChange& c) {
        return out << "#" << c.time << " " << c.value;
    }
};

// A stretch of time during which a one-bit wire or a voltage was at a level.
struct VcdStretch {
    std::uint64_t start = 0;
    std::uint64_t width = 0;
    std::uint64_t end() const { return start + width; }
};

class VcdFile {
  public:
    // Throws std::runtime_error, naming the line, when the file is not a well-formed VCD.
    static VcdFile read(const std::string& path);

    std::string timescale;
    std::string version;
    bool has(const std::string& name) const { return signals_.count(name) != 0; }
    std::vector<std::string> names() const;
    std::string kind(const std::string& name) const;  // "wire", "real" or "event"
    int width(const std::string& name) const;
    // In order of time; the initial values first, at time 0.
    const std::vector<VcdChange>& changes(const std::string& name) const;
    // Every time under which the file lists a change (the initial values at 0 included).
    const std::vector<std::uint64_t>& times() const { return times_; }
    std::uint64_t end_time() const { return times_.empty() ? 0 : times_.back(); }

    // The value at `time` (after the changes at that time); "x" before the first.
    std::string value_at(const std::string& name, std::uint64_t time) const;
    // A vector or wire as a number; -1 while any bit is x or z.
    long long number_at(const std::string& name, std::uint64_t time) const;
    double real_at(const std::string& name, std::uint64_t time) const;

    // Stretches during which a one-bit wire reads `level`; one still running at the end is left
    // out, and so is one running from time 0.
    std::vector<VcdStretch> stretches(const std::string& name, char level) const;
    // Stretches during which a real is at least `threshold`, under the same rules.
    std::vector<VcdStretch> stretches_above(const std::string& name, double threshold) const;

  private:
    struct Signal {
        std::string kind;
        int width = 1;
        std::vector<VcdChange> changes;
    };
    const Signal& signal(const std::string& name) const;

    std::map<std::string, Signal> signals_;
    std::vector<std::uint64_t> times_;
};

}  // namespace test_support
