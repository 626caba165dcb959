#include "control/screen/screen_report.h"

#include <algorithm>

#include "control/catalogue/panels.h"
#include "control/catalogue/sub_menu_window.h"
#include "control/ops/programming.h"
#include "control/screen/operation_screen.h"

namespace control {

namespace {

constexpr std::int16_t kListingPauseMs = 1000;  // before a full-screen listing scrolls away
constexpr int kNotSavedRow = 20;                // below the per-socket result lines
// The run log's note: where the head's goes, or below it when the head's is there (row 22,
// which the programming screens use for their note before the prompt).
constexpr int kRunLogRow = kNotSavedRow;
constexpr int kRunLogRowBelowHead = 22;
constexpr std::size_t kWindowText = 38;

std::string_view progress_message(Phase phase) {
    switch (phase) {
        case Phase::blank_check:
            return "Blank checking now...";
        case Phase::program:
            return "Programming now...";
        case Phase::verify:
            return "Verifying now...";
        case Phase::read:
            return "Reading now...";
        case Phase::compare:
            return "Comparing now...";
    }
    return "";
}

// The live address is shown every 1, 16 or 256 addresses so that it costs little against the
// pulses; INTR has no byte cycle and shows none.
bool shows_live_address(std::uint16_t algorithm, std::uint32_t address) {
    switch (algorithm) {
        case ALGO_NORMAL:
            return true;
        case ALGO_INTL:
            return (address & 0x0F) == 0;
        case ALGO_QUICK:
        case ALGO_NSCMOS:
            return (address & 0xFF) == 0;
        default:
            return false;
    }
}

// The reason's last part ("No space left on device"): what fits the window.
std::string short_reason(const std::string& problem, std::size_t room) {
    const std::size_t colon = problem.rfind(": ");
    std::string reason = colon == std::string::npos ? problem : problem.substr(colon + 2);
    reason.resize(std::min(reason.size(), room));
    return reason;
}

}  // namespace

void ScreenReport::phase_started(Phase phase, const ZoneSpan&) {
    phase_ = phase;
    if (first_phase_) {
        listing_ = false;
        head_note_ = false;
        // The notes of the last run go, where the progress message does not clear them.
        if (clear_bottom_ < kRunLogRowBelowHead)
            clear_window(p_.console, kRunLogRow, kSubMenuTextColumn, kRunLogRowBelowHead,
                         kOperationTextRight);
    }
    show_progress(p_.console, progress_message(phase), first_phase_ ? clear_bottom_ : kProgressRow);
    first_phase_ = false;
}

void ScreenReport::byte_reached(std::uint32_t, std::uint32_t address) {
    if (phase_ == Phase::program && shows_live_address(current_algorithm(p_.settings), address))
        print_at(p_.console, kProgressRow, kLiveAddressColumn, "%04hX", address);
}

void ScreenReport::socket_results(Phase phase, const SocketResults& results, unsigned working) {
    print_at(p_.console, kResultRow, kSubMenuTextColumn, "Result:");
    if (phase == Phase::blank_check)
        show_blank_results(p_.console, results, working);
    else
        show_verify_results(p_.console, results, working);
}

void ScreenReport::outcome(Phase phase, bool success, const ZoneSpan& span) {
    const OutcomeTexts& texts = outcome_texts(p_.model);
    const std::string_view failure = phase == Phase::blank_check ? texts.blank_error : texts.error;
    show_outcome(p_.console, with_long_pulses(success ? texts.ok : failure, long_pulses_), success,
                 span);
    long_pulses_ = 0;
}

void ScreenReport::all_not_blank(const ZoneSpan& span) {
    show_outcome(p_.console, outcome_texts(p_.model).all_not_blank, false, span);
}

void ScreenReport::read_done(const TargetZone& zone, const ZoneSpan& span) {
    Console& c = p_.console;
    // A read cannot tell a good device from a bad one: it always ends with "Ok".
    show_outcome(c, "Ok", true, span);
    print_at(c, kResultRow, kSubMenuTextColumn, "Calculating checksum...");
    print(c, "%04hX", zone.checksum);
    draw_zone_panel(c, zone);
}

bool ScreenReport::difference(std::uint32_t earlier, std::uint32_t device_address,
                              std::uint8_t device_byte, std::uint32_t buffer_position,
                              std::uint8_t buffer_byte) {
    Console& c = p_.console;
    if (earlier == 0) {
        listing_ = true;
        beep3(c);
        clear_screen(c);
        print(c, "Error at following address :\n");
        print(c, "Press <ESC> to terminate display\n");
        print(c, "--------------------------------\n");
        print(c, "EPROM DATA ---- TARGET ZONE\n\n");
        operator_pause(c, kListingPauseMs);
    }
    print(c, "%04hX:%02hX ---- %04hX:%02hX\n", device_address, device_byte, buffer_position,
          buffer_byte);
    return !escape_pressed(c);
}

void ScreenReport::compare_done(std::uint32_t differences, const ZoneSpan& span) {
    Console& c = p_.console;
    if (differences == 0) {
        show_outcome(c, "Ok", true, span);
        return;
    }
    if (span.cut) print(c, kZoneCutNote, span.device_last);
    print(c, "\n\nPress any key to back to main menu\n");
    wait_any_key(c);
}

void ScreenReport::run_log_not_written(const std::string& problem) {
    Console& c = p_.console;
    if (listing_)
        print(c, "\nRun log not written: %s", problem);
    else
        print_at(c, head_note_ ? kRunLogRowBelowHead : kRunLogRow, kSubMenuTextColumn,
                 "Run log: %s", short_reason(problem, kWindowText - 9));
    beep3(c);
}

void ScreenReport::head_not_saved(const std::string& problem) {
    // The reason's last part ("No space left on device") is what fits the window.
    const std::size_t colon = problem.rfind(": ");
    std::string reason = colon == std::string::npos ? problem : problem.substr(colon + 2);
    reason.resize(std::min(reason.size(), kWindowText));
    Console& c = p_.console;
    head_note_ = true;
    print_at(c, kNotSavedRow, kSubMenuTextColumn, "%s", "Simulated head not saved !");
    print_at(c, kNotSavedRow + 1, kSubMenuTextColumn, "%s", reason);
    beep3(c);
}

}  // namespace control
