#pragma once
// The window the pin procedures share (rows 13-24) and their step loop.

#include <array>
#include <string_view>

#include "control/console/console.h"

namespace control {

struct TestScreen {
    std::string_view title;
    int steps;
    std::array<std::string_view, 2> headers;       // rows 14 and 15; empty: none
    std::array<std::string_view, 2> ground_lines;  // the instructions' second line (and third)
};

// Escape, carriage return and line feed leave a procedure or the menu.
bool is_closing_key(int key);

// Clears the window, frames it and writes the title, the header rows and the instructions.
void open_test_window(Console& c, const TestScreen& screen);
void close_test_window(Console& c);

// Applies step 1, then waits for keys: S goes to the next step (after the last, to the first),
// a closing key returns, any other key applies the same step again.
template <typename Apply>
void run_test_steps(Console& c, int steps, Apply apply) {
    int step = 1;
    for (;;) {
        apply(step);
        const int key = read_plain_key(c);
        if (is_closing_key(key)) return;
        if (key == 'S' || key == 's') step = step % steps + 1;
    }
}

}  // namespace control
