#pragma once
// The text of `hex2bin --help`.

#include <cstdio>

namespace hex2bin {

void print_help(std::FILE* out);

}  // namespace hex2bin
