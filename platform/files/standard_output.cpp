#include "platform/files/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

bool standard_output_ok(const char* program) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !std::ferror(stdout)) return true;
    // A failure in an earlier write has lost its reason by now.
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program,
                 !flushed && error ? std::strerror(error) : "a write failed");
    return false;
}

}  // namespace platform
