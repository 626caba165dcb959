#pragma once
// The progress bar of a running pass on a terminal: the operation, the share of the zone done,
// the device address, the time the pass has taken and the time it still needs.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace control {

// One line of the bar, at most 79 columns. `left` is unknown before the first byte is done.
std::string progress_line(std::string_view operation, std::uint32_t done, std::uint32_t total,
                          std::uint32_t address, std::chrono::seconds elapsed,
                          std::chrono::seconds left);

class ProgressBar {
  public:
    // Draws on `out` (a terminal), redrawing at most every tenth of a second.
    explicit ProgressBar(std::FILE* out) : out_(out) {}

    void start(std::string_view operation, std::uint32_t total);
    void update(std::uint32_t done, std::uint32_t address);
    // Draws the last state and ends the line; nothing when no pass is shown.
    void finish();
    // The line is open: an interruption must end it before writing.
    bool drawing() const { return active_; }

  private:
    using Clock = std::chrono::steady_clock;
    void draw(Clock::time_point now, bool final = false);

    std::FILE* out_;
    bool active_ = false;
    std::string operation_;
    std::uint32_t total_ = 0, done_ = 0, address_ = 0;
    Clock::time_point started_{}, drawn_{};
};

}  // namespace control
