#pragma once
// Services whose stand-ins are not built yet: they report that they cannot start.

#include "platform/services.h"

namespace control {

class UnavailableCommandInterpreter : public platform::CommandInterpreter {
public:
    bool run(const std::string&, platform::Screen&, platform::Keyboard&) override { return false; }
};

}  // namespace control
