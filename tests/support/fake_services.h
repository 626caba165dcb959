#pragma once
// Test doubles for the DOS services: they record what the program asked of them.

#include <string>
#include <vector>

#include "platform/port_io.h"
#include "platform/services.h"

namespace test_support {

// Records every port access and passes it on to `inner` (the simulated card); with nothing
// behind it, reads give the floating bus (0xFF).
class RecordingPortIo : public platform::PortIo {
public:
    explicit RecordingPortIo(platform::PortIo* inner = nullptr) : inner_(inner) {}
    struct Access {
        std::uint16_t port;
        std::uint8_t value;
        bool write;
    };
    void out(std::uint16_t port, std::uint8_t value) override {
        accesses.push_back({port, value, true});
        if (inner_) inner_->out(port, value);
    }
    std::uint8_t in(std::uint16_t port) override {
        std::uint8_t value = inner_ ? inner_->in(port) : 0xFF;
        accesses.push_back({port, value, false});
        return value;
    }
    void settle(unsigned jumps) override {
        settle_jumps += jumps;
        if (inner_) inner_->settle(jumps);
    }

    std::vector<Access> accesses;
    unsigned settle_jumps = 0;

private:
    platform::PortIo* inner_;
};

class RecordingCommandInterpreter : public platform::CommandInterpreter {
public:
    bool run(const std::string& command_line, platform::Screen&, platform::Keyboard&) override {
        commands.push_back(command_line);
        return available;
    }
    std::vector<std::string> commands;
    bool available = true;
};

class RecordingLauncher : public platform::ProgramLauncher {
public:
    bool start(const std::vector<std::string>& argv) override {
        started.push_back(argv);
        return available;
    }
    std::vector<std::vector<std::string>> started;
    bool available = true;
};

class RecordingPrinter : public platform::Printer {
public:
    void write(std::string_view bytes) override { printed.append(bytes); }
    std::string printed;
};

}  // namespace test_support
