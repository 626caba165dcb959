#include "platform/linux_port_io.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

using platform::LinuxPortIo;

namespace {

constexpr int kCannotDropPrivileges = 77;

// Opens the ports as an unprivileged user: directly when the test is not root, else in a child
// process that drops to "nobody" first (so a root run never gains port access here).
// Returns false when that cannot be arranged.
bool open_unprivileged(std::uint16_t base, bool& opened, std::string& error) {
    if (geteuid() != 0) {
        opened = LinuxPortIo::open(base, error) != nullptr;
        return true;
    }
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(fds[0]);
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(kCannotDropPrivileges);
        std::string message;
        const bool ok = LinuxPortIo::open(base, message) != nullptr;
        if (write(fds[1], message.data(), message.size()) < 0) _exit(2);
        _exit(ok ? 1 : 0);
    }
    close(fds[1]);
    error.clear();
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == kCannotDropPrivileges) return false;
    opened = WEXITSTATUS(status) == 1;
    return true;
}

}  // namespace

TEST(LinuxPortIo, RefusedWithoutPrivilegeNamingThePortsAndTheReason) {
    bool opened = true;
    std::string error;
    if (!open_unprivileged(0x2A0, opened, error)) GTEST_SKIP() << "cannot run unprivileged";
    EXPECT_FALSE(opened);
#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
    // Some sandboxes give no port access to anybody.
    const std::string refused = "cannot open I/O ports 0x2A0-0x2A4: ";
    EXPECT_TRUE(error == refused + "Operation not permitted (run as root)" ||
                error == refused + "Function not implemented (this system gives no port access)")
        << error;
#else
    EXPECT_EQ(error,
              "cannot open I/O ports 0x2A0-0x2A4: port I/O is available on Linux on x86 only");
#endif
}

TEST(LinuxPortIo, RefusesPortsBeyondTheIoSpace) {
    std::string error;
    EXPECT_EQ(LinuxPortIo::open(0xFFFE, error), nullptr);
    EXPECT_EQ(error.rfind("cannot open I/O ports 0xFFFE-0x10002: ", 0), 0u) << error;
}

TEST(LinuxPortIo, OnlyBasesTheCardCanBeSetToAreAskedFor) {
    struct Case {
        std::uint16_t base;
        bool card;
    };
    const Case cases[] = {{0x1F8, false},  {0x200, true},  {0x2A0, true},  {0x2A3, false},
                          {0x300, true},   {0x3F8, true},  {0x3FC, false}, {0x400, false},
                          {0x0000, false}, {0xFFF8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(LinuxPortIo::card_base(c.base), c.card);
        if (c.card) continue;
        // Refused before the ports are asked for, so the reason is the base, even for root.
        std::string error;
        EXPECT_EQ(LinuxPortIo::open(c.base, error), nullptr);
        EXPECT_NE(error.find("the card's base is 0x200 to 0x3F8 in steps of 8"), std::string::npos)
            << error;
    }
}
