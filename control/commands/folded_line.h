#pragma once
// The commands' own lines on a terminal of 80 columns: a line that names files, zones and
// chips can run longer, and is then folded into lines that fit.

#include <cstddef>
#include <string>
#include <string_view>

namespace control {

inline constexpr std::size_t kTextColumns = 80;

// `line` as lines of at most kTextColumns columns, broken at blanks (after a comma, colon or
// semicolon where one lies in the line's second half), each later line begun with two blanks.
// Joining every "\n  " back into one blank gives `line` again; a word longer than a line is
// left whole.
std::string folded_line(std::string_view line);

}  // namespace control
