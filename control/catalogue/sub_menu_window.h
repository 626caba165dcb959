#pragma once
// The window beside the main menu (rows 10-23, columns 40-79) in which configuration menus,
// dialogs and device operations open. Every user frames it and blanks it when it closes.

#include <string_view>

#include "control/console/console.h"

namespace control {

constexpr int kSubMenuTop = 10;
constexpr int kSubMenuLeft = 40;
constexpr int kSubMenuBottom = 23;
constexpr int kSubMenuRight = 79;
constexpr int kSubMenuTextColumn = 41;  // first column inside the frame
constexpr int kSubMenuTitleColumn = 45;

// Single frame round the window and the title on its top edge.
inline void open_sub_menu(Console& c, std::string_view title) {
    draw_single_frame(c, kSubMenuTop, kSubMenuLeft, kSubMenuBottom, kSubMenuRight);
    print_at(c, kSubMenuTop, kSubMenuTitleColumn, "%s", title);
}

inline void close_sub_menu(Console& c) {
    clear_window(c, kSubMenuTop, kSubMenuLeft, kSubMenuBottom, kSubMenuRight);
}

}  // namespace control
