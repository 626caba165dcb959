#pragma once
// Port access shared between the program and its signal path: every access holds a lock, so
// the signal path can take the ports over between two accesses and put the card at rest.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/port_io.h"

namespace platform {

class GuardedPortIo : public PortIo {
public:
    // `base`: the first of the five ports whose last written value is remembered.
    GuardedPortIo(PortIo& inner, std::uint16_t base) : inner_(inner), base_(base) {}

    void out(std::uint16_t port, std::uint8_t value) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Noted before the write: a crash inside it must take the port as written.
        if (port >= base_ && port < base_ + kTracked) last_[port - base_].store(value);
        inner_.out(port, value);
    }
    std::uint8_t in(std::uint16_t port) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return inner_.in(port);
    }
    void settle(unsigned jumps) override {
        std::lock_guard<std::mutex> lock(mutex_);
        inner_.settle(jumps);
    }

    // Takes the ports for good: `action(inner, *this)` runs with the lock held, and the lock is
    // never given back, so the program cannot touch the card again.
    template <typename Action>
    void seize(Action&& action) {
        mutex_.lock();
        action(inner_, *this);
    }

    // Last value written to base + offset (offset 0-4), if any. Lock-free, so that a crash
    // handler may ask.
    std::optional<std::uint8_t> last_written(unsigned offset) const {
        if (offset >= kTracked) return std::nullopt;
        const int value = last_[offset].load();
        if (value < 0) return std::nullopt;
        return static_cast<std::uint8_t>(value);
    }

private:
    static constexpr unsigned kTracked = 5;
    PortIo& inner_;
    std::uint16_t base_;
    std::mutex mutex_;
    std::array<std::atomic<int>, kTracked> last_{-1, -1, -1, -1, -1};  // -1: never written
};

}  // namespace platform
