/*
 * Draws one pass's progress on a single terminal line. progress_line formats the line. ProgressBar
 * keeps the state between calls: start resets it and draws, update records the count and redraws
 * at most every 100 ms, and finish draws the final state and ends the line. start calls finish
 * first, so an earlier bar that is still open gets its line ended before the new one begins.
 */
#include "control/commands/progress_bar.h"

#include <algorithm>

namespace control {

namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// Under an hour the time shows as M:SS, from an hour on as H:MM:SS: 125 s gives "2:05", 3725 s
// gives "1:02:05".
std::string clock_text(std::chrono::seconds s) {
    char text[24];
    const long long total = s.count();
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    return text;
}

}  // namespace

std::string progress_line(std::string_view operation, std::uint32_t done, std::uint32_t total,
                          std::uint32_t address, std::chrono::seconds elapsed,
                          std::chrono::seconds left) {
    // The 64-bit product keeps done × 100 from overflowing. A total of zero shows as 100% with a
    // full bar.
    const std::uint64_t share = total == 0 ? 100 : std::uint64_t{done} * 100 / total;
    // Example: 0x1000 done of 0x2000 gives 12 '#' and 12 '.' in the 24-column bar.
    const int filled =
        total == 0 ? kBarWidth : static_cast<int>(std::uint64_t{done} * kBarWidth / total);
    char text[160];
    // %-14.14s pads or cuts the operation to exactly 14 columns, which keeps the line's width
    // fixed.
    std::snprintf(text, sizeof text, "%-14.14s %3u%% [%s%s] %04X  %s  left %s",
                  std::string(operation).c_str(), static_cast<unsigned>(share),
                  std::string(filled, '#').c_str(), std::string(kBarWidth - filled, '.').c_str(),
                  address, clock_text(elapsed).c_str(),
                  left.count() < 0 ? "--:--" : clock_text(left).c_str());
    return text;
}

void ProgressBar::start(std::string_view operation, std::uint32_t total) {
    finish();
    operation_ = operation;
    total_ = total;
    done_ = 0;
    address_ = 0;
    active_ = true;
    started_ = Clock::now();
    draw(started_);
}

void ProgressBar::update(std::uint32_t done, std::uint32_t address) {
    if (!active_) return;
    done_ = done;
    address_ = address;
    const Clock::time_point now = Clock::now();
    // drawn_ is set by draw, so the throttle counts from the last drawing, including the one start
    // made.
    if (now - drawn_ >= kRedrawEvery) draw(now);
}

void ProgressBar::finish() {
    if (!active_) return;
    draw(Clock::now(), true);
    std::fputc('\n', out_);
    std::fflush(out_);
    active_ = false;
}

void ProgressBar::draw(Clock::time_point now, bool final) {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    drawn_ = now;
    const auto elapsed = now - started_;
    // A pass that ended early (every socket failed) has nothing left either.
    seconds left(final ? 0 : -1);
    // The guard total_ >= done_ keeps the unsigned subtraction from wrapping.
    if (!final && done_ > 0 && total_ >= done_)
        left = duration_cast<seconds>(elapsed * (total_ - done_) / done_);
    std::fprintf(
        out_, "\r%s\033[K",
        progress_line(operation_, done_, total_, address_, duration_cast<seconds>(elapsed), left)
            .c_str());
    std::fflush(out_);
}

}  // namespace control
