/*
 * Reaches the real card's five ports through ioperm and inb/outb, where the build is for Linux on
 * x86. Elsewhere open always fails with a message, writes do nothing and reads give 0xFF.
 */
#include "platform/linux_port_io.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
#include <sys/io.h>
#define EPROM_HAVE_PORT_IO 1
#endif

namespace platform {

namespace {

std::string port_range(std::uint16_t base) {
    char text[48];
    // For base 0x2A0 the range reads 0x2A0-0x2A4.
    std::snprintf(text, sizeof text, "cannot open I/O ports 0x%X-0x%X: ", base,
                  static_cast<unsigned>(base) + LinuxPortIo::kPortCount - 1);
    return text;
}

}  // namespace

std::unique_ptr<LinuxPortIo> LinuxPortIo::open(std::uint16_t base, std::string& error) {
    // The base is checked before ioperm, so no permission is asked for ports outside the card's
    // settings.
    if (!card_base(base)) {
        char range[80];
        std::snprintf(range, sizeof range, "the card's base is 0x%X to 0x%X in steps of %u",
                      kLowestBase, kHighestBase, static_cast<unsigned>(kBaseStep));
        error = port_range(base) + range;
        return nullptr;
    }
#ifdef EPROM_HAVE_PORT_IO
    if (ioperm(base, kPortCount, 1) != 0) {
        const int reason = errno;
        error = port_range(base) + std::strerror(reason);
        if (reason == EPERM) error += " (run as root)";
        if (reason == ENOSYS) error += " (this system gives no port access)";
        return nullptr;
    }
    return std::unique_ptr<LinuxPortIo>(new LinuxPortIo(base));
#else
    error = port_range(base) + "port I/O is available on Linux on x86 only";
    return nullptr;
#endif
}

LinuxPortIo::~LinuxPortIo() {
#ifdef EPROM_HAVE_PORT_IO
    // Gives back the permission that open was granted.
    ioperm(base_, kPortCount, 0);
#endif
}

void LinuxPortIo::out(std::uint16_t port, std::uint8_t value) {
#ifdef EPROM_HAVE_PORT_IO
    // granted subtracts in 16 bits, so a port below the base wraps to a large value and one
    // comparison covers both ends: with base 0x2A0, port 0x29F becomes 0xFFFF.
    if (granted(port)) outb(value, port);
#else
    (void)port;
    (void)value;
#endif
}

std::uint8_t LinuxPortIo::in(std::uint16_t port) {
#ifdef EPROM_HAVE_PORT_IO
    if (granted(port)) return inb(port);
#else
    (void)port;
#endif
    return 0xFF;
}

void LinuxPortIo::settle(unsigned jumps) {
    using clock = std::chrono::steady_clock;
    // A busy wait, not a sleep: 4 jumps are at least 1000 ns. The product is taken in 64 bits.
    const auto end = clock::now() + std::chrono::nanoseconds(jumps * kSettleJumpNs);
    while (clock::now() < end) {
    }
}

}  // namespace platform
