#pragma once
// A device pass as the machine around the card sees it: from before Vcc goes on until the card
// is at rest again. Whoever keeps the card safe (signals, the simulated head) is told of both.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct DevicePass {
    std::string_view operation;  // "program", "verify", ...
    bool programs = false;       // gives program pulses: cut short, it leaves chips half done
    std::uint8_t sockets = 0;    // bit n: socket n + 1 takes part
};

class DevicePassWatch {
  public:
    virtual ~DevicePassWatch() = default;
    virtual void pass_begins(const DevicePass& pass) = 0;
    // The card is at rest again. Returns "" or why what the pass left could not be kept (the
    // simulated head could not be saved).
    virtual std::string pass_ends() = 0;
};

}  // namespace platform
