#pragma once
// The PC keyboard as the programs see it: one code at a time, without echo. An extended key
// (cursor, function keys) arrives as 0 followed by its scan code.

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string_view>

namespace platform {

namespace key {
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kLineFeed = 10;
constexpr int kEnter = 13;
constexpr int kCtrlX = 24;
constexpr int kEscape = 27;
}  // namespace key

// Scan codes that follow the 0 of an extended key.
namespace scan {
constexpr std::uint8_t kF1 = 0x3B;  // F1-F10 are 0x3B-0x44
constexpr std::uint8_t kF11 = 0x85;
constexpr std::uint8_t kF12 = 0x86;
constexpr std::uint8_t kHome = 0x47;
constexpr std::uint8_t kUp = 0x48;
constexpr std::uint8_t kPageUp = 0x49;
constexpr std::uint8_t kLeft = 0x4B;
constexpr std::uint8_t kRight = 0x4D;
constexpr std::uint8_t kEnd = 0x4F;
constexpr std::uint8_t kDown = 0x50;
constexpr std::uint8_t kPageDown = 0x51;
constexpr std::uint8_t kInsert = 0x52;
constexpr std::uint8_t kDelete = 0x53;
}  // namespace scan

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Waits for a key; returns 0-255.
    virtual int read_key() = 0;
    // True when a key code is waiting to be read.
    virtual bool key_waiting() = 0;
};

// Thrown by ScriptedKeyboard when a test has no more keys: the program asked for input the
// test did not foresee.
class KeysExhausted : public std::runtime_error {
public:
    KeysExhausted() : std::runtime_error("the scripted keyboard ran out of keys") {}
};

// Keys queued by a test.
class ScriptedKeyboard : public Keyboard {
public:
    void press(int code) { queue_.push_back(code & 0xFF); }
    void press_extended(std::uint8_t scan_code) {
        press(0);
        press(scan_code);
    }
    void type(std::string_view text) {
        for (char c : text) press(static_cast<std::uint8_t>(c));
    }
    int read_key() override {
        if (queue_.empty()) throw KeysExhausted();
        int code = queue_.front();
        queue_.pop_front();
        return code;
    }
    bool key_waiting() override { return !queue_.empty(); }
    std::size_t pending() const { return queue_.size(); }

private:
    std::deque<int> queue_;
};

}  // namespace platform
