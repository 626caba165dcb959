#pragma once
// Services whose stand-ins are not built yet: they report that they cannot start.

#include "platform/services.h"

namespace control {

class UnavailableLauncher : public platform::ProgramLauncher {
public:
    bool start(const std::vector<std::string>&) override { return false; }
};

class UnavailablePrinter : public platform::Printer {
public:
    void write(std::string_view) override {}
};

}  // namespace control
