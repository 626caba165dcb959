#include <cstdio>
#include <string>
#include <vector>

#include "eprom_version.h"
#include "hex2bin/converter.h"
#include "hex2bin/help.h"

int main(int argc, char** argv) {
    if (eprom::answer_version(argc, argv, "hex2bin")) return 0;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--help") {
        hex2bin::print_help(stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const int status = hex2bin::run_converter(args, stdin, stdout);
    std::fflush(stdout);
    return status;
}
