/*
 * Checks dir_pattern_matches against a table of pattern, name and expected result, covering case,
 * both wildcards, the extension rules and bytes above the ASCII range.
 */
#include "platform/command_interpreter/dir_pattern.h"

#include <gtest/gtest.h>

using platform::dir_pattern_matches;

TEST(DirPattern, WildcardsAndTheDosRulesForDots) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // clang-format off
    const Case cases[] = {
        {"TEST.BIN", "test.bin", true},  // either case
        {"test.bin", "TEST.BIN", true},
        {"TEST.BIN", "TEST.BI", false},
        {"*.BIN", "a.bin", true},
        {"*.BIN", "a.bin.old", false},
        {"*.BIN", "a.tar.bin", true},
        {"*", "README", true},
        {"*", "a.b.c", true},
        {"*.*", "README", true},  // "*.*" is every name
        {"*.*", "a.bin", true},
        {"?.BIN", "a.bin", true},
        {"?.BIN", "ab.bin", false},
        {"?.BIN", ".bin", false},
        {"A?C*", "abcdef", true},
        {"*C", "abcabd", false},
        {"*b*d", "abcabd", true},
        {"TEST", "test.bin", true},  // no dot: any extension
        {"TEST", "test", true},
        {"TEST", "testing", false},
        {"TEST.*", "test", true},
        {"TEST.*", "test.x.y", true},
        {"*.", "README", true},  // a final dot: names without an extension
        {"*.", "a.bin", false},
        {"R*.", "readme", true},
        {"", "a", false},
        {"\xE4*", "\xE4x", true},  // other bytes match only themselves
        {"\xE4*", "\xC4x", false},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(dir_pattern_matches(c.pattern, c.name), c.matches)
            << c.pattern << " / " << c.name;
}
