#pragma once
// hex2bin's whole run: banner, command line and dialogue, file checks, conversion and output.

#include <cstdio>
#include <string>
#include <vector>

namespace hex2bin {

// Answers to the format and address prompts keep at most this many characters; only their
// leading characters count anyway.
constexpr std::size_t ShortAnswerSize = 15;

// `args` are the command-line arguments without the program name; answers are read from
// `console_in`, everything is printed to `console_out`. Returns the exit status: 0 when the
// BIN file was written whole, 1 on every failure.
int run_converter(const std::vector<std::string>& args, std::FILE* console_in,
                  std::FILE* console_out);

}  // namespace hex2bin
