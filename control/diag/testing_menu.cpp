#include <array>
#include <string>
#include <string_view>

#include "control/diag/test_window.h"
#include "control/diag/testing.h"

namespace control {

namespace {

const std::array<std::string_view, 8> kMenuLines{
    "     MENU.:",   "[1]: VCC PIN ", "[2]: VPP PIN ", "[3]: CE  PIN ",
    "[4]: OE  PIN ", "[5]: DATA PIN", "[6]: ADDR PIN", "[ESC] or [RETURN] Back to main menu",
};

// The procedures of the keys 1 to 6.
const std::array<void (*)(Programmer&), 6> kProcedures{
    vcc_pin_test, vpp_pin_test, ce_pin_test, oe_pin_test, data_pin_test, addr_pin_test,
};

constexpr int kChipsNoticeRow = 23;
constexpr int kChipsQuestionRow = 24;

// The sockets that hold chips, as "#1 #3"; empty when none do or the card cannot tell.
std::string sockets_holding_chips(const Programmer& p) {
    std::string list;
    if (p.platform.sockets == nullptr) return list;
    for (int s = 0; s < socket_count(p.model); ++s) {
        if (p.platform.sockets->holds_chip(s))
            list += (list.empty() ? "#" : " #") + std::to_string(s + 1);
    }
    return list;
}

// The procedures put Vcc and Vpp on the sockets: true when the operator tests all the same.
bool test_with_chips(Console& c) {
    print_at(c, kChipsQuestionRow, 0, "Quit and take them out with eprom-sim. Test anyway (Y/N)? ");
    const int key = read_plain_key(c);
    clear_window(c, kChipsQuestionRow, 0, kChipsQuestionRow, 79);
    return key == 'Y' || key == 'y';
}

}  // namespace

void testing_menu(Programmer& p) {
    Console& c = p.console;
    clear_window(c, 0, 0, 24, 79);
    print_at(c, 0, 30, "Testing and alignment");
    print_at(c, 1, 30, "=====================");
    print_at(c, 2, 12, "If there is any problem in EPROM reading,programming");
    print_at(c, 3, 12, "or the hardware is not working correctly, please follow");
    print_at(c, 4, 12, "the procedure listed below to see where the problem is.");
    draw_double_frame(c, 5, 10, 9, 70);
    print_at(c, 6, 38, "NOTE");
    print_at(c, 7, 11, "Almost any problem can be solved by cleaning the contacts");
    print_at(c, 8, 11, "on test socket,cable connector,PC slot.");
    draw_double_frame(c, 10, 10, 12, 70);
    print_at(c, 11, 13, "Do not place any EPROM into test socket during testing");

    // Only the simulated head can tell that the sockets are not empty; the operator may leave
    // before the first procedure puts power on them.
    const std::string chips = sockets_holding_chips(p);
    bool chips_accepted = chips.empty();
    for (;;) {
        set_cursor(c, 13, 0);
        for (std::string_view line : kMenuLines) print(c, "%s\n", line);
        if (!chips.empty()) {
            print_at(c, kChipsNoticeRow, 0,
                     "The simulated head holds chips (%s): testing may damage them.", chips);
        }
        print_at(c, 22, 0, "Pick up a number : ");
        const int key = read_plain_key(c);
        if (is_closing_key(key)) break;
        if (key >= '1' && key <= '6') {
            if (!chips_accepted) {
                if (!test_with_chips(c)) break;
                chips_accepted = true;
            }
            kProcedures[static_cast<std::size_t>(key - '1')](p);
        }
    }
    clear_window(c, 0, 0, 24, 79);
}

}  // namespace control
