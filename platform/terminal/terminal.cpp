#include "platform/terminal/terminal.h"

#include "platform/cp437.h"
#include "platform/files/ending_signals.h"
#include "platform/key_translation.h"

// Functions, not macros: the names of the class (refresh) must not be rewritten.
#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

namespace platform {

namespace {

constexpr std::uint64_t kRedrawIntervalNs = 50'000'000;
constexpr int kEscapeDelayMs = 25;

std::uint64_t monotonic_ns() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// What the signal and crash paths need to put the terminal back, captured while the terminal is
// opened so that restoring needs nothing but tcsetattr and write.
struct EmergencyState {
    std::atomic<bool> active{false};
    // While the output of a started program is held: only the settings are ours to put back.
    std::atomic<bool> holding{false};
    termios saved{};
    char sequence[256]{};
    std::size_t length = 0;
};
EmergencyState emergency;

void append_capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return;
    std::size_t n = std::strlen(value);
    if (emergency.length + n > sizeof emergency.sequence) return;
    std::memcpy(emergency.sequence + emergency.length, value, n);
    emergency.length += n;
}

// Attributes off, the program's screen blanked (see Terminal::leave_screen), cursor shown,
// keypad back to normal, alternate screen left.
void capture_emergency_sequence() {
    emergency.length = 0;
    for (const char* name : {"sgr0", "clear", "cnorm", "rmkx", "rmcup"}) append_capability(name);
}

std::terminate_handler previous_terminate = nullptr;

[[noreturn]] void terminate_restoring() {
    Terminal::emergency_restore();
    if (previous_terminate != nullptr) previous_terminate();
    std::abort();
}

void install_crash_hooks() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit([] { Terminal::emergency_restore(); });
    previous_terminate = std::set_terminate(terminate_restoring);
    // A crash signal puts the terminal back (after the card), then takes its course.
    set_crash_action(CrashStep::Terminal, [](void*) { Terminal::emergency_restore(); }, nullptr);
}

// The PC attribute byte on a monochrome terminal: a coloured background shows as reverse video,
// the intensity bit as bold, the blink bit as blink.
attr_t curses_attributes(std::uint8_t attribute) {
    attr_t attrs = A_NORMAL;
    if ((attribute & 0x70) != 0) attrs |= A_REVERSE;
    if ((attribute & 0x08) != 0) attrs |= A_BOLD;
    if ((attribute & 0x80) != 0) attrs |= A_BLINK;
    return attrs;
}

// Line and block characters for terminals without Unicode, through the terminal's own line
// drawing set (named by its letters); anything else outside ASCII shows as '?'.
struct LineDrawing {
    char letter;
    std::u32string_view shown;
};
constexpr LineDrawing kLineDrawing[] = {
    {'q', U"\u2500\u2550"},
    {'x', U"\u2502\u2551"},
    {'l', U"\u250C\u2554\u2552\u2553"},
    {'k', U"\u2510\u2557\u2555\u2556"},
    {'m', U"\u2514\u255A\u2558\u2559"},
    {'j', U"\u2518\u255D\u255B\u255C"},
    {'t', U"\u251C\u2560\u255E\u255F"},
    {'u', U"\u2524\u2563\u2561\u2562"},
    {'w', U"\u252C\u2566\u2564\u2565"},
    {'v', U"\u2534\u2569\u2567\u2568"},
    {'n', U"\u253C\u256C\u256A\u256B"},
    {'0', U"\u2588\u2584\u258C\u2590\u2580\u25A0"},
    {'a', U"\u2591\u2592\u2593"},
    {'f', U"\u00B0"},
    {'g', U"\u00B1"},
    {'~', U"\u00B7\u2219"},
    {'y', U"\u2264"},
    {'z', U"\u2265"},
    {'{', U"\u03C0"},
    {'}', U"\u00A3"},
};

chtype narrow_character(char32_t u) {
    if (u < 0x80) return static_cast<chtype>(u);
    if (u == U'\u00A0') return ' ';
    for (const LineDrawing& d : kLineDrawing) {
        if (d.shown.find(u) != std::u32string_view::npos) return NCURSES_ACS(d.letter);
    }
    return '?';
}

bool locale_is_utf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

Terminal* open_terminal = nullptr;

// Programs are started only from the buffer editor.
constexpr std::string_view kHoldLine = "\r\nPress any key to return to the editor . . .";

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Reads one key press whole: the bytes of a cursor or function key arrive together, and what
// follows them within the escape delay belongs to the same press. Returns at once when the
// terminal is gone.
void wait_for_key_press(int fd) {
    char bytes[64];
    for (;;) {
        ssize_t n = read(fd, bytes, sizeof bytes);
        if (n > 0) break;
        if (n < 0 && errno == EINTR) continue;
        return;
    }
    pollfd input{fd, POLLIN, 0};
    while (poll(&input, 1, kEscapeDelayMs) > 0 && (input.revents & POLLIN) != 0) {
        if (read(fd, bytes, sizeof bytes) <= 0) return;
    }
}

}  // namespace

std::unique_ptr<Terminal> Terminal::open(Screen& screen, std::string& error) {
    if (open_terminal != nullptr) {
        error = "the terminal is already in use";
        return nullptr;
    }
    if (isatty(STDIN_FILENO) == 0) {
        error = "standard input is not a terminal";
        return nullptr;
    }
    if (isatty(STDOUT_FILENO) == 0) {
        error = "standard output is not a terminal";
        return nullptr;
    }
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        error = "cannot read the terminal's settings";
        return nullptr;
    }
    std::setlocale(LC_CTYPE, "");
    bool utf8 = locale_is_utf8();

    const char* term = std::getenv("TERM");
    std::string term_name = term != nullptr ? term : "";
    SCREEN* curses_screen = newterm(nullptr, stdout, stdin);
    if (curses_screen == nullptr) {
        error = "cannot set up the terminal (TERM=" + term_name + ")";
        return nullptr;
    }
    set_term(curses_screen);
    const char* cup = tigetstr("cup");
    if (cup == nullptr || cup == reinterpret_cast<const char*>(-1)) {
        endwin();
        delscreen(curses_screen);
        error = "the terminal (TERM=" + term_name + ") cannot place the cursor";
        return nullptr;
    }
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    set_escdelay(kEscapeDelayMs);
    curs_set(1);

    emergency.saved = saved;
    capture_emergency_sequence();
    emergency.active.store(true);
    install_crash_hooks();

    std::unique_ptr<Terminal> terminal(new Terminal(screen, curses_screen, utf8));
    open_terminal = terminal.get();
    return terminal;
}

Terminal::Terminal(Screen& screen, struct ::screen* curses_screen, bool utf8)
    : screen_(screen), curses_screen_(curses_screen), utf8_(utf8) {
    screen_.set_change_listener([this] { screen_changed(); });
    screen_.set_bell_listener([this] {
        if (!released_ && !restored_) beep();
    });
    screen_.set_flush_listener([this] {
        if (dirty_ && !released_ && !restored_) draw();
    });
}

Terminal::~Terminal() {
    screen_.set_change_listener(nullptr);
    screen_.set_bell_listener(nullptr);
    screen_.set_flush_listener(nullptr);
    restore();
    delscreen(curses_screen_);
    open_terminal = nullptr;
}

void Terminal::restore() {
    if (restored_) return;
    restored_ = true;
    emergency.active.store(false);
    if (!released_) leave_screen();
}

// Blanks the program's screen before leaving it. A terminal resized since the program started
// may otherwise carry some of its rows over onto the shell's screen when it switches back.
void Terminal::leave_screen() {
    ::clear();
    wnoutrefresh(stdscr);
    doupdate();
    endwin();
}

void Terminal::emergency_restore() {
    if (emergency.holding.exchange(false)) tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved);
    if (!emergency.active.exchange(false)) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved);
    std::size_t written = 0;
    while (written < emergency.length) {
        ssize_t n = write(STDOUT_FILENO, emergency.sequence + written, emergency.length - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
}

void Terminal::release() {
    if (released_ || restored_) return;
    def_prog_mode();
    leave_screen();
    released_ = true;
    // Still restored on a way out meanwhile: the started program is ended then and may have
    // left the terminal in any state.
}

void Terminal::hold_program_output() {
    if (!released_ || restored_) return;
    termios shell{};
    if (tcgetattr(STDIN_FILENO, &shell) != 0) return;
    // One key, unechoed; Ctrl-C and Ctrl-Z count as keys here, the program being over.
    termios raw = shell;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    emergency.holding.store(true);
    // Keys typed while the program ran are not the answer: the operator has not seen this yet.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    write_all(STDOUT_FILENO, kHoldLine);
    wait_for_key_press(STDIN_FILENO);
    // The output has been read: the shell's screen is left blank, as every way out leaves it.
    const char* clear_sequence = tigetstr("clear");
    if (clear_sequence != nullptr && clear_sequence != reinterpret_cast<const char*>(-1))
        write_all(STDOUT_FILENO, clear_sequence);
    else
        write_all(STDOUT_FILENO, "\r\n");
    if (emergency.holding.exchange(false)) tcsetattr(STDIN_FILENO, TCSANOW, &shell);
}

void Terminal::reclaim() {
    if (!released_ || restored_) return;
    released_ = false;
    // The started program has written over the screen: repaint every cell.
    clearok(curscr, TRUE);
    refresh();
}

void Terminal::refresh() {
    dirty_ = true;
    draw();
}

void Terminal::screen_changed() {
    dirty_ = true;
    if (monotonic_ns() - last_draw_ns_ >= kRedrawIntervalNs) draw();
}

bool Terminal::fits() const {
    return LINES >= kScreenRows && COLS >= kScreenColumns;
}

void Terminal::draw() {
    if (released_ || restored_) return;
    // Follow a resize even while no key is read (ncurses learns of it only in wget_wch).
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS)) {
        resizeterm(size.ws_row, size.ws_col);
    }
    erase();
    if (fits()) {
        draw_cells();
        move(screen_.cursor_row(), screen_.cursor_column());
        dirty_ = false;
    } else {
        std::string message = "The terminal must be at least 80x25; it is now " +
                              std::to_string(COLS) + "x" + std::to_string(LINES) + ".";
        mvaddnstr(0, 0, message.c_str(), static_cast<int>(message.size()));
        // Stays dirty: the model is drawn as soon as the terminal is large enough.
    }
    wnoutrefresh(stdscr);
    doupdate();
    last_draw_ns_ = monotonic_ns();
}

void Terminal::draw_cells() {
    for (int row = 0; row < kScreenRows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
            const Cell& cell = screen_.cell(row, column);
            char32_t shown = cp437_to_unicode(cell.character);
            attr_t attrs = curses_attributes(cell.attribute);
            if (utf8_) {
                wchar_t text[2] = {static_cast<wchar_t>(shown), L'\0'};
                cchar_t wide{};
                setcchar(&wide, text, attrs, 0, nullptr);
                mvadd_wch(row, column, &wide);
            } else {
                mvaddch(row, column, narrow_character(shown) | attrs);
            }
        }
    }
}

void Terminal::read_input(bool wait) {
    timeout(wait ? -1 : 0);
    wint_t key = 0;
    int kind = wget_wch(stdscr, &key);
    if (kind == ERR) {
        if (wait) wait_after_read_error();
        return;
    }
    bool is_function_key = kind == KEY_CODE_YES;
    if (is_function_key && key == KEY_RESIZE) {
        dirty_ = true;
        return;
    }
    // Keys typed while the screen cannot be shown are dropped: the operator could not see
    // what they answer.
    if (!fits()) return;
    std::vector<int> codes;
    translate_key(static_cast<int>(key), is_function_key, codes);
    pending_.insert(pending_.end(), codes.begin(), codes.end());
}

// A blocking read came back empty: a signal interrupted it, or the terminal is gone. Waits a
// little instead of spinning, and reports a lost terminal as the hangup it is.
void Terminal::wait_after_read_error() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&input, 1, 100);
    bool lost = ready > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (lost) {
        if (!hangup_reported_) {
            hangup_reported_ = true;
            kill(getpid(), SIGHUP);
        }
        poll(nullptr, 0, 100);
    }
}

int Terminal::read_key() {
    // Without the terminal there is nothing to wait for; Esc closes whatever still asks.
    if (released_ || restored_) return pending_.empty() ? key::kEscape : next_pending();
    for (;;) {
        if (dirty_) draw();
        if (!pending_.empty()) break;
        read_input(true);
    }
    return next_pending();
}

int Terminal::next_pending() {
    int code = pending_.front();
    pending_.pop_front();
    return code;
}

bool Terminal::key_waiting() {
    if (!pending_.empty()) return true;
    if (released_ || restored_) return false;
    // Programs that poll for a key also keep the screen moving.
    if (dirty_ && monotonic_ns() - last_draw_ns_ >= kRedrawIntervalNs) draw();
    read_input(false);
    return !pending_.empty();
}

}  // namespace platform
