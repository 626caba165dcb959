#include <cstdio>
#include <string>
#include <vector>

#include "eprom_version.h"
#include "platform/files/ending_signals.h"
#include "platform/files/standard_output.h"
#include "split4/help.h"
#include "split4/splitter.h"

int main(int argc, char** argv) {
    // A signal removes the outputs half written; a file-size limit fails the write, which is
    // reported with the file's name.
    platform::end_on_signals();
    if (eprom::answer_version(argc, argv, "split4"))
        return platform::standard_output_ok("split4") ? 0 : 1;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--help") {
        split4::print_help(stdout);
        return platform::standard_output_ok("split4") ? 0 : 1;
    }
    const int status = split4::run_splitter(args, stdin, stdout);
    return platform::standard_output_ok("split4") ? status : 1;
}
