#include "control/catalogue/target_zone_dialog.h"

#include <string>

#include "control/catalogue/device_catalogue.h"
#include "control/catalogue/panels.h"
#include "control/catalogue/sub_menu_window.h"

namespace control {

namespace {

constexpr int kQuestionsRight = 78;
constexpr int kQuestionsBottom = 22;

enum class Answer { Value, Empty, Escape };

// Asks one question on `row` (clearing it and the rows below it) and reads up to four
// hexadecimal digits.
Answer ask(Console& c, int row, std::string_view question, std::uint32_t& value) {
    clear_window(c, row, kSubMenuTextColumn, kQuestionsBottom, kQuestionsRight);
    print_at(c, row, kSubMenuTextColumn, "%s", question);
    std::string text;
    read_line(c, text, 5);
    if (!text.empty() && text[0] == platform::key::kEscape) return Answer::Escape;
    if (text.empty()) return Answer::Empty;
    value = parse_hex32(text);
    return Answer::Value;
}

// Keeps device_end and the checksum true to the zone.
void complete_zone(Programmer& p) {
    TargetZone& z = p.zone;
    z.device_end = z.device_start + z.buffer_end - z.buffer_start;
    compute_zone_checksum(z, p.buffer);
}

// The three questions. False when the operator left with escape.
bool ask_zone(Programmer& p, std::uint32_t device_size, bool& changed) {
    Console& c = p.console;
    TargetZone& z = p.zone;
    std::uint32_t value = 0;
    Answer a = ask(c, 15, "TARGET ZONE start adr: ", value);
    if (a == Answer::Escape) return false;
    if (a == Answer::Value) {
        z.buffer_start = value;
        changed = true;
    }

    a = ask(c, 16, "TARGET ZONE end   adr: ", value);
    if (a == Answer::Escape) return false;
    if (a == Answer::Value) {
        z.buffer_end = value;
        changed = true;
    }

    for (;;) {
        a = ask(c, 17, "EPROM       start adr: ", value);
        if (a == Answer::Escape) return false;
        if (a == Answer::Empty) break;
        // A device start outside the device is refused by asking again.
        if (value < device_size) {
            z.device_start = value;
            changed = true;
            break;
        }
    }
    return true;
}

}  // namespace

void assign_target_zone(Programmer& p) {
    Console& c = p.console;
    open_sub_menu(c, "  Assign TARGET ZONE : ");
    print_at(c, 11, kSubMenuTextColumn, "TARGET ZONE is an area in BUFFER.");
    print_at(c, 12, kSubMenuTextColumn, "Any operation on EPROM will reference");
    print_at(c, 13, kSubMenuTextColumn, "to this area.");
    const std::uint32_t device_size = current_type(p.settings).size;

    bool changed = false;
    for (;;) {
        if (!ask_zone(p, device_size, changed)) break;
        print_at(c, 18, kSubMenuTextColumn, " Wait...");
        complete_zone(p);
        changed = false;
        draw_zone_panel(c, p.zone);
        print_at(c, 20, kSubMenuTextColumn, "Press any key to continue");
        print_at(c, 21, kSubMenuTextColumn, "Or press <CR> to back to main menu.");
        int key = read_plain_key(c);
        if (key == platform::key::kEnter || key == platform::key::kLineFeed) break;
    }
    // Answers given before an escape stay in force; their end and checksum must follow them.
    if (changed) complete_zone(p);
    close_sub_menu(c);
}

}  // namespace control
