#include <cstdio>
#include <string>
#include <vector>

#include "eprom_version.h"
#include "hex2bin/converter.h"
#include "hex2bin/help.h"
#include "platform/files/ending_signals.h"
#include "platform/files/standard_output.h"

int main(int argc, char** argv) {
    // A signal removes a BIN file half written; a file-size limit fails the write, which is
    // reported with the file's name.
    platform::end_on_signals();
    if (eprom::answer_version(argc, argv, "hex2bin"))
        return platform::standard_output_ok("hex2bin") ? 0 : 1;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--help") {
        hex2bin::print_help(stdout);
        return platform::standard_output_ok("hex2bin") ? 0 : 1;
    }
    const int status = hex2bin::run_converter(args, stdin, stdout);
    return platform::standard_output_ok("hex2bin") ? status : 1;
}
