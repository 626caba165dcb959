#pragma once
// The real screen and keyboard: draws the screen model on the Unix terminal with ncurses and
// turns the terminal's keys into PC key codes.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/services.h"

struct screen;  // ncurses' SCREEN

namespace platform {

class Terminal : public Keyboard, public TerminalHandover {
  public:
    // Takes over the terminal (ncurses, cbreak so Ctrl-C/Ctrl-Z raise signals, noecho, nonl so
    // Enter gives 13 and Ctrl-J 10, keypad, short ESC delay). Returns nullptr and sets `error`
    // when stdin or stdout is not a terminal or the terminal cannot be set up.
    static std::unique_ptr<Terminal> open(Screen& screen, std::string& error);
    ~Terminal() override;     // restores the terminal
    int read_key() override;  // refreshes first; blocks; 0-255, extended = 0 + scan code
    bool key_waiting() override;
    void release() override;  // hand the terminal to a started program
    void hold_program_output() override;
    void reclaim() override;  // take it back and draw the screen again
    void refresh();           // draw the screen model now
    void restore();           // give the terminal back for good (idempotent)
    // Puts the terminal back from another thread when the program is being killed (signal
    // path): saved termios, leave the alternate screen, show the cursor. Safe to call while the
    // main thread is anywhere; does not use ncurses' data structures.
    static void emergency_restore();

    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

  private:
    Terminal(Screen& screen, struct ::screen* curses_screen, bool utf8);

    void leave_screen();
    void screen_changed();
    void draw();
    void draw_cells();
    bool fits() const;
    // Reads what the terminal has sent into `pending_`; `wait` blocks until something arrives.
    void read_input(bool wait);
    void wait_after_read_error();
    int next_pending();

    Screen& screen_;
    struct ::screen* curses_screen_;
    bool utf8_;
    std::deque<int> pending_;
    std::uint64_t last_draw_ns_ = 0;
    bool dirty_ = true;
    bool released_ = false;
    bool restored_ = false;
    bool hangup_reported_ = false;
};

}  // namespace platform
