#pragma once
// From the keys a Unix terminal delivers (as ncurses reports them) to the PC key codes the
// programs read.

#include <vector>

namespace platform {

// Turns one ncurses key (wint_t/KEY_* value as wget_wch returns it, `is_function_key` true for
// KEY_CODE_YES) into the PC codes the programs read: appends 1 code (plain key) or 2 codes
// (0 then the PC scan code for an extended key) to `out`; appends nothing for keys that have
// no PC meaning. Enter 13, Ctrl-J 10, Backspace (KEY_BACKSPACE, 127, 8) 8, Esc 27, Ctrl-X 24,
// arrows, Home, End, PgUp, PgDn, Insert, Delete, F1-F12 with their PC scan codes (keyboard.h).
// Printable Unicode input that has a code-page-437 byte gives that byte.
void translate_key(int key, bool is_function_key, std::vector<int>& out);

}  // namespace platform
