/*
 * Checks folded_line against a table of lines. Each folded form must match exactly, and joining
 * its breaks back must give the original line. Any output line with a blank past its indent must
 * fit in 80 columns.
 */
#include "control/commands/folded_line.h"

#include <gtest/gtest.h>

#include <string>

using control::folded_line;

namespace {

std::string joined(std::string text) {
    // Each break swaps one blank for a newline and a two-space indent, so the three characters
    // become one blank again: "a,\n  b" joins to "a, b".
    for (std::size_t at; (at = text.find("\n  ")) != std::string::npos;) text.replace(at, 3, " ");
    return text;
}

}  // namespace

TEST(FoldedLine, FitsEightyColumnsAndJoinsBackWhole) {
    // In the later-line case, x70 plus a blank plus a39 is 110 columns, so it breaks after x70.
    // Then 2 + 39 + 1 + 39 = 81 exceeds 80, forcing a second break before b39.
    const std::string x70(70, 'x'), x74(74, 'x'), a39(39, 'a'), b39(39, 'b');
    struct Case {
        const char* name;
        std::string line;
        std::string folded;
    };
    const Case cases[] = {
        {"a line that fits stays", "socket 1: ok", "socket 1: ok"},
        {"80 columns fit", std::string(40, 'a') + " " + std::string(39, 'b'),
         std::string(40, 'a') + " " + std::string(39, 'b')},
        {"broken after the last comma in the line's second half",
         "27/27C/x64A INTL, sockets 1-4, zone 0000-1FFF@0000, fw.bin (binary) 0000-1FFF "
         "checksum 0154, defaults (no eprom4.dat)",
         "27/27C/x64A INTL, sockets 1-4, zone 0000-1FFF@0000,\n"
         "  fw.bin (binary) 0000-1FFF checksum 0154, defaults (no eprom4.dat)"},
        {"after a colon",
         "warning: socket 4 holds a chip outside the working sockets: it gets the programming "
         "pulses too",
         "warning: socket 4 holds a chip outside the working sockets:\n"
         "  it gets the programming pulses too"},
        {"no comma in the second half: at the last blank that fits", "a, " + x74 + " bb cc",
         "a, " + x74 + " bb\n  cc"},
        {"a word longer than a line stays whole", "name " + std::string(90, 'n') + " end",
         "name\n  " + std::string(90, 'n') + "\n  end"},
        {"a later line keeps 78 columns for the text", x70 + " " + a39 + " " + b39,
         x70 + "\n  " + a39 + "\n  " + b39},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string text = folded_line(k.line);
        EXPECT_EQ(text, k.folded);
        EXPECT_EQ(joined(text), k.line);
        // The last line has no newline, so end becomes text.size() and at then passes size, which
        // stops the loop.
        for (std::size_t at = 0, end; at <= text.size(); at = end + 1) {
            end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::size_t width = end - at;
            // A line with a blank after its indent could have been broken to fit.
            if (text.substr(at, width).find(' ', 2) != std::string::npos) {
                // The 90-n word has no blank past its indent, so that line is exempt from the
                // limit.
                EXPECT_LE(width, 80u);
            }
        }
    }
}
