/*
 * Parses a Value Change Dump in two phases: header sections, each a $keyword ... $end run that may
 * span lines, build a table of signals under their dotted full names and a map from identifier
 * codes to those names, and once $enddefinitions closes, each value word is matched to its signal
 * through that map and stored in order under the current #time. Every check of form throws through
 * malformed with the file name and line. Queries look a name up through signal(), which throws
 * std::out_of_range for unknown names; value_at binary-searches a signal's changes and the stretch
 * queries scan them through stretches_where.
 */
#include "tests/support/vcd_reader.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

namespace {

// Always throws, prefixing "path:line: " to the message; [[noreturn]] lets each check be a bare if
// with no else.
[[noreturn]] void malformed(const std::string& path, int line, const std::string& what) {
    throw std::runtime_error(path + ":" + std::to_string(line) + ": " + what);
}

// Walks the changes in order, remembering whether the previous value was at the level; a repeated
// value at the level neither ends nor restarts a run. A run opening at time 0 gets start ~0ull and
// is dropped when it closes, and a run open at the last change is never pushed. Example, level
// '1', changes #0 "0", #10 "1", #25 "0", #40 "1": one stretch {10, 15}; the run from 40 is left
// out.
template <typename Predicate>
std::vector<VcdStretch> stretches_where(const std::vector<VcdChange>& changes, Predicate at_level) {
    std::vector<VcdStretch> found;
    bool inside = false;
    std::uint64_t start = 0;
    for (const VcdChange& change : changes) {
        const bool now = at_level(change.value);
        if (now && !inside && change.time > 0) start = change.time;
        if (now && !inside && change.time == 0) start = ~0ull;  // running from the start
        if (!now && inside && start != ~0ull) found.push_back({start, change.time - start});
        inside = now;
    }
    return found;
}

}  // namespace

VcdFile VcdFile::read(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    VcdFile file;
    // Filled together with signals_, so every code found here names an existing signal.
    std::map<std::string, std::string> by_id;  // identifier code -> full name
    // Stack of open $scope names, joined with dots into each variable's full name.
    std::vector<std::string> scopes;
    // definitions stays true until $enddefinitions; have_time records whether any #time has been
    // read yet.
    bool definitions = true, have_time = false;
    std::uint64_t time = 0;
    std::string line;
    // Line count for error messages, starting at 1.
    int number = 0;
    std::string block;  // a $keyword ... $end section of the header still open
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string word;
        if (definitions) {
            while (words >> word) {
                // Inside an open section words accumulate until $end, so a section may run over
                // several lines or share a line with another.
                if (!block.empty()) {
                    if (word == "$end") {
                        // The first word of the section is its keyword and the rest are its
                        // arguments; for "$var wire 1 ! CE_n $end" that gives kind "wire", width
                        // 1, code "!" and name "CE_n".
                        std::istringstream parts(block);
                        std::string keyword;
                        parts >> keyword;
                        std::vector<std::string> args;
                        for (std::string a; parts >> a;) args.push_back(a);
                        if (keyword == "$scope") {
                            // A scope needs exactly its type and its name; only the name is
                            // pushed.
                            if (args.size() != 2) malformed(path, number, "bad $scope");
                            scopes.push_back(args[1]);
                        } else if (keyword == "$upscope") {
                            if (scopes.empty()) malformed(path, number, "$upscope outside a scope");
                            scopes.pop_back();
                        } else if (keyword == "$var") {
                            if (args.size() < 4) malformed(path, number, "bad $var");
                            std::string name;
                            // Open scopes socket1 then CE_n give "socket1.CE_n"; arguments past
                            // the fourth are ignored.
                            for (const std::string& s : scopes) name += s + ".";
                            name += args[3];
                            Signal signal;
                            signal.kind = args[0];
                            signal.width = std::stoi(args[1]);
                            if (signal.kind != "wire" && signal.kind != "real" && signal.kind != "event")
                                malformed(path, number, "unknown type " + signal.kind);
                            // Both a repeated full name and a repeated identifier code are
                            // refused, so codes and names map one to one.
                            if (file.signals_.count(name)) malformed(path, number, "twice: " + name);
                            if (by_id.count(args[2])) malformed(path, number, "code used twice");
                            by_id[args[2]] = name;
                            file.signals_[name] = signal;
                        } else if (keyword == "$timescale") {
                            // The timescale arguments are joined with no space ("1 ns" becomes
                            // "1ns"), the version with single spaces.
                            for (const std::string& a : args) file.timescale += a;
                        } else if (keyword == "$version") {
                            for (const std::string& a : args)
                                file.version += (file.version.empty() ? "" : " ") + a;
                        } else if (keyword == "$enddefinitions") {
                            if (!scopes.empty()) malformed(path, number, "scope left open");
                            definitions = false;
                        }
                        // Any other keyword, such as $date or $comment, is dropped here with its
                        // arguments.
                        block.clear();
                    } else {
                        block += (block.empty() ? "" : " ") + word;
                    }
                } else if (word[0] == '$') {
                    // A $word outside a section opens one; its arguments follow in later words.
                    block = word;
                } else {
                    malformed(path, number, "text outside a section: " + word);
                }
            }
            continue;
        }
        // After the header, each word is a marker to skip, a #time, or a value.
        while (words >> word) {
            // These markers are skipped so the initial values count as ordinary changes at the
            // current time, normally #0.
            if (word == "$dumpvars" || word == "$end" || word == "$dumpall") continue;
            if (word[0] == '#') {
                // Times must rise strictly; each one is kept in times_, whether or not any change
                // follows it.
                const std::uint64_t t = std::stoull(word.substr(1));
                if (have_time && t <= time) malformed(path, number, "time does not rise: " + word);
                time = t;
                have_time = true;
                file.times_.push_back(t);
                continue;
            }
            if (!have_time) malformed(path, number, "a value before the first time");
            std::string value, id;
            // Vector and real values carry their code as the next word: "b101 %" gives value "101"
            // and code "%".
            if (word[0] == 'b' || word[0] == 'r') {
                value = word.substr(1);
                if (!(words >> id)) malformed(path, number, "value without a code");
            } else {
                // A scalar is one character with the code glued on: "1!" gives "1" and "!". Only
                // lowercase x and z are accepted.
                value = word.substr(0, 1);
                id = word.substr(1);
                if (value.find_first_of("01xz") != 0) malformed(path, number, "bad value " + word);
            }
            auto found = by_id.find(id);
            if (found == by_id.end()) malformed(path, number, "undeclared code " + id);
            Signal& signal = file.signals_[found->second];
            if (signal.kind == "wire") {
                // A wire value must be non-empty, use only 0, 1, x and z, and be no wider than the
                // declared width.
                if (value.empty() || value.find_first_not_of("01xz") != std::string::npos ||
                    static_cast<int>(value.size()) > signal.width)
                    malformed(path, number, "bad value for " + found->second);
                // Left-extend as VCD does: with 0, unless the first bit is x or z.
                const char pad = value[0] == 'x' || value[0] == 'z' ? value[0] : '0';
                // Width 4: "b1" becomes "0001", "bz" becomes "zzzz", "bx1" becomes "xxx1".
                value.insert(0, signal.width - value.size(), pad);
            } else if (signal.kind == "real") {
                // The whole text must be consumed, so a real such as "1.5V" is refused; event
                // values pass unchecked.
                std::size_t used = 0;
                std::stod(value, &used);
                if (used != value.size()) malformed(path, number, "bad real " + value);
            }
            // Several changes of one signal at one time are all kept; value_at then returns the
            // last of them.
            signal.changes.push_back({time, value});
        }
    }
    // A file that ends while still in the header is refused, even an empty one.
    if (definitions) malformed(path, number, "no $enddefinitions");
    return file;
}

const VcdFile::Signal& VcdFile::signal(const std::string& name) const {
    auto found = signals_.find(name);
    if (found == signals_.end()) throw std::out_of_range("no signal " + name);
    return found->second;
}

std::vector<std::string> VcdFile::names() const {
    std::vector<std::string> all;
    // Map order, so names come back sorted by byte value.
    for (const auto& [name, signal] : signals_) all.push_back(name);
    return all;
}

std::string VcdFile::kind(const std::string& name) const { return signal(name).kind; }
int VcdFile::width(const std::string& name) const { return signal(name).width; }
const std::vector<VcdChange>& VcdFile::changes(const std::string& name) const {
    return signal(name).changes;
}

std::string VcdFile::value_at(const std::string& name, std::uint64_t time) const {
    const auto& changes = signal(name).changes;
    // upper_bound finds the first change strictly after time, so its predecessor is the last
    // change at or before it. Changes at #0 and #10: value_at at 5 gives the #0 value, at 10 the
    // #10 value.
    auto after = std::upper_bound(changes.begin(), changes.end(), time,
                                  [](std::uint64_t t, const VcdChange& c) { return t < c.time; });
    return after == changes.begin() ? "x" : std::prev(after)->value;
}

long long VcdFile::number_at(const std::string& name, std::uint64_t time) const {
    const std::string value = value_at(name, time);
    // Any character other than 0 or 1, including the "x" before the first change, gives -1;
    // otherwise the bits are read as base 2.
    if (value.find_first_not_of("01") != std::string::npos) return -1;
    return std::stoll(value, nullptr, 2);
}

double VcdFile::real_at(const std::string& name, std::uint64_t time) const {
    const std::string value = value_at(name, time);
    // Before the first change the value is "x", read as 0.0.
    return value == "x" ? 0.0 : std::stod(value);
}

std::vector<VcdStretch> VcdFile::stretches(const std::string& name, char level) const {
    return stretches_where(signal(name).changes,
                           [level](const std::string& v) { return v.size() == 1 && v[0] == level; });
}

std::vector<VcdStretch> VcdFile::stretches_above(const std::string& name, double threshold) const {
    // Inclusive: a value exactly at threshold counts as above it.
    return stretches_where(signal(name).changes,
                           [threshold](const std::string& v) { return std::stod(v) >= threshold; });
}

}  // namespace test_support
