/*
 * Checks translate_key, which appends the codes for one key to a vector. A character gives its
 * CP437 byte or nothing. A curses function key gives 0 and a scan code, or a single control code.
 * Keys without an equivalent give nothing.
 */
#include "platform/key_translation.h"

#include "platform/keyboard.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <gtest/gtest.h>

#include <vector>

using platform::translate_key;
namespace scan = platform::scan;

namespace {

// Starts from an empty vector, so each case sees only the codes of its own key.
std::vector<int> translated(int key, bool is_function_key) {
    std::vector<int> out;
    translate_key(key, is_function_key, out);
    return out;
}

}  // namespace

TEST(KeyTranslation, PlainKeys) {
    struct Case {
        int key;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {13, {13}},  // Enter (nonl: the terminal sends CR)
        {10, {10}},  // Ctrl-J
        {127, {8}},  // the backspace key as most terminals send it
        {8, {8}},    // Ctrl-H
        {27, {27}},  // Esc
        {24, {24}},  // Ctrl-X
        {9, {9}},    // Tab
        {'a', {'a'}},     {'Q', {'Q'}}, {'7', {'7'}}, {' ', {' '}}, {0x00FC, {0x81}},  // ü
        {0x2554, {0xC9}},                                                              // ╔
        {0x00A0, {0xFF}},  // no-break space
        {0x20AC, {}},      // € has no byte
        {0, {}},           // NUL would read as the first half of an extended key
    };
    for (const auto& c : cases) EXPECT_EQ(translated(c.key, false), c.codes) << "key " << c.key;
}

TEST(KeyTranslation, FunctionKeys) {
    struct Case {
        int key;
        std::vector<int> codes;
    };
    // KEY_A1 and KEY_C3, the keypad's corners, land on Home and PageDown; KEY_F(13) and the resize
    // and mouse events append nothing.
    const Case cases[] = {
        {KEY_BACKSPACE, {8}},
        {KEY_ENTER, {13}},
        {KEY_UP, {0, scan::kUp}},
        {KEY_DOWN, {0, scan::kDown}},
        {KEY_LEFT, {0, scan::kLeft}},
        {KEY_RIGHT, {0, scan::kRight}},
        {KEY_HOME, {0, scan::kHome}},
        {KEY_END, {0, scan::kEnd}},
        {KEY_PPAGE, {0, scan::kPageUp}},
        {KEY_NPAGE, {0, scan::kPageDown}},
        {KEY_IC, {0, scan::kInsert}},
        {KEY_DC, {0, scan::kDelete}},
        {KEY_A1, {0, scan::kHome}},
        {KEY_C3, {0, scan::kPageDown}},
        {KEY_F(1), {0, 0x3B}},
        {KEY_F(2), {0, 0x3C}},
        {KEY_F(10), {0, 0x44}},
        {KEY_F(11), {0, 0x85}},
        {KEY_F(12), {0, 0x86}},
        {KEY_F(13), {}},
        {KEY_RESIZE, {}},
        {KEY_MOUSE, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(translated(c.key, true), c.codes) << "key " << c.key;
}

// translate_key never clears its output: the leading 'x' stays, and the extended key adds its two
// codes after it.
TEST(KeyTranslation, AppendsToWhatIsThere) {
    std::vector<int> out{'x'};
    translate_key(KEY_UP, true, out);
    translate_key('y', false, out);
    EXPECT_EQ(out, (std::vector<int>{'x', 0, scan::kUp, 'y'}));
}
