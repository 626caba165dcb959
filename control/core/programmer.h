#pragma once
// The control program's whole state, created once by main and handed to every operation.

#include <array>
#include <cstdint>
#include <memory>

#include "control/card/card.h"
#include "control/console/console.h"
#include "control/core/loaded_file_list.h"
#include "control/core/model.h"
#include "control/core/selection.h"
#include "control/core/socket_results.h"
#include "control/core/target_zone.h"
#include "control/timing/timing.h"
#include "platform/platform.h"

namespace control {

constexpr std::size_t kBufferSize = 0x10000;
using Buffer = std::array<std::uint8_t, kBufferSize>;

struct Programmer {
    // Throws std::bad_alloc when the buffer cannot be had.
    Programmer(platform::Platform& p, Model m);
    Programmer(const Programmer&) = delete;
    Programmer& operator=(const Programmer&) = delete;

    platform::Platform& platform;
    Model model;
    Timing timing;
    Console console;
    Card card;
    Settings settings;
    SocketSet sockets;
    std::unique_ptr<Buffer> buffer_block;  // zero-filled, addresses 0x0000-0xFFFF
    Buffer& buffer;
    TargetZone zone;
    VppSelect vpp_select{};
    SocketResults results{};
    LoadedFileList loaded_files;
};

}  // namespace control
