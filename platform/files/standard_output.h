#pragma once
// Standard output checked at the end: what a program printed must have arrived.

namespace platform {

// Flushes standard output; when anything written to it did not arrive (a full disk, a closed
// pipe), says so in one line on standard error ("hex2bin: cannot write to standard output: No
// space left on device") and returns false.
bool standard_output_ok(const char* program);

}  // namespace platform
