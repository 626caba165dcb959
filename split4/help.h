#pragma once
// The text of `split4 --help`.

#include <cstdio>

namespace split4 {

void print_help(std::FILE* out);

}  // namespace split4
