/*
 * Shows the I/O base address from the settings in a sub-menu window with fixed notes, then waits
 * for any key and closes the window; nothing here changes the address.
 */
#include "control/files/io_base_screen.h"

#include "control/catalogue/sub_menu_window.h"

namespace control {

void show_io_base(Programmer& p) {
    Console& c = p.console;
    open_sub_menu(c, " CHANGE I/O BASE ADR OF HARDWARE ");
    print_at(c, 11, kSubMenuTextColumn, "Current I/O base-adr: %hX", p.settings.io_base);
    print_at(c, 12, kSubMenuTextColumn, "Card is existed.");
    print_at(c, 15, kSubMenuTextColumn, "You may not change the I/O base-adr.");
    print_at(c, 16, kSubMenuTextColumn + 1, "Press any key to continue...");
    wait_any_key(c);
    close_sub_menu(c);
}

}  // namespace control
