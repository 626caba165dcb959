#include "platform/command_interpreter/dir_interpreter.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/command_interpreter/dir_pattern.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace platform {

namespace {

constexpr int kPageLines = 23;          // a screenful that keeps one line of what went before
constexpr std::size_t kNameWidth = 24;  // the longest name the file dialogs take
constexpr std::size_t kWideColumn = 16;
constexpr std::size_t kLineWidth = kScreenColumns;

struct Request {
    std::string target;  // path and name as typed; empty for the current directory
    bool wide = false;
    bool pause = false;
};

struct Entry {
    std::string name;
    bool directory = false;
    std::uintmax_t size = 0;
    std::time_t modified = 0;
};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_word(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return upper(x) == upper(y); });
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes whole lines and, for /P, waits for a key after each screenful; Esc there ends the
// listing (every later line is dropped).
class Pager {
public:
    Pager(Screen& screen, Keyboard& keyboard) : screen_(screen), keyboard_(keyboard) {}
    void set_pause(bool pause) { pause_ = pause; }

    void line(std::string_view text) {
        if (stopped_) return;
        int rows = text.empty() ? 1 : static_cast<int>((text.size() + kLineWidth - 1) / kLineWidth);
        if (pause_ && rows_ > 0 && rows_ + rows > kPageLines) {
            screen_.put_text("Press any key to continue . . .");
            const int key = keyboard_.read_key();
            if (key == 0) keyboard_.read_key();
            screen_.put_char('\n');
            rows_ = 0;
            if (key == key::kEscape) {
                stopped_ = true;
                return;
            }
        }
        screen_.put_text(text);
        // A line that fills the last column has already moved the cursor on.
        if (text.empty() || text.size() % kLineWidth != 0) screen_.put_char('\n');
        rows_ += rows;
    }

private:
    Screen& screen_;
    Keyboard& keyboard_;
    bool pause_ = false;
    bool stopped_ = false;
    int rows_ = 0;
};

// A slash followed by one character and then a blank, a slash or the end is a switch.
bool switch_at(std::string_view s, std::size_t i) {
    return s[i] == '/' && i + 1 < s.size() && !is_blank(s[i + 1]) && s[i + 1] != '/' &&
           (i + 2 == s.size() || is_blank(s[i + 2]) || s[i + 2] == '/');
}

// The words after DIR: one file pattern and the switches. Returns the error text of the
// first word that is not understood.
std::optional<std::string> parse_words(std::string_view words, Request& r) {
    std::vector<std::string> params;
    std::string word;
    auto end_word = [&] {
        if (!word.empty()) params.push_back(std::move(word));
        word.clear();
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (is_blank(words[i])) {
            end_word();
        } else if (switch_at(words, i)) {
            end_word();
            char s = upper(words[++i]);
            if (s == 'W') {
                r.wide = true;
            } else if (s == 'P') {
                r.pause = true;
            } else {
                return std::string("Invalid switch - /") + s;
            }
        } else {
            word.push_back(words[i]);
        }
    }
    end_word();
    if (params.size() > 1) return "Too many parameters - " + params[1];
    if (!params.empty()) r.target = params[0];
    std::replace(r.target.begin(), r.target.end(), '\\', '/');
    // There are no drives here; a drive letter would name a place that does not exist.
    if (r.target.size() >= 2 && r.target[1] == ':' && upper(r.target[0]) >= 'A' &&
        upper(r.target[0]) <= 'Z')
        return "Invalid drive";
    return std::nullopt;
}

struct Place {
    std::string directory;
    std::string pattern;
};

// Splits the target into the directory to read and the name pattern within it.
std::optional<std::string> resolve(const std::string& target, Place& place) {
    if (target.empty()) {
        place = {".", "*"};
    } else if (is_directory(target)) {
        place = {target, "*"};
    } else {
        std::size_t slash = target.rfind('/');
        if (slash == std::string::npos) {
            place = {".", target};
        } else {
            place = {slash == 0 ? "/" : target.substr(0, slash), target.substr(slash + 1)};
        }
        if (place.pattern.empty() || !is_directory(place.directory)) return "Path not found";
    }
    return std::nullopt;
}

// Entries of the directory whose names match, sorted by name in either case. The error text when
// the directory cannot be read; an empty text when it fails for a reason the interpreter has no
// words for.
std::optional<std::string> read_entries(const Place& place, std::vector<Entry>& entries) {
    DIR* dir = ::opendir(place.directory.c_str());
    if (!dir) {
        if (errno == EACCES || errno == EPERM) return "Access denied";
        return "";
    }
    const bool show_hidden = place.pattern.front() == '.';
    // A failed look-up of a name ends the listing: a list that leaves out a file without a
    // word, with a count and total that are wrong, would be believed.
    auto fail = [&](int failed) {
        ::closedir(dir);
        entries.clear();
        return failed == EACCES || failed == EPERM ? "Access denied" : "";
    };
    for (;;) {
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (!d && errno != 0) return fail(errno);
        if (!d) break;
        std::string name = d->d_name;
        if (name.front() == '.' && !show_hidden) continue;
        if (!dir_pattern_matches(place.pattern, name)) continue;
        std::string path = place.directory + "/" + name;
        struct stat st {};
        // A link that leads nowhere is listed as the link; a name gone since it was read is
        // left out.
        if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) continue;
            return fail(errno);
        }
        Entry e{name, S_ISDIR(st.st_mode), 0, st.st_mtime};
        if (!e.directory) e.size = static_cast<std::uintmax_t>(st.st_size);
        entries.push_back(std::move(e));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (!same_word(a.name, b.name))
            return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(),
                                                b.name.end(),
                                                [](char x, char y) { return upper(x) < upper(y); });
        return a.name < b.name;
    });
    return std::nullopt;
}

std::string entry_line(const Entry& e) {
    std::string line = e.name;
    if (line.size() < kNameWidth) {
        line.resize(kNameWidth, ' ');
    } else {
        line += ' ';
    }
    std::tm t{};
    localtime_r(&e.modified, &t);
    char tail[64];
    if (e.directory) {
        std::snprintf(tail, sizeof tail, "%12s", "<DIR>");
    } else {
        std::snprintf(tail, sizeof tail, "%12ju", e.size);
    }
    line += tail;
    std::snprintf(tail, sizeof tail, "  %04d-%02d-%02d  %02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min);
    return line + tail;
}

// Names only, in columns of 16; a directory in brackets; a long name takes the columns it needs.
void list_wide(const std::vector<Entry>& entries, Pager& out) {
    std::string line;
    auto flush = [&] {
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) out.line(line);
        line.clear();
    };
    for (const Entry& e : entries) {
        std::string item = e.directory ? "[" + e.name + "]" : e.name;
        if (!line.empty() && line.size() + item.size() > kLineWidth) flush();
        line += item;
        line.resize((line.size() / kWideColumn + 1) * kWideColumn, ' ');
    }
    flush();
}

}  // namespace

bool DirInterpreter::run(const std::string& command_line, Screen& screen, Keyboard& keyboard) {
    Pager out(screen, keyboard);
    std::string_view text = command_line;
    std::size_t start = 0;
    while (start < text.size() && is_blank(text[start])) ++start;
    std::size_t end = start;
    while (end < text.size() && !is_blank(text[end]) && text[end] != '/') ++end;
    if (!same_word(text.substr(start, end - start), "DIR")) {
        out.line("Bad command or file name");
        return true;
    }

    Request request;
    Place place;
    std::optional<std::string> error = parse_words(text.substr(end), request);
    if (!error) error = resolve(request.target, place);
    if (error) {
        out.line(*error);
        return true;
    }

    char* resolved = ::realpath(place.directory.c_str(), nullptr);
    if (!resolved) return false;
    const std::string shown = resolved;
    std::free(resolved);
    std::vector<Entry> entries;
    error = read_entries(place, entries);
    if (error && error->empty()) return false;
    if (!error && entries.empty()) error = "File not found";
    if (error) {
        out.line(*error);
        return true;
    }

    out.set_pause(request.pause);
    out.line(" Directory of " + shown);
    out.line("");
    std::size_t files = 0;
    std::uintmax_t bytes = 0;
    for (const Entry& e : entries) {
        if (!e.directory) {
            ++files;
            bytes += e.size;
        }
        if (!request.wide) out.line(entry_line(e));
    }
    if (request.wide) list_wide(entries, out);
    char count[64];
    std::snprintf(count, sizeof count, "%9zu file(s) %14ju bytes", files, bytes);
    out.line(count);
    return true;
}

}  // namespace platform
