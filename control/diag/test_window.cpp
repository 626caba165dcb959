/*
 * Draws and clears the framed window on rows 13-24 that the pin procedures share. Opening clears
 * first, so a previous procedure's text never shows through. Empty headers and ground lines are
 * skipped, so the instruction block shifts up or down with the number of ground lines that are
 * present.
 */
#include "control/diag/test_window.h"

namespace control {

namespace {
constexpr int kTop = 13;
constexpr int kBottom = 24;
constexpr int kFrameRight = 78;
constexpr int kTitleColumn = 5;
constexpr int kTextColumn = 2;
constexpr int kFirstHeaderRow = 14;
constexpr int kFirstInstructionRow = 18;
}  // namespace

bool is_closing_key(int key) {
    return key == platform::key::kEscape || key == platform::key::kEnter ||
           key == platform::key::kLineFeed;
}

void open_test_window(Console& c, const TestScreen& screen) {
    close_test_window(c);
    draw_single_frame(c, kTop, 0, kBottom, kFrameRight);
    print_at(c, kTop, kTitleColumn, "%s", screen.title);
    int row = kFirstHeaderRow;
    for (std::string_view header : screen.headers)
        if (!header.empty()) print_at(c, row++, kTextColumn, "%s", header);

    // With both ground lines (the VPP screen), the instructions take rows 18-20 and row 21 stays
    // blank. The two key lines then land on rows 22 and 23, inside the frame that ends at row 24.
    row = kFirstInstructionRow;
    print_at(c, row++, kTextColumn, "Please measure the specified PIN NO. of test socket by DVM,");
    for (std::string_view line : screen.ground_lines)
        if (!line.empty()) print_at(c, row++, kTextColumn, "%s", line);
    ++row;  // one row apart
    print_at(c, row++, kTextColumn, "Press key 'S' for next step.   Total: %d steps", screen.steps);
    print_at(c, row, kTextColumn, "Press key [ESC] or [RETURN] back to test menu.");
}

void close_test_window(Console& c) {
    clear_window(c, kTop, 0, kBottom, 79);
}

}  // namespace control
