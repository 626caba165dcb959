/*
 * Folds a long line at blanks into lines that fit kTextColumns. Each pass of the loop picks one
 * blank, appends the text before it and then the continuation, drops the blank, and goes on with
 * the rest. When no blank is left at or past the limit, the loop stops and the rest stays whole.
 */
#include "control/commands/folded_line.h"

namespace control {

namespace {

constexpr std::string_view kContinuation = "\n  ";

bool ends_clause(char c) {
    return c == ',' || c == ':' || c == ';';
}

}  // namespace

std::string folded_line(std::string_view line) {
    std::string text;
    std::size_t width = kTextColumns;
    while (line.size() > width) {
        // A blank at `at` leaves the `at` characters before it on this line.
        std::size_t cut = std::string_view::npos, plain = std::string_view::npos;
        // The scan starts at index `width`, which exists because the line is longer than `width`.
        // A blank found there still leaves exactly `width` characters on this line.
        for (std::size_t at = width; at > 0; --at) {
            if (line[at] != ' ') continue;
            if (plain == std::string_view::npos) plain = at;
            if (at > width / 2 && ends_clause(line[at - 1])) {
                cut = at;
                break;
            }
        }
        if (cut == std::string_view::npos) cut = plain;
        if (cut == std::string_view::npos) cut = line.find(' ', width);  // one long word
        if (cut == std::string_view::npos) break;
        text.append(line.substr(0, cut)).append(kContinuation);
        line.remove_prefix(cut + 1);
        // Every later line starts with two blanks, so its text may take only 78 columns: 2 + 78 =
        // 80.
        width = kTextColumns - (kContinuation.size() - 1);
    }
    return text.append(line);
}

}  // namespace control
