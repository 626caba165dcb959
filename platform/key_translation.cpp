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

struct ExtendedKey {
    int key;
    std::uint8_t scan_code;
};
constexpr ExtendedKey kExtendedKeys[] = {
    {KEY_F(11), scan::kF11},
    {KEY_F(12), scan::kF12},
    {KEY_UP, scan::kUp},
    {KEY_DOWN, scan::kDown},
    {KEY_LEFT, scan::kLeft},
    {KEY_RIGHT, scan::kRight},
    {KEY_HOME, scan::kHome},
    {KEY_END, scan::kEnd},
    {KEY_PPAGE, scan::kPageUp},
    {KEY_NPAGE, scan::kPageDown},
    {KEY_IC, scan::kInsert},
    {KEY_DC, scan::kDelete},
    // The keypad's corner keys are Home, PgUp, End and PgDn on the PC keypad too.
    {KEY_A1, scan::kHome},
    {KEY_A3, scan::kPageUp},
    {KEY_C1, scan::kEnd},
    {KEY_C3, scan::kPageDown},
};

std::optional<std::uint8_t> scan_code_of(int key) {
    if (key >= KEY_F(1) && key <= KEY_F(10)) {
        return static_cast<std::uint8_t>(scan::kF1 + (key - KEY_F(1)));
    }
    for (const ExtendedKey& k : kExtendedKeys) {
        if (k.key == key) return k.scan_code;
    }
    return std::nullopt;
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
