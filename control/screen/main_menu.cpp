/*
 * Loads the settings and brings the card to rest at start, draws the main screen, then reads one
 * key at a time and runs its entry in kKeyTable; quit puts the card at rest and saves the
 * settings. start_up must come before run_menu_loop, and quit after it. dispatch_key returns an
 * AfterKey that tells the loop whether to redraw the whole screen or only renew the prompt. The
 * menu text depends on the model: the one-socket model gets its own wording for nine of the rows.
 */
#include "control/screen/main_menu.h"

#include <array>

#include "control/catalogue/derived_parameters.h"
#include "control/catalogue/menus.h"
#include "control/catalogue/panels.h"
#include "control/catalogue/target_zone_dialog.h"
#include "control/core/settings_file.h"
#include "control/diag/testing.h"
#include "control/editor/editor.h"
#include "control/files/directory.h"
#include "control/files/io_base_screen.h"
#include "control/files/load_save.h"
#include "control/files/loaded_files_screen.h"
#include "control/ops/blank_verify.h"
#include "control/ops/master_socket.h"
#include "control/ops/programming.h"
#include "control/screen/operation_keys.h"

namespace control {

namespace {

using Operation = void (*)(Programmer&);

// One menu key: the operation it runs, and whether the whole screen is redrawn afterwards.
struct KeyAction {
    int key;
    Operation operation;  // nullptr: nothing to run
    bool full_redraw;     // otherwise only the prompt is renewed
};

// Keys in either case; 7 runs nothing but redraws.
const std::array<KeyAction, 22> kKeyTable{{
    {'1', directory_command, true},
    {'2', load_file, false},
    {'3', save_file, false},
    {'4', editor, true},
    {'5', show_io_base, false},
    {'6', show_loaded_files, true},
    {'7', nullptr, true},
    {'A', blank_program_operation, false},
    {'B', blank_check_operation, false},
    {'C', compare_operation, true},
    {'D', display_operation, true},
    {'G', select_master_socket, false},
    {'M', select_prefix, false},
    {'P', program_operation, false},
    {'R', read_operation, false},
    {'S', select_algorithm, false},
    {'T', select_type, false},
    {'V', verify_operation, false},
    {'W', select_socket_count, false},
    {'X', testing_menu, true},
    {'Z', assign_target_zone, false},
    {'Q', nullptr, false},
}};

// W and G only act on the four-socket model; on Model::One they do nothing but renew the prompt.
bool model_only_key(int key) { return key == 'W' || key == 'G'; }

const std::array<std::string_view, 22> kMenuRowsFour{
    "--------  Main Function Menu  ---------",
    "[1]: File directory ",
    "[2]: Load BIN file into Buffer",
    "[3]: Save Buffer content to disk",
    "[4]: Edit,Display,Print Buffer content",
    "[5]: Change I/O base adr. of Hardware",
    "[6]: Display loaded file information",
    "",
    "[T]: Type number    [M]: Manufacturer",
    "[R]: Read        - master socket",
    "[B]: Blank check - all working sockets",
    "[P]: Program     - all working sockets",
    "[V]: Verify      - all working sockets",
    "[A]: [B] and [P] - all working sockets",
    "[D]: Display     - master socket",
    "[C]: Compare     - master socket",
    "[W]: Quantity of working sockets",
    "[G]: Assign master socket",
    "[S]: Assign Programming algo.",
    "[Z]: Assign Target Zone",
    "[Q]: Quit",
    "--------------------------------------",
};

// The one-socket model's rows 11-19 (menu rows 9-17 of the table above).
const std::array<std::string_view, 9> kSocketRowsOne{
    "[R]: Read       ", "[B]: Blank check", "[P]: Program    ", "[V]: Verify     ",
    "[A]: [B] and [P]", "[D]: Display    ", "[C]: Compare    ", "", "",
};

// For Model::One, indices 9 to 17 come from kSocketRowsOne; for example index 9 gives "[R]: Read
// ", and indices 16 and 17 (the W and G rows) come out empty.
std::string_view menu_row(Model model, std::size_t index) {
    if (model == Model::One && index >= 9 && index < 18) return kSocketRowsOne[index - 9];
    return kMenuRowsFour[index];
}

}  // namespace

// The settings must be read before the device parameters are derived from them, and the card ports
// must be set before card_init and the socket configuration use them. A prefix of 2 forces
// algorithm slot 2 to NSCMOS, whatever the file held.
void start_up(Programmer& p) {
    read_settings_file(std::string(settings_file_name(p.model)), p.settings);
    if (p.settings.prefix == 2) p.settings.algorithm[2] = ALGO_NSCMOS;
    derive_device_parameters(p.settings, p.zone, p.vpp_select);
    p.card.ports = card_ports_for(p.settings.io_base);
    card_init(p.card);
    apply_socket_configuration(p.card, p.settings, p.vpp_select);
}

// The banner, all 22 menu rows, then the status and zone panels over them.
void full_redraw(Programmer& p) {
    Console& c = p.console;
    clear_screen(c);
    print(c, "TARVELIN EPROM Programmer V7.1\n");
    print(c, "MODEL: %s %s\n", p.model == Model::Four ? "TP-404GS" : "TP-101GS", kMakersNotice);
    for (std::size_t i = 0; i < kMenuRowsFour.size(); ++i) print(c, "%s\n", menu_row(p.model, i));
    draw_status_panel(c, p.settings, p.sockets, p.vpp_select);
    draw_zone_panel(c, p.zone);
}

int read_menu_choice(Programmer& p) {
    Console& c = p.console;
    // Row 24 is cleared first, so the previous key's echo does not stay beside the prompt.
    clear_window(c, 24, 0, 24, 79);
    set_cursor(c, 24, 0);
    print(c, "Select which function ? ");
    int key = read_plain_key(c);
    // Enter, line feed and Escape are not echoed; any other key is echoed as typed, before its
    // case is folded.
    if (key != platform::key::kEnter && key != platform::key::kLineFeed &&
        key != platform::key::kEscape)
        put_char(c, static_cast<std::uint8_t>(key));
    // Lower case is folded so the upper-case table matches; 'a' - 'A' is 32, so 'p' (0x70) becomes
    // 'P' (0x50).
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    return key;
}

AfterKey dispatch_key(Programmer& p, int key) {
    // Q is answered before the table is searched, so the table's Q entry is never reached.
    if (key == 'Q') return AfterKey::Quit;
    for (const KeyAction& action : kKeyTable) {
        if (action.key != key) continue;
        // The model check comes before the operation, so W and G never run on the one-socket
        // model.
        if (model_only_key(key) && p.model == Model::One) return AfterKey::Prompt;
        if (action.operation) action.operation(p);
        return action.full_redraw ? AfterKey::FullRedraw : AfterKey::Prompt;
    }
    // An unknown key only renews the prompt.
    return AfterKey::Prompt;
}

void run_menu_loop(Programmer& p) {
    full_redraw(p);
    for (;;) {
        // The loop ends only when dispatch_key returns Quit.
        switch (dispatch_key(p, read_menu_choice(p))) {
            case AfterKey::Quit:
                return;
            case AfterKey::FullRedraw:
                full_redraw(p);
                break;
            case AfterKey::Prompt:
                break;
        }
    }
}

bool quit(Programmer& p) {
    // The card is put at rest before the settings are written, so it is at rest even when writing
    // the file fails.
    card_init(p.card);
    return write_settings_file(std::string(settings_file_name(p.model)), p.settings);
}

}  // namespace control
