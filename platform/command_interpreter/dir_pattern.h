#pragma once
// File names against the name patterns of the DIR command: * stands for any run of characters,
// ? for exactly one, and letters match in either case. As DOS users expect, "*.*" matches every
// name, a pattern without a dot also finds the name with any extension ("TEST" finds TEST.BIN),
// and a pattern that ends in a dot finds only names without one ("*." lists names with no
// extension).

#include <string_view>

namespace platform {

bool dir_pattern_matches(std::string_view pattern, std::string_view name);

}  // namespace platform
