#include "platform/key_translation.h"

#include "platform/cp437.h"
#include "platform/keyboard.h"

// Only the KEY_* constants are used here; the library itself is linked into the programs alone.
#define NCURSES_NOMACROS
#include <curses.h>

#include <cstdint>
#include <optional>

namespace platform {

namespace {

std::optional<std::uint8_t> scan_code_of(int key) {
    if (key >= KEY_F(1) && key <= KEY_F(10)) {
        return static_cast<std::uint8_t>(scan::kF1 + (key - KEY_F(1)));
    }
    switch (key) {
        case KEY_F(11):
            return scan::kF11;
        case KEY_F(12):
            return scan::kF12;
        case KEY_UP:
            return scan::kUp;
        case KEY_DOWN:
            return scan::kDown;
        case KEY_LEFT:
            return scan::kLeft;
        case KEY_RIGHT:
            return scan::kRight;
        // The keypad's corner keys are Home, PgUp, End and PgDn on the PC keypad too.
        case KEY_HOME:
        case KEY_A1:
            return scan::kHome;
        case KEY_END:
        case KEY_C1:
            return scan::kEnd;
        case KEY_PPAGE:
        case KEY_A3:
            return scan::kPageUp;
        case KEY_NPAGE:
        case KEY_C3:
            return scan::kPageDown;
        case KEY_IC:
            return scan::kInsert;
        case KEY_DC:
            return scan::kDelete;
        default:
            return std::nullopt;
    }
}

}  // namespace

void translate_key(int key, bool is_function_key, std::vector<int>& out) {
    if (is_function_key) {
        if (key == KEY_BACKSPACE) {
            out.push_back(key::kBackspace);
        } else if (key == KEY_ENTER) {
            out.push_back(key::kEnter);
        } else if (auto scan = scan_code_of(key)) {
            out.push_back(0);
            out.push_back(*scan);
        }
        return;
    }
    // A NUL would read as the first half of an extended key and swallow the next key.
    if (key <= 0) return;
    // Terminals send DEL (127) for the backspace key.
    if (key == 127) {
        out.push_back(key::kBackspace);
        return;
    }
    // Control keys (Enter 13, Ctrl-J 10, Esc 27, Ctrl-X 24, Tab...) are the PC's codes already.
    if (key < 0x20) {
        out.push_back(key);
        return;
    }
    if (auto byte = unicode_to_cp437(static_cast<char32_t>(key))) out.push_back(*byte);
}

}  // namespace platform
