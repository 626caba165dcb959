/*
 * Keeps a simulated programming head as a directory: head.txt describes each socket (model,
 * contents file, checksum, faults, stress, interrupted pass), each chip's bytes lie in a file
 * named by socket and generation, and a lock file holds one writer or several readers. Head::open
 * makes or finds the directory, refuses one that holds something else, takes an flock on the lock
 * file, then loads head.txt through load() or writes a new head through save(). load() parses the
 * text into SocketEntry records and only then builds the Chip objects, checking size and checksum.
 * save() writes changed chips to new files, replaces head.txt to commit them, and then deletes
 * files no longer named.
 */
#include "sim/head/head.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "platform/files/file_open.h"
#include "platform/files/output_file.h"
#include "platform/files/unfinished_files.h"
#include "sim/simulated_card.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

// Appended to head.txt's name, it gives the name of the temporary head.txt; a leftover one counts
// as chip data and is removed by remove_stale_files.
constexpr const char* kTempSuffix = ".tmp";

// Reads errno when called, so it must come before any other call that can change errno.
std::string errno_text() {
    return std::strerror(errno);
}

// Zero-padded upper-case hex at least `digits` wide, e.g. hex(0x1F, 4) gives "001F"; wider values
// print whole, so hex(0x12345, 4) gives "12345".
std::string hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Written whole and flushed to the disk before the caller goes on, through a new file renamed
// over the name: whatever had the name (a planted link) is replaced, not written through.
bool write_file_synced(const fs::path& path, const void* bytes, std::size_t size,
                       std::string& error) {
    platform::OutputRefusal refusal;
    const std::string_view data(static_cast<const char*>(bytes), size);
    if (platform::write_whole_file(path, data, {platform::Owner::Program}, refusal)) return true;
    error = "cannot write " + path.string() + ": " + refusal.reason();
    return false;
}

// The head's own files: no links followed, nothing but a regular file read.
bool read_head_file(const fs::path& path, std::string& bytes, std::string& why) {
    const platform::OpenedFile file =
        platform::open_for_reading(path, platform::Links::Refuse, false);
    if (file.fd < 0) {
        // When the opened file reports a kind, the reason is phrased after "it is"; otherwise the
        // reason stands alone.
        why = file.kind.empty() ? file.reason() : "it is " + file.reason();
        return false;
    }
    if (!platform::read_and_close(file.fd, bytes)) {
        why = errno_text();
        return false;
    }
    return true;
}

// `socket` counts from 0 and the name from 1: socket 0 at generation 7 gives "socket1-7.bin". Each
// save uses a new generation, so the files head.txt already names are never overwritten.
std::string contents_file_name(int socket, std::uint64_t generation) {
    return "socket" + std::to_string(socket + 1) + "-" + std::to_string(generation) + ".bin";
}

// A loose match: anything starting "socket", ending ".bin" and holding a dash. Such a name counts
// as chip data when a head is made, and remove_stale_files deletes it when head.txt does not name
// it.
bool is_contents_file_name(const std::string& name) {
    return name.starts_with("socket") && name.ends_with(".bin") &&
           name.find('-') != std::string::npos;
}

bool is_chip_data_name(const std::string& name) {
    return is_contents_file_name(name) || name == std::string(Head::kDescriptionFile) + kTempSuffix;
}

// "1-4", "1", "1,3": the sockets of a mask in runs.
std::string sockets_text(std::uint8_t mask) {
    // A run starts at a set bit whose lower neighbour is clear and is then extended while the next
    // bit is set. For mask 0b1011 (bits 0, 1, 3) this gives "1-2,4"; mask 0 gives "".
    std::string text;
    for (int s = 0; s < 8; ++s) {
        if (!(mask >> s & 1) || (s > 0 && (mask >> (s - 1) & 1))) continue;
        int last = s;
        while (last + 1 < 8 && (mask >> (last + 1) & 1)) ++last;
        if (!text.empty()) text += ",";
        text += std::to_string(s + 1);
        if (last > s) text += "-" + std::to_string(last + 1);
    }
    return text;
}

bool parse_sockets(const std::string& text, std::uint8_t& mask) {
    // The inverse of sockets_text. Each comma-separated piece is "N" or "N-M", and stoul must use
    // all of its part, checked through `used`, so "1x" or "2-3y" fail. Repeated or overlapping
    // runs simply OR together.
    mask = 0;
    std::istringstream runs(text);
    std::string run;
    while (std::getline(runs, run, ',')) {
        const std::size_t dash = run.find('-');
        unsigned first = 0, last = 0;
        try {
            std::size_t used = 0;
            first = static_cast<unsigned>(std::stoul(run.substr(0, dash), &used));
            // The first number must end exactly at the dash, or at the end of the piece when there
            // is no dash.
            if (used != (dash == std::string::npos ? run.size() : dash)) return false;
            last = dash == std::string::npos
                       ? first
                       : static_cast<unsigned>(std::stoul(run.substr(dash + 1), &used));
            if (dash != std::string::npos && used != run.size() - dash - 1) return false;
        } catch (const std::exception&) {
            return false;
        }
        // Sockets count from 1, and a run may not go backwards or pass kMaxSockets, which also
        // keeps the shift inside the 8-bit mask.
        if (first < 1 || last < first || last > static_cast<unsigned>(kMaxSockets)) return false;
        for (unsigned s = first; s <= last; ++s) mask |= static_cast<std::uint8_t>(1u << (s - 1));
    }
    // Any text that sets no bit, such as an empty string, is refused.
    return mask != 0;
}

// The names in `dir` but "." and ".."; false with errno when it cannot be read. Through the
// system's own calls, built for 64-bit sizes, times and inode numbers on every machine.
bool directory_names(const fs::path& dir, std::vector<std::string>& names) {
    names.clear();
    DIR* stream = ::opendir(dir.c_str());
    if (!stream) return false;
    // readdir returns null both at the end and on failure, and only errno tells them apart, so
    // errno is cleared first. closedir may change errno, so the value is saved and put back for
    // the caller.
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    const int failed = errno;
    ::closedir(stream);
    errno = failed;
    return failed == 0;
}

// Whether `path` names anything (a symbolic link too): 1 yes, 0 no such name, -1 the look-up
// failed (errno set), which is never taken as an answer either way.
int names_anything(const fs::path& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link still counts as a name.
    if (::lstat(path.c_str(), &st) == 0) return 1;
    return errno == ENOENT ? 0 : -1;
}

// head.txt, one socket block after the other; '#' starts a comment.
class DescriptionReader {
  public:
    // Reads lines one at a time and keeps their count, so a message can name the line being read.
    DescriptionReader(std::istream& in) : in_(in) {}

    // The next line's words; false at the end.
    bool next(std::vector<std::string>& words) {
        std::string line;
        while (std::getline(in_, line)) {
            ++line_number_;
            // Everything from the first '#' to the end of the line is dropped. Blank and
            // comment-only lines are skipped but still counted, so where() names the real line of
            // the text.
            if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
            std::istringstream split(line);
            words.assign(std::istream_iterator<std::string>(split), {});
            if (!words.empty()) return true;
        }
        return false;
    }
    std::string where() const { return "line " + std::to_string(line_number_) + ": "; }

  private:
    std::istream& in_;
    int line_number_ = 0;
};

bool parse_number(const std::string& text, int base, std::uint64_t max, std::uint64_t& value) {
    // At most 16 characters, which is enough for any 64-bit value in hex. stoull throws when there
    // are no digits or the value is out of range. `value` can already be overwritten when false is
    // returned.
    if (text.empty() || text.size() > 16) return false;
    std::size_t used = 0;
    try {
        value = std::stoull(text, &used, base);
    } catch (const std::exception&) {
        return false;
    }
    // The whole text must be digits of the base, and the value may not exceed `max`.
    return used == text.size() && value <= max;
}

// A socket block as read, before its chip is made.
struct SocketEntry {
    // `seen` catches a socket described twice and one not described at all. `has_checksum` is kept
    // apart because 0 is a valid checksum.
    bool seen = false;
    bool empty = false;
    const ChipModel* model = nullptr;
    std::string file;
    std::uint64_t checksum = 0;
    bool has_checksum = false;
    ChipFaults faults;
    std::uint64_t stress = 0;
    std::optional<InterruptedPass> interrupted;
};

}  // namespace

std::string describe(const InterruptedPass& pass) {
    // E.g. operation "program", sockets 0b0101 and address 0x1A0 give "program pass on sockets 1,3
    // interrupted at 01A0". popcount picks "socket" for a single socket.
    return pass.operation + " pass on socket" + (std::popcount(pass.sockets) == 1 ? " " : "s ") +
           sockets_text(pass.sockets) + " interrupted at " + hex(pass.address, 4);
}

// The Head owns lock_fd from here on. It is -2 when a read-only open found no lock file; the
// destructor closes only real descriptors.
Head::Head(fs::path dir, int lock_fd, Access access)
    : dir_(std::move(dir)), lock_fd_(lock_fd), access_(access) {}

Head::~Head() {
    if (lock_fd_ >= 0) ::close(lock_fd_);  // closing drops the lock
}

namespace {

// What an open makes on its way (the directories of a new head, its lock file): undone when the
// open fails, and by a way out meanwhile, so that the directory is left as it was found.
class OpenUndo {
  public:
    bool make_directories(const fs::path& dir, std::error_code& ec) {
        // Walks up from `dir`, collecting names that do not exist, until it reaches an existing
        // name, a failed look-up or the root, where p equals its parent. For a/b/c with only a
        // present, it collects a/b/c and a/b.
        std::vector<fs::path> missing;
        for (fs::path p = dir; !p.empty() && names_anything(p) == 0; p = p.parent_path()) {
            missing.push_back(p);
            if (p == p.parent_path()) break;
        }
        // Directories are made outermost first, and only the ones this call made are recorded, so
        // undo removes nothing that was already there. EEXIST with a directory in place, made by
        // another program meanwhile, is accepted.
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            platform::UnfinishedFile tracker;
            if (platform::make_directory_tracked(*it, 0777, tracker)) {
                directories_.push_back(*it);
                trackers_.push_back(std::move(tracker));
            } else if (struct stat st {};
                       errno != EEXIST || ::stat(it->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                ec = std::error_code(errno, std::generic_category());
                return false;
            }
        }
        return true;
    }
    // Opens the lock file, creating it when there is none.
    int open_lock(const fs::path& path, int flags) {
        // Only a lock file created here is recorded, so undo never unlinks one that another
        // program made. When the file already exists, it is opened as it is; any other failure
        // returns -1 with errno set.
        platform::UnfinishedFile tracker;
        const int fd = platform::create_tracked(path, flags, 0644, tracker);
        if (fd >= 0) {
            lock_ = path;
            trackers_.push_back(std::move(tracker));
            return fd;
        }
        if (errno != EEXIST) return -1;
        return ::open(path.c_str(), flags | O_CLOEXEC);
    }
    // The open failed: the lock goes before it is let go (the caller closes it afterwards), so
    // that nobody takes a lock that is being removed; then the directories, innermost first.
    void undo() {
        if (!lock_.empty()) ::unlink(lock_.c_str());
        for (auto it = directories_.rbegin(); it != directories_.rend(); ++it) ::rmdir(it->c_str());
        // The records are then cleared, so a later undo or keep finds nothing left to act on.
        keep();
    }
    // The head is whole: what was made stays.
    void keep() {
        // After this, undo has nothing left to remove.
        trackers_.clear();
        directories_.clear();
        lock_.clear();
    }

  private:
    std::vector<platform::UnfinishedFile> trackers_;
    std::vector<fs::path> directories_;
    fs::path lock_;
};

}  // namespace

std::unique_ptr<Head> Head::open(const fs::path& dir, int sockets_if_new, std::string& error,
                                 Access access) {
    const std::string named = "the simulated head " + dir.string();
    const fs::path description = dir / kDescriptionFile;
    std::error_code ec;
    OpenUndo made;
    // Directories are made only when nothing has the name. `ec` is set only when making them
    // fails.
    if (names_anything(dir) == 0) made.make_directories(dir, ec);
    struct stat dir_st {};
    // stat follows links, so a symbolic link to a directory is accepted as the head directory.
    const bool found = ::stat(dir.c_str(), &dir_st) == 0;
    if (!found || !S_ISDIR(dir_st.st_mode)) {
        const std::string why = found ? "it is not a directory" : errno_text();
        made.undo();
        // When making the directories failed, that error is the one reported; otherwise stat's
        // errno is.
        error = named + " cannot be created: " + (ec ? ec.message() : why);
        return nullptr;
    }
    // A head is made only where nothing else lies: chip data without its head.txt is kept for
    // whoever can put it right, and somebody's own directory is left alone.
    auto refuse_foreign = [&] {
        // An existing head.txt settles it at once. Otherwise the directory must hold no chip data
        // and nothing but the lock file; an empty directory passes.
        const int described = names_anything(description);
        if (described == 1) return false;
        std::vector<std::string> names;
        if (described < 0 || !directory_names(dir, names)) {
            const std::string why = errno_text();
            error = named + " cannot be read: " +
                    (described < 0 ? std::string(kDescriptionFile) + ": " : "") + why;
            return true;
        }
        for (const std::string& chip_file : names) {
            if (!is_chip_data_name(chip_file)) continue;
            error = named + " cannot be read: " + kDescriptionFile +
                    " is missing, yet the directory holds chip files (" + chip_file + ")";
            return true;
        }
        if (std::any_of(names.begin(), names.end(),
                        [](const std::string& name) { return name != kLockFile; })) {
            error = named + " cannot be created: the directory is not empty and holds no " +
                    kDescriptionFile + " (give a new or empty directory)";
            return true;
        }
        return false;
    };
    // The first check comes before locking, so a foreign directory gets no lock file. It runs
    // again at 503 because head.txt or chip files may have appeared before the lock was held.
    if (refuse_foreign()) {
        made.undo();
        return nullptr;
    }

    const fs::path lock_path = dir / kLockFile;
    bool shared = false;
    int fd = -1;
    // A lock file removed by the failed open of another program between our open and our lock
    // is no lock: then again with the file now there.
    for (int attempt = 0; attempt < 5; ++attempt) {
        shared = false;
        fd = made.open_lock(lock_path, O_RDWR | O_NOFOLLOW | O_NONBLOCK);
        // A reader that may not open the file for writing takes a shared lock through a read-only
        // descriptor instead.
        if (fd < 0 && access == Access::ReadOnly &&
            (errno == EACCES || errno == EROFS || errno == EPERM)) {
            // Looking needs no writing: a lock that is there is shared with other lookers.
            shared = true;
            fd = ::open(lock_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            // -2 stands apart from -1, the failure: the loop stops at 445 with no lock, and the
            // head is used without one.
            if (fd < 0 && errno == ENOENT) fd = -2;  // nobody can have locked it either
        }
        if (fd == -1) {
            error = named + " cannot be locked: " + lock_path.string() + ": " +
                    (errno == ELOOP ? std::string("it is a symbolic link") : errno_text());
            made.undo();
            return nullptr;
        }
        if (fd < 0) break;
        struct stat st {};
        // The lock must be a regular file with a single name. With another hard link, the same
        // lock could be reached and removed through a different path.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
            error = named + " cannot be locked: " + lock_path.string() + ": " +
                    (S_ISREG(st.st_mode) ? std::string("it has other names (hard links)")
                                         : "it is " + std::string(platform::file_kind(st.st_mode)) +
                                               ", not a file");
            made.undo();
            ::close(fd);
            return nullptr;
        }
        // An exclusive lock for writers and a shared one for readers. LOCK_NB makes a busy head
        // fail at once instead of waiting.
        if (::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            error = named +
                    (busy ? " is in use by another program" : " cannot be locked: " + errno_text());
            char pid[24] = {};
            // Reads up to 23 bytes of the process number that the holder wrote at 485, then strips
            // the trailing newline and spaces.
            if (busy && ::pread(fd, pid, sizeof pid - 1, 0) > 0) {
                std::string text(pid);
                while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
                    text.pop_back();
                if (!text.empty()) error += " (process " + text + ")";
            }
            made.undo();
            ::close(fd);
            return nullptr;
        }
        // OpenUndo::undo in another program unlinks its lock file before closing it. A lock taken
        // on the removed file guards nothing, so it is kept only while the path still names the
        // same device and inode.
        struct stat now {};
        if (::lstat(lock_path.c_str(), &now) == 0 && now.st_dev == st.st_dev &&
            now.st_ino == st.st_ino)
            break;
        ::close(fd);
        fd = -1;
    }
    if (fd == -1) {
        error = named + " is in use by another program";
        made.undo();
        return nullptr;
    }
    if (fd >= 0) {
        // Who holds it, for the message of the next one who tries.
        const std::string pid = std::to_string(::getpid()) + "\n";
        // Truncating first means a shorter process number leaves no digits from an older one. A
        // shared holder opened the file read-only and writes nothing.
        if (!shared && ::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
        }
    }

    // A shared lock always leaves the head read-only, whatever access was asked for.
    std::unique_ptr<Head> head(new Head(dir, fd, shared ? Access::ReadOnly : access));
    std::string why;
    // A failed look-up (-1) also goes to load(), whose read reports the error.
    if (names_anything(description) != 0) {  // a failed look-up is named by the read
        if (!head->load(why)) {
            error = named + " cannot be read: " + why;
            made.undo();
            return nullptr;
        }
        // The directories and lock file made on the way now stay.
        made.keep();
        return head;
    }
    // Again, now that the head is ours.
    if (refuse_foreign()) {
        made.undo();
        return nullptr;
    }
    if (sockets_if_new < 1 || sockets_if_new > kMaxSockets) {
        error = named + " cannot be created: a head has 1 to 4 sockets";
        made.undo();
        return nullptr;
    }
    // Even a read-only open must write the new head's head.txt, so access is widened here and put
    // back at 523. Empty file names and layout_changed_ make save() see the head as changed.
    head->access_ = Access::ReadWrite;  // a head is made whole or not at all
    head->sockets_.resize(static_cast<std::size_t>(sockets_if_new));
    for (Socket& socket : head->sockets_)
        socket.chip = std::make_unique<Chip>(default_chip_model());
    head->layout_changed_ = true;
    if (!head->save(why)) {
        error = named + " cannot be created: " + why;
        made.undo();
        return nullptr;
    }
    made.keep();
    head->access_ = shared ? Access::ReadOnly : access;
    return head;
}

// Two passes: the text is parsed into one SocketEntry per socket, and only when all of it parses
// are the chips built and checked. sockets_ is expected to be empty on entry.
bool Head::load(std::string& error) {
    std::string text;
    std::string why;
    if (!read_head_file(dir_ / kDescriptionFile, text, why)) {
        error = std::string(kDescriptionFile) + ": " + why;
        return false;
    }
    std::istringstream in(text);
    DescriptionReader reader(in);
    std::vector<std::string> words;
    std::vector<SocketEntry> entries;
    SocketEntry* entry = nullptr;
    std::uint64_t value = 0;
    auto fail = [&](const std::string& why) {
        // Messages from the first pass carry the line number of the line being read.
        error = std::string(kDescriptionFile) + " " + reader.where() + why;
        return false;
    };

    while (reader.next(words)) {
        const std::string& key = words[0];
        const std::size_t args = words.size() - 1;
        // "sockets" is accepted only while there are no entries. A second one, or one after a
        // socket block, fails further down as "outside a socket block" or "cannot make sense".
        if (key == "sockets" && args == 1 && entries.empty()) {
            if (!parse_number(words[1], 10, kMaxSockets, value) || value < 1)
                return fail("a head has 1 to 4 sockets");
            entries.resize(value);
        } else if (key == "generation" && args == 1) {
            // Capped at half the range, so the +1 in save() cannot overflow.
            if (!parse_number(words[1], 10, UINT64_MAX / 2, generation_))
                return fail("bad generation '" + words[1] + "'");
        } else if (key == "socket" && args == 1) {
            // Before "sockets", entries.size() is 0, so every socket number is refused with the
            // hint that sockets must come first.
            if (!parse_number(words[1], 10, entries.size(), value) || value < 1)
                return fail("no socket '" + words[1] + "' (sockets must come first)");
            entry = &entries[value - 1];
            if (entry->seen) return fail("socket " + words[1] + " described twice");
            entry->seen = true;
        } else if (!entry) {
            return fail("'" + key + "' outside a socket block");
        } else if (key == "empty" && args == 0) {
            entry->empty = true;
        } else if (key == "model" && args == 1) {
            std::string why;
            entry->model = find_chip_model(words[1], why);
            if (!entry->model) return fail(why);
        } else if (key == "contents" && args == 1) {
            // A name with '/' could reach outside the head directory, so only plain names are
            // taken.
            if (words[1].find('/') != std::string::npos)
                return fail("the contents file must be in the head directory");
            entry->file = words[1];
        } else if (key == "checksum" && args == 1) {
            if (!parse_number(words[1], 16, 0xFFFF, entry->checksum))
                return fail("bad checksum '" + words[1] + "'");
            entry->has_checksum = true;
        } else if (key == "slow" && args == 1) {
            if (!parse_number(words[1], 10, ChipFaults::kMaxSlowPulses, value))
                return fail("bad pulse count '" + words[1] + "'");
            entry->faults.slow_pulses = static_cast<unsigned>(value);
        } else if (key == "stuck" && args == 2) {
            std::uint64_t bits = 0;
            if (!parse_number(words[1], 16, 0xFFFF, value) ||
                !parse_number(words[2], 16, 0xFF, bits))
                return fail("stuck needs an address and the bits, in hex");
            entry->faults.stuck.push_back(
                {static_cast<std::uint32_t>(value), static_cast<std::uint8_t>(bits)});
        } else if (key == "weak" && args == 2) {
            std::uint64_t bits = 0;
            if (!parse_number(words[1], 16, 0xFFFF, value) ||
                !parse_number(words[2], 16, 0xFF, bits))
                return fail("weak needs an address and the bits, in hex");
            entry->faults.weak.push_back(
                {static_cast<std::uint32_t>(value), static_cast<std::uint8_t>(bits)});
        } else if (key == "damaged" && args == 0) {
            entry->faults.damaged = true;
        } else if (key == "stress" && args == 1) {
            if (!parse_number(words[1], 10, UINT64_MAX / 2, entry->stress))
                return fail("bad stress count '" + words[1] + "'");
        } else if (key == "interrupted" && (args == 3 || (args == 4 && words[4] == "told"))) {
            InterruptedPass pass;
            pass.operation = words[1];
            if (!parse_sockets(words[2], pass.sockets) ||
                !parse_number(words[3], 16, 0xFFFF, value))
                return fail("interrupted needs an operation, sockets (e.g. 1-4) and a hex address");
            pass.address = static_cast<std::uint32_t>(value);
            pass.told = args == 4;
            entry->interrupted = pass;
        } else {
            return fail("cannot make sense of '" + key + "' with " + std::to_string(args) +
                        " value(s)");
        }
    }
    // Problems found here concern the file as a whole, so the message names no line.
    auto fail_whole = [&](const std::string& why) {
        error = std::string(kDescriptionFile) + ": " + why;
        return false;
    };
    if (entries.empty()) return fail_whole("no 'sockets' line");

    sockets_.resize(entries.size());
    for (std::size_t s = 0; s < entries.size(); ++s) {
        const SocketEntry& e = entries[s];
        const std::string which = "socket " + std::to_string(s + 1) + ": ";
        if (!e.seen) return fail_whole(which + "not described");
        // An empty socket keeps a null chip in sockets_. Any contents or checksum given for it are
        // ignored.
        if (e.empty) {
            if (e.model) return fail_whole(which + "both empty and holding a chip");
            continue;
        }
        if (!e.model || e.file.empty() || !e.has_checksum)
            return fail_whole(which + "needs a model, a contents file and a checksum");
        if (std::string why = check_faults(*e.model, e.faults); !why.empty())
            return fail_whole(which + why);
        std::string data;
        if (!read_head_file(dir_ / e.file, data, why))
            return fail_whole(which + "cannot read " + e.file + ": " + why);
        const std::vector<std::uint8_t> bytes(data.begin(), data.end());
        // The file must hold exactly the model's size.
        if (bytes.size() != e.model->size) {
            return fail_whole(which + e.file + " holds " + std::to_string(bytes.size()) +
                              " bytes where a " + std::string(e.model->name) + " holds " +
                              std::to_string(e.model->size));
        }
        auto chip = std::make_unique<Chip>(*e.model, e.faults);
        // The checksum is taken from the loaded bytes and compared with the one head.txt recorded,
        // so an edited or swapped contents file is refused.
        chip->load(bytes);
        chip->set_stress_count(e.stress);
        if (chip->checksum() != e.checksum) {
            return fail_whole(which + e.file + " does not match its checksum " +
                              hex(static_cast<std::uint32_t>(e.checksum), 4));
        }
        Socket& socket = sockets_[s];
        socket.chip = std::move(chip);
        socket.file = e.file;
        // Recording the revision makes changed() treat the chip as saved until it is altered.
        socket.saved_revision = socket.chip->revision();
        socket.interrupted = e.interrupted;
    }
    return true;
}

void Head::insert(int socket, std::unique_ptr<Chip> chip) {
    // at() throws for a socket out of range. Clearing `file` makes changed() true and makes save()
    // write the new chip to a new file; an interrupted pass recorded for the old chip is dropped.
    Socket& s = sockets_.at(socket);
    s.chip = std::move(chip);
    s.file.clear();
    s.interrupted.reset();
    layout_changed_ = true;
}

void Head::seed_weak_bits(std::uint64_t seed) {
    // Each socket gets seed plus its index, so chips in different sockets do not share the same
    // weak-bit draw.
    for (std::size_t s = 0; s < sockets_.size(); ++s)
        if (sockets_[s].chip) sockets_[s].chip->seed_weak_bits(seed + s);
}

void Head::remove(int socket) {
    Socket& s = sockets_.at(socket);
    s.chip.reset();
    s.file.clear();
    s.interrupted.reset();
    layout_changed_ = true;
}

void Head::set_interrupted(int socket, std::optional<InterruptedPass> pass) {
    Socket& s = sockets_.at(socket);
    // Setting the same value again does not mark the head as changed.
    if (s.interrupted == pass) return;
    s.interrupted = std::move(pass);
    layout_changed_ = true;
}

bool Head::changed() const {
    if (layout_changed_) return true;
    for (const Socket& s : sockets_) {
        // A chip with no file yet, or one altered since it was saved or loaded, needs a save.
        if (s.chip && (s.file.empty() || s.chip->revision() != s.saved_revision)) return true;
    }
    return false;
}

std::string Head::description() const {
    // Writes the format load() reads. The text after '#' on the model and fault lines is skipped
    // by DescriptionReader when read back.
    std::string text =
        "# The simulated programming head: one block per socket with the chip's model, its\n"
        "# faults and the file of its raw contents. Written by the programs; edit with care.\n";
    text += "sockets " + std::to_string(sockets_.size()) + "\n";
    text += "generation " + std::to_string(generation_) + "\n";
    for (std::size_t s = 0; s < sockets_.size(); ++s) {
        text += "\nsocket " + std::to_string(s + 1) + "\n";
        const Chip* chip = sockets_[s].chip.get();
        if (!chip) {
            text += "empty\n";
            continue;
        }
        const ChipModel& m = chip->model();
        text += "model " + std::string(m.name) + "  # " + std::string(m.family) + " " +
                std::string(m.type) + ", " + std::to_string(m.size / 1024) + " KB, Vpp " +
                std::string(m.vpp_name) + "\n";
        text += "contents " + sockets_[s].file + "\n";
        text += "checksum " + hex(chip->checksum(), 4) + (chip->blank() ? "  # blank\n" : "\n");
        const ChipFaults& f = chip->faults();
        // One pulse is the normal case, so "slow" is written only when more are needed.
        if (f.slow_pulses > 1)
            text += "slow " + std::to_string(f.slow_pulses) + "  # pulses a cell needs\n";
        for (const StuckBits& stuck : f.stuck)
            text += "stuck " + hex(stuck.address, 4) + " " + hex(stuck.bits, 2) +
                    "  # address, bits that never program\n";
        for (const WeakBits& weak : f.weak)
            text += "weak " + hex(weak.address, 4) + " " + hex(weak.bits, 2) +
                    "  # address, bits that read 0 or 1 at random once programmed\n";
        if (f.damaged) text += "damaged\n";
        if (chip->stress_count())
            text += "stress " + std::to_string(chip->stress_count()) +
                    "  # times the card put Vpp above a pin's rating (not damage)\n";
        if (const auto& cut = sockets_[s].interrupted) {
            text += "interrupted " + cut->operation + " " + sockets_text(cut->sockets) + " " +
                    hex(cut->address, 4) + (cut->told ? " told" : "") +
                    "  # operation, its sockets, the last address it reached\n";
        }
    }
    return text;
}

bool Head::save(std::string& error) {
    // The mutex keeps two saves from writing the same generation's files at once. An unchanged
    // head returns true, even when read-only.
    std::lock_guard<std::mutex> lock(save_mutex_);
    if (!changed()) return true;
    if (access_ == Access::ReadOnly) {
        error = "the head " + dir_.string() + " was opened for reading only";
        return false;
    }

    // New contents go to files no saved head.txt names; head.txt's rename commits them. Until
    // then they are unfinished: a failure or a way out removes them.
    const std::uint64_t committed = generation_;
    std::vector<std::string> before(sockets_.size());
    std::vector<fs::path> written;
    std::vector<platform::UnfinishedFile> unfinished;
    bool ok = true;
    // Raising the generation before writing gives every new contents file a name the committed
    // head.txt does not use.
    generation_ = committed + 1;
    for (std::size_t s = 0; s < sockets_.size() && ok; ++s) {
        Socket& socket = sockets_[s];
        before[s] = socket.file;
        // Sockets without a chip, and chips unchanged since their file was written, keep their
        // current file name.
        if (!socket.chip ||
            (!socket.file.empty() && socket.chip->revision() == socket.saved_revision))
            continue;
        const std::string name = contents_file_name(static_cast<int>(s), generation_);
        const auto bytes = socket.chip->contents();
        platform::UnfinishedFile tracker;
        // The path is registered as unfinished before the file is written.
        if (!tracker.track(dir_ / name)) {
            error = "cannot write " + (dir_ / name).string() + ": " + errno_text();
            ok = false;
            break;
        }
        ok = write_file_synced(dir_ / name, bytes.data(), bytes.size(), error);
        if (ok) {
            written.push_back(dir_ / name);
            unfinished.push_back(std::move(tracker));
            // Set now so that description() names the new file; it is put back at 796 if the save
            // fails.
            socket.file = name;
        }
    }
    const fs::path path = dir_ / kDescriptionFile;
    if (ok) {
        const std::string text = description();
        platform::OutputRefusal refusal;
        std::unique_ptr<platform::OutputFile> file =
            platform::OutputFile::create(path, {platform::Owner::Program}, refusal);
        if (!file) {
            error = "cannot write " + path.string() + ": " + refusal.reason();
            ok = false;
        } else if (!file->write(text)) {
            error = "cannot write " + path.string() + ": " + file->error();
            ok = false;
        } else {
            // No way out between the rename and the release of what it commits.
            platform::CommitSection section;
            ok = file->commit();
            // The new files are released from removal only once the commit has succeeded.
            if (ok) unfinished.clear();
            if (!ok) error = "cannot replace " + path.string() + ": " + file->error();
        }
    }
    // On failure, the files written by this save are deleted, and the generation and file names
    // return to the committed ones. saved_revision is untouched, so the chips still count as
    // changed for the next save.
    if (!ok) {
        std::error_code ec;
        for (const fs::path& p : written) fs::remove(p, ec);
        generation_ = committed;
        for (std::size_t s = 0; s < sockets_.size(); ++s) sockets_[s].file = before[s];
        return false;
    }
    for (Socket& socket : sockets_) {
        if (socket.chip) socket.saved_revision = socket.chip->revision();
    }
    layout_changed_ = false;
    // Stale files are removed only after the commit, when the new head.txt no longer names them.
    remove_stale_files();
    return true;
}

// Contents files no longer named by head.txt, and a temporary head.txt a crash left behind.
void Head::remove_stale_files() const {
    // Empty sockets add an empty name, which no directory entry matches. Removal errors are
    // ignored through `ec`, so a file that stays is tried again by the next save.
    std::set<std::string> named;
    for (const Socket& s : sockets_) named.insert(s.file);
    std::error_code ec;
    std::vector<std::string> names;
    directory_names(dir_, names);  // what could not be listed is left for the next save
    for (const std::string& name : names) {
        const bool stale = (is_contents_file_name(name) && !named.contains(name)) ||
                           name == std::string(kDescriptionFile) + kTempSuffix;
        if (stale) fs::remove(dir_ / name, ec);
    }
}

}  // namespace sim
