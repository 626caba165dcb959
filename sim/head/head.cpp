#include "sim/head/head.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "sim/simulated_card.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTempSuffix = ".tmp";

std::string errno_text() {
    return std::strerror(errno);
}

std::string hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

bool write_all(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Written and flushed to the disk before the caller goes on.
bool write_file_synced(const fs::path& path, const void* bytes, std::size_t size,
                       std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + path.string() + ": " + errno_text();
        return false;
    }
    const bool ok =
        write_all(fd, static_cast<const std::uint8_t*>(bytes), size) && ::fsync(fd) == 0;
    if (!ok) error = "cannot write " + path.string() + ": " + errno_text();
    ::close(fd);
    return ok;
}

bool read_file(const fs::path& path, std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.clear();
    std::uint8_t block[16384];
    ssize_t n;
    while ((n = ::read(fd, block, sizeof block)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        bytes.insert(bytes.end(), block, block + n);
    }
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return n == 0;
}

// Makes a rename in `dir` survive a power loss.
void sync_directory(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string contents_file_name(int socket, std::uint64_t generation) {
    return "socket" + std::to_string(socket + 1) + "-" + std::to_string(generation) + ".bin";
}

bool is_contents_file_name(const std::string& name) {
    return name.starts_with("socket") && name.ends_with(".bin") &&
           name.find('-') != std::string::npos;
}

// head.txt, one socket block after the other; '#' starts a comment.
class DescriptionReader {
  public:
    DescriptionReader(std::istream& in) : in_(in) {}

    // The next line's words; false at the end.
    bool next(std::vector<std::string>& words) {
        std::string line;
        while (std::getline(in_, line)) {
            ++line_number_;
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
    if (text.empty() || text.size() > 16) return false;
    std::size_t used = 0;
    try {
        value = std::stoull(text, &used, base);
    } catch (const std::exception&) {
        return false;
    }
    return used == text.size() && value <= max;
}

// A socket block as read, before its chip is made.
struct SocketEntry {
    bool seen = false;
    bool empty = false;
    const ChipModel* model = nullptr;
    std::string file;
    std::uint64_t checksum = 0;
    bool has_checksum = false;
    ChipFaults faults;
    std::uint64_t stress = 0;
};

}  // namespace

Head::Head(fs::path dir, int lock_fd) : dir_(std::move(dir)), lock_fd_(lock_fd) {}

Head::~Head() {
    if (lock_fd_ >= 0) ::close(lock_fd_);  // closing drops the lock
}

std::unique_ptr<Head> Head::open(const fs::path& dir, int sockets_if_new, std::string& error) {
    const std::string named = "the simulated head " + dir.string();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir)) {
        error = named +
                " cannot be created: " + (ec ? ec.message() : std::string("it is not a directory"));
        return nullptr;
    }
    const fs::path lock_path = dir / kLockFile;
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = named + " cannot be locked: " + lock_path.string() + ": " + errno_text();
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        error =
            named + (busy ? " is in use by another program" : " cannot be locked: " + errno_text());
        char pid[24] = {};
        if (busy && ::pread(fd, pid, sizeof pid - 1, 0) > 0) {
            std::string text(pid);
            while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
            if (!text.empty()) error += " (process " + text + ")";
        }
        ::close(fd);
        return nullptr;
    }
    // Who holds it, for the message of the next one who tries.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
    }

    std::unique_ptr<Head> head(new Head(dir, fd));
    std::string why;
    if (fs::exists(dir / kDescriptionFile)) {
        if (!head->load(why)) {
            error = named + " cannot be read: " + why;
            return nullptr;
        }
        return head;
    }
    if (sockets_if_new < 1 || sockets_if_new > kMaxSockets) {
        error = named + " cannot be created: a head has 1 to 4 sockets";
        return nullptr;
    }
    head->sockets_.resize(static_cast<std::size_t>(sockets_if_new));
    for (Socket& socket : head->sockets_)
        socket.chip = std::make_unique<Chip>(default_chip_model());
    head->layout_changed_ = true;
    if (!head->save(why)) {
        error = named + " cannot be created: " + why;
        return nullptr;
    }
    return head;
}

bool Head::load(std::string& error) {
    const fs::path path = dir_ / kDescriptionFile;
    std::ifstream in(path);
    if (!in) {
        error = path.string() + ": " + errno_text();
        return false;
    }
    DescriptionReader reader(in);
    std::vector<std::string> words;
    std::vector<SocketEntry> entries;
    SocketEntry* entry = nullptr;
    std::uint64_t value = 0;
    auto fail = [&](const std::string& why) {
        error = std::string(kDescriptionFile) + " " + reader.where() + why;
        return false;
    };

    while (reader.next(words)) {
        const std::string& key = words[0];
        const std::size_t args = words.size() - 1;
        if (key == "sockets" && args == 1 && entries.empty()) {
            if (!parse_number(words[1], 10, kMaxSockets, value) || value < 1)
                return fail("a head has 1 to 4 sockets");
            entries.resize(value);
        } else if (key == "generation" && args == 1) {
            if (!parse_number(words[1], 10, UINT64_MAX / 2, generation_))
                return fail("bad generation '" + words[1] + "'");
        } else if (key == "socket" && args == 1) {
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
        } else if (key == "damaged" && args == 0) {
            entry->faults.damaged = true;
        } else if (key == "stress" && args == 1) {
            if (!parse_number(words[1], 10, UINT64_MAX / 2, entry->stress))
                return fail("bad stress count '" + words[1] + "'");
        } else {
            return fail("cannot make sense of '" + key + "' with " + std::to_string(args) +
                        " value(s)");
        }
    }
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
        if (e.empty) {
            if (e.model) return fail_whole(which + "both empty and holding a chip");
            continue;
        }
        if (!e.model || e.file.empty() || !e.has_checksum)
            return fail_whole(which + "needs a model, a contents file and a checksum");
        if (std::string why = check_faults(*e.model, e.faults); !why.empty())
            return fail_whole(which + why);
        std::vector<std::uint8_t> bytes;
        if (!read_file(dir_ / e.file, bytes))
            return fail_whole(which + "cannot read " + e.file + ": " + errno_text());
        if (bytes.size() != e.model->size) {
            return fail_whole(which + e.file + " holds " + std::to_string(bytes.size()) +
                              " bytes where a " + std::string(e.model->name) + " holds " +
                              std::to_string(e.model->size));
        }
        auto chip = std::make_unique<Chip>(*e.model, e.faults);
        chip->load(bytes);
        chip->set_stress_count(e.stress);
        if (chip->checksum() != e.checksum) {
            return fail_whole(which + e.file + " does not match its checksum " +
                              hex(static_cast<std::uint32_t>(e.checksum), 4));
        }
        Socket& socket = sockets_[s];
        socket.chip = std::move(chip);
        socket.file = e.file;
        socket.saved_revision = socket.chip->revision();
    }
    return true;
}

void Head::insert(int socket, std::unique_ptr<Chip> chip) {
    Socket& s = sockets_.at(socket);
    s.chip = std::move(chip);
    s.file.clear();
    layout_changed_ = true;
}

void Head::remove(int socket) {
    Socket& s = sockets_.at(socket);
    s.chip.reset();
    s.file.clear();
    layout_changed_ = true;
}

bool Head::changed() const {
    if (layout_changed_) return true;
    for (const Socket& s : sockets_) {
        if (s.chip && (s.file.empty() || s.chip->revision() != s.saved_revision)) return true;
    }
    return false;
}

std::string Head::description() const {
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
        if (f.slow_pulses > 1)
            text += "slow " + std::to_string(f.slow_pulses) + "  # pulses a cell needs\n";
        for (const StuckBits& stuck : f.stuck)
            text += "stuck " + hex(stuck.address, 4) + " " + hex(stuck.bits, 2) +
                    "  # address, bits that never program\n";
        if (f.damaged) text += "damaged\n";
        if (chip->stress_count())
            text += "stress " + std::to_string(chip->stress_count()) +
                    "  # times the card put Vpp above a pin's rating (not damage)\n";
    }
    return text;
}

bool Head::save(std::string& error) {
    std::lock_guard<std::mutex> lock(save_mutex_);
    if (!changed()) return true;

    // New contents go to files no saved head.txt names; head.txt's rename commits them.
    const std::uint64_t committed = generation_;
    std::vector<std::string> before(sockets_.size());
    std::vector<fs::path> written;
    bool ok = true;
    generation_ = committed + 1;
    for (std::size_t s = 0; s < sockets_.size() && ok; ++s) {
        Socket& socket = sockets_[s];
        before[s] = socket.file;
        if (!socket.chip ||
            (!socket.file.empty() && socket.chip->revision() == socket.saved_revision))
            continue;
        const std::string name = contents_file_name(static_cast<int>(s), generation_);
        const auto bytes = socket.chip->contents();
        ok = write_file_synced(dir_ / name, bytes.data(), bytes.size(), error);
        if (ok) {
            written.push_back(dir_ / name);
            socket.file = name;
        }
    }
    const fs::path path = dir_ / kDescriptionFile;
    const fs::path temp = dir_ / (std::string(kDescriptionFile) + kTempSuffix);
    if (ok) {
        const std::string text = description();
        ok = write_file_synced(temp, text.data(), text.size(), error);
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path.string() + ": " + errno_text();
        ok = false;
    }
    if (!ok) {
        std::error_code ec;
        for (const fs::path& p : written) fs::remove(p, ec);
        fs::remove(temp, ec);
        generation_ = committed;
        for (std::size_t s = 0; s < sockets_.size(); ++s) sockets_[s].file = before[s];
        return false;
    }
    sync_directory(dir_);
    for (Socket& socket : sockets_) {
        if (socket.chip) socket.saved_revision = socket.chip->revision();
    }
    layout_changed_ = false;
    remove_stale_files();
    return true;
}

// Contents files no longer named by head.txt, and a temporary head.txt a crash left behind.
void Head::remove_stale_files() const {
    std::set<std::string> named;
    for (const Socket& s : sockets_) named.insert(s.file);
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(dir_, ec)) {
        const std::string name = item.path().filename().string();
        const bool stale = (is_contents_file_name(name) && !named.contains(name)) ||
                           name == std::string(kDescriptionFile) + kTempSuffix;
        if (stale) fs::remove(item.path(), ec);
    }
}

}  // namespace sim
