#pragma once
// The screen every device operation shares, inside the window beside the main menu: title,
// confirmation prompt, progress message, outcome line and the per-socket result columns.

#include <cstdint>
#include <string>
#include <string_view>

#include "control/core/programmer.h"
#include "control/ops/device_pass.h"

namespace control {

constexpr int kPromptRow = 11;
constexpr int kProgressRow = 12;
constexpr int kOutcomeRow = 13;
constexpr int kResultRow = 14;
constexpr int kOperationTextRight = 78;
constexpr int kOperationTextBottom = 22;
// The live device address during programming, beside the progress message.
constexpr int kLiveAddressColumn = 73;
// The note that the zone was cut at the device's last address, beside the outcome.
constexpr int kZoneCutColumn = 56;

// Asks `prompt` on the prompt row until Y or y (1) or carriage return, line feed or escape (0).
// Other keys are echoed and wiped by the prompt asked again.
int confirm_operation(Console& c, std::string_view prompt);

// The outcome texts of the two models.
struct OutcomeTexts {
    std::string_view ok;              // "All ok" / "Ok"
    std::string_view error;           // "Some error" / "Error at"
    std::string_view blank_error;     // "Some error " / "Error at"
    std::string_view all_not_blank;   // "All not blank" / "Not blank"
};
const OutcomeTexts& outcome_texts(Model model);

// The outcome line after programming: the text, and the count of pulses that ran more than a
// tenth over their length when there were any ("All ok, 3 long pulses").
std::string with_long_pulses(std::string_view outcome, std::uint32_t long_pulses);

// The outcome line: the text, then one bell for success or three for a failure; and, when the
// zone ran past the device, the note where it was cut.
void show_outcome(Console& c, std::string_view text, bool success, const ZoneSpan& span);

// Clears the rows from the progress row to `clear_bottom`, prints a progress message there and
// shows it at once: the pass that follows writes nothing for a long while.
void show_progress(Console& c, std::string_view message, int clear_bottom);

// The BLANK (column 50) and VERIFY (column 65) result columns: a header on the result row and
// one line for each working socket.
void show_blank_results(Console& c, const SocketResults& results, unsigned working);
void show_verify_results(Console& c, const SocketResults& results, unsigned working);

}  // namespace control
