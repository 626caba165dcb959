#pragma once
// The programming head's sockets kept between runs: a directory with a text description of the
// sockets (head.txt: model, faults, checksum and contents file of each chip) beside each chip's
// raw contents. A save writes new contents files first and then replaces head.txt in one
// rename, so that a crash leaves the previous head whole. A lock file keeps a second program
// off the head while one holds it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/chips/chip.h"

namespace sim {

// A programming pass that ended before its last byte (the program was killed): the chips it
// reached may be half programmed.
struct InterruptedPass {
    std::string operation;      // one word, e.g. "program"
    std::uint8_t sockets = 0;   // the pass's sockets: bit n is socket n + 1
    std::uint32_t address = 0;  // the last device address the pass reached
    bool told = false;          // a program start has told the operator
    bool operator==(const InterruptedPass&) const = default;
};
// "program pass on sockets 1-4 interrupted at 01A3"
std::string describe(const InterruptedPass& pass);

class Head {
  public:
    static constexpr const char* kDescriptionFile = "head.txt";
    static constexpr const char* kLockFile = "lock";

    // ReadOnly: for looking only; the head may lie where nothing can be written (the lock is
    // then shared, and only when it can be opened), and it is never saved.
    enum class Access { ReadWrite, ReadOnly };

    // Opens and locks the head in `dir`. On first use (no head.txt there) it is created with a
    // blank chip of the default model in each of `sockets_if_new` sockets and saved at once;
    // only in a directory that is new or empty, so that nothing of anybody else's is touched.
    // nullptr and `error` when another program holds it, or it cannot be read or created.
    static std::unique_ptr<Head> open(const std::filesystem::path& dir, int sockets_if_new,
                                      std::string& error, Access access = Access::ReadWrite);
    ~Head();  // releases the lock; does not save
    Head(const Head&) = delete;
    Head& operator=(const Head&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    int socket_count() const { return static_cast<int>(sockets_.size()); }

    // Sockets are indexed from 0; nullptr for an empty socket.
    Chip* chip(int socket) const { return sockets_.at(socket).chip.get(); }
    void insert(int socket, std::unique_ptr<Chip> chip);
    void remove(int socket);
    // Every chip's weak bits read as they did in the last run with the same seed.
    void seed_weak_bits(std::uint64_t seed);

    // The record of a pass cut short over the socket's chip, if any.
    const std::optional<InterruptedPass>& interrupted(int socket) const {
        return sockets_.at(socket).interrupted;
    }
    void set_interrupted(int socket, std::optional<InterruptedPass> pass);

    // Whether anything differs from what was last saved.
    bool changed() const;
    // Writes what changed. Safe to call from two threads: one save runs at a time.
    bool save(std::string& error);

  private:
    struct Socket {
        std::unique_ptr<Chip> chip;
        std::string file;  // its contents file as last saved ("" when not saved)
        std::uint64_t saved_revision = 0;
        std::optional<InterruptedPass> interrupted;
    };

    Head(std::filesystem::path dir, int lock_fd, Access access);
    bool load(std::string& error);
    std::string description() const;
    void remove_stale_files() const;

    std::filesystem::path dir_;
    int lock_fd_;
    Access access_;
    std::vector<Socket> sockets_;
    std::uint64_t generation_ = 0;  // of the last save; names its new contents files
    bool layout_changed_ = false;   // a chip inserted or removed since the last save
    std::mutex save_mutex_;
};

}  // namespace sim
