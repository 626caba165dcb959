#include "control/catalogue/menus.h"

#include <initializer_list>
#include <optional>

#include "control/catalogue/derived_parameters.h"
#include "control/catalogue/panels.h"
#include "control/catalogue/sub_menu_window.h"

namespace control {

namespace {

constexpr int kFirstLineRow = 11;
constexpr int kBackRow = 21;
constexpr int kPromptRow = 22;
constexpr int kPromptRight = 78;
// Type rows from this one on go to the second column of the type list.
constexpr int kTypesPerColumn = 9;
constexpr int kSecondTypeColumn = 60;

void open_menu(Console& c, std::string_view title, std::initializer_list<std::string_view> lines) {
    open_sub_menu(c, title);
    int row = kFirstLineRow;
    for (std::string_view line : lines) print_at(c, row++, kSubMenuTextColumn, "%s", line);
    print_at(c, kBackRow, kSubMenuTextColumn, "  <CR> back to main menu.");
}

// Reads a menu key: nothing when the menu is to close, else the key echoed and in upper case.
std::optional<int> read_menu_key(Console& c) {
    int key = read_plain_key(c);
    if (key == platform::key::kEnter || key == platform::key::kLineFeed ||
        key == platform::key::kEscape)
        return std::nullopt;
    put_char(c, static_cast<std::uint8_t>(key));
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    return key;
}

// The prompt loop shared by every menu; `choose` acts on a valid key and ignores the others.
template <typename Choose>
void run_menu(Console& c, Choose choose) {
    for (;;) {
        clear_window(c, kPromptRow, kSubMenuTextColumn, kPromptRow, kPromptRight);
        print_at(c, kPromptRow, kSubMenuTextColumn, "  SELECT NUMBER ?");
        std::optional<int> key = read_menu_key(c);
        if (!key) break;
        choose(*key);
    }
    close_sub_menu(c);
}

// The digit of `key` when it lies in first..last.
std::optional<std::uint16_t> digit_in(int key, int first, int last) {
    if (key < '0' + first || key > '0' + last) return std::nullopt;
    return static_cast<std::uint16_t>(key - '0');
}

// New family or type: the derived values, the card, and both panels.
void device_changed(Programmer& p) {
    derive_device_parameters(p.settings, p.zone, p.vpp_select);
    apply_socket_configuration(p.card, p.settings, p.vpp_select);
    print(p.console, " Wait...");
    compute_zone_checksum(p.zone, p.buffer);
    draw_status_panel(p.console, p.settings, p.sockets, p.vpp_select);
    draw_zone_panel(p.console, p.zone);
}

// The socket menus of the four-socket model: a digit 1-4 goes to `set`.
template <typename Set>
void socket_menu(Programmer& p, std::string_view title,
                 std::initializer_list<std::string_view> lines, Set set) {
    if (p.model != Model::Four) return;
    open_menu(p.console, title, lines);
    run_menu(p.console, [&](int key) {
        std::optional<std::uint16_t> digit = digit_in(key, 1, 4);
        if (!digit) return;
        set(*digit);
        draw_status_panel(p.console, p.settings, p.sockets, p.vpp_select);
    });
}

}  // namespace

void list_types(Console& c, Prefix family) {
    std::span<const DeviceType> types = TypeTable(family);
    for (std::size_t row = 0; row < types.size(); ++row) {
        const bool second = row >= kTypesPerColumn;
        const int screen_row =
            kFirstLineRow + static_cast<int>(second ? row - kTypesPerColumn : row);
        print_at(c, screen_row, second ? kSecondTypeColumn : kSubMenuTextColumn, "%hX.%s  %s", row,
                 types[row].name, VoltageName[types[row].vpp_select]);
    }
}

void select_prefix(Programmer& p) {
    open_menu(
        p.console, "   PREFIX SELECT   ",
        {"0.27/27C general EPROM", "1.87C    address latched EPROM", "2.NMC27C NS CMOS EPROM"});
    run_menu(p.console, [&](int key) {
        std::optional<std::uint16_t> family = digit_in(key, 0, 2);
        if (!family) return;
        p.settings.prefix = *family;
        device_changed(p);
    });
}

void select_type(Programmer& p) {
    open_menu(p.console, "   TYPE SELECT   ", {});
    list_types(p.console, p.settings.prefix);
    run_menu(p.console, [&](int key) {
        int row = -1;
        if (key >= '0' && key <= '9') row = key - '0';
        if (key >= 'A' && key <= 'F') row = key - 'A' + 10;
        if (row < 0 || row >= TypeCount[p.settings.prefix]) return;
        p.settings.type_index[p.settings.prefix] = static_cast<std::uint16_t>(row);
        device_changed(p);
    });
}

void select_algorithm(Programmer& p) {
    Console& c = p.console;
    open_menu(c, " PGM SPEED,ALGO : ",
              {"0.NORMAL: 50ms per byte", "          5Vcc,default Vpp",
               "1.INTL  : 1ms retry 50 times", "          6Vcc,default Vpp,intellegent",
               "2.QUICK : 0.1ms retry 50 times", "          6.25Vcc,12.75Vpp,quick pulse"});
    if (p.settings.prefix == 2) {
        print_at(c, kPromptRow, kSubMenuTextColumn, "Program speed can not be changed");
        wait_any_key(c);
        close_sub_menu(c);
        return;
    }
    // 3 selects INTR, which the menu does not list.
    run_menu(c, [&](int key) {
        std::optional<std::uint16_t> algorithm = digit_in(key, 0, 3);
        if (!algorithm) return;
        p.settings.algorithm[p.settings.prefix] = *algorithm;
        derive_device_parameters(p.settings, p.zone, p.vpp_select);
        apply_socket_configuration(p.card, p.settings, p.vpp_select);
        // The zone panel stays as it is until the next full redraw; the checksum is renewed
        // now so that the reset zone is then shown with its own sum.
        compute_zone_checksum(p.zone, p.buffer);
        draw_status_panel(c, p.settings, p.sockets, p.vpp_select);
    });
}

void select_socket_count(Programmer& p) {
    socket_menu(p, " Quantity of working socket : ",
                {"There are 4 sockets on this model.", "How many sockets will be working ?",
                 "1. 1 socket", "2. 2 sockets", "3. 3 sockets", "4. 4 sockets"},
                [&](std::uint16_t count) { p.sockets.working_count = count; });
}

void select_master_socket(Programmer& p) {
    // Any socket may be master, whatever the quantity of working sockets.
    socket_menu(
        p, " Assign master socket : ",
        {"There are 4 sockets on this model.", "Which socket will be the master ?",
         "1. Socket NO.1", "2. Socket NO.2", "3. Socket NO.3", "4. Socket NO.4"},
        [&](std::uint16_t socket) { p.sockets.master = static_cast<std::uint16_t>(socket - 1); });
}

}  // namespace control
