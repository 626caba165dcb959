/*
 * Draws the operation window that every device operation shares: the confirmation prompt loop,
 * progress messages, the outcome line with its bells and zone-cut note, and the BLANK and VERIFY
 * result columns. Each function writes into fixed rows and columns taken from the header's
 * constants. The outcome wording depends on the model and comes from outcome_texts.
 */
#include "control/screen/operation_screen.h"

#include "control/catalogue/sub_menu_window.h"

namespace control {

namespace {

// Both result line formats are 13 characters wide ("#4 Error 1FFF"), so the BLANK column at 50
// ends before the VERIFY column at 65.
constexpr int kBlankColumn = 50;
constexpr int kVerifyColumn = 65;
constexpr int kBell = 7;

constexpr OutcomeTexts kFourSocketTexts{"All ok", "Some error", "Some error ", "All not blank"};
constexpr OutcomeTexts kOneSocketTexts{"Ok", "Error at", "Error at", "Not blank"};

// The header goes on kResultRow and socket i on kResultRow + 1 + i, so four working sockets fill
// rows 15 to 18.
void show_results(Console& c, int column, std::string_view header, const SocketResults& results,
                  unsigned working) {
    print_at(c, kResultRow, column, "%s", header);
    for (unsigned i = 0; i < working; ++i) {
        const SocketResult& r = results[i];
        // Both formats have the same width, so an Ok line fully covers an Error line left in the
        // same slot.
        print_at(c, kResultRow + 1 + static_cast<int>(i), column,
                 r.failed ? "#%d Error %04hX" : "#%d  Ok   %04hX", i + 1, r.last_address);
    }
}

}  // namespace

int confirm_operation(Console& c, std::string_view prompt) {
    for (;;) {
        clear_window(c, kPromptRow, kSubMenuTextColumn, kPromptRow, kOperationTextRight);
        print_at(c, kPromptRow, kSubMenuTextColumn, "%s", prompt);
        const int key = read_plain_key(c);
        if (key == platform::key::kEnter || key == platform::key::kLineFeed ||
            key == platform::key::kEscape)
            return 0;
        // The key is echoed before the Y test, so a 'y' shows on the row before 1 is returned.
        put_char(c, static_cast<std::uint8_t>(key));
        if (key == 'Y' || key == 'y') return 1;
    }
}

// For example, "All ok" with 3 gives "All ok, 3 long pulses", with 1 gives "Ok, 1 long pulse", and
// with 0 the text is returned unchanged.
std::string with_long_pulses(std::string_view outcome, std::uint32_t long_pulses) {
    std::string text(outcome);
    if (long_pulses != 0)
        text += format(long_pulses == 1 ? ", %lu long pulse" : ", %lu long pulses", long_pulses);
    return text;
}

const OutcomeTexts& outcome_texts(Model model) {
    return model == Model::Four ? kFourSocketTexts : kOneSocketTexts;
}

void show_outcome(Console& c, std::string_view text, bool success, const ZoneSpan& span) {
    print_at(c, kOutcomeRow, kSubMenuTextColumn, "%s", text);
    if (success)
        put_char(c, kBell);
    else
        beep3(c);
    if (!span.cut) return;
    // A long outcome line ("All ok, 3 long pulses") keeps the note off it: on the progress row.
    const bool fits = kSubMenuTextColumn + static_cast<int>(text.size()) < kZoneCutColumn;
    // A text that reaches column 56 moves the note to the progress row, two columns further right.
    print_at(c, fits ? kOutcomeRow : kProgressRow, kZoneCutColumn + (fits ? 0 : 2), kZoneCutNote,
             span.device_last);
}

void show_progress(Console& c, std::string_view message, int clear_bottom) {
    // When clear_bottom is kProgressRow, only the progress row is cleared.
    clear_window(c, kProgressRow, kSubMenuTextColumn, clear_bottom, kOperationTextRight);
    print_at(c, kProgressRow, kSubMenuTextColumn, "%s", message);
    flush_screen(c);
}

void show_blank_results(Console& c, const SocketResults& results, unsigned working) {
    show_results(c, kBlankColumn, "BLANK", results, working);
}

void show_verify_results(Console& c, const SocketResults& results, unsigned working) {
    show_results(c, kVerifyColumn, "VERIFY", results, working);
}

}  // namespace control
