/*
 * Matches DIR name patterns with * and ?, ignoring the case of ASCII letters. A trailing dot asks
 * for names without a dot. A pattern without a dot also matches names with any extension, and
 * "X.*" also matches plain "X".
 */
#include "platform/command_interpreter/dir_pattern.h"

#include <string>

namespace platform {

namespace {

char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Plain wildcard match; on a mismatch the last * takes one more character.
bool glob(std::string_view pattern, std::string_view name) {
    constexpr std::size_t kNone = std::string_view::npos;
    std::size_t p = 0, n = 0, star = kNone, star_name = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_name = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++p;
            ++n;
        } else if (star != kNone) {
            // Backtracks: the last * swallows one more name character and matching resumes just
            // after it.
            p = star + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Trailing stars have matched the empty rest.
    return p == pattern.size();
}

}  // namespace

bool dir_pattern_matches(std::string_view pattern, std::string_view name) {
    // An empty pattern matches nothing.
    if (pattern.empty()) return false;
    if (pattern.back() == '.') {
        pattern.remove_suffix(1);
        // "*." matches "MAKEFILE" but not "A.TXT".
        return name.find('.') == std::string_view::npos && glob(pattern, name);
    }
    if (glob(pattern, name)) return true;
    // "DATA.*" also matches "DATA".
    if (pattern.ends_with(".*")) return glob(pattern.substr(0, pattern.size() - 2), name);
    // "DATA" also matches "DATA.BIN" via "DATA.*".
    if (pattern.find('.') == std::string_view::npos) return glob(std::string(pattern) + ".*", name);
    return false;
}

}  // namespace platform
