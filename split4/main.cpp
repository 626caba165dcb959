#include <cstdio>
#include <string>
#include <vector>

#include "eprom_version.h"
#include "split4/help.h"
#include "split4/splitter.h"

int main(int argc, char** argv) {
    if (eprom::answer_version(argc, argv, "split4")) return 0;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--help") {
        split4::print_help(stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const int status = split4::run_splitter(args, stdin, stdout);
    std::fflush(stdout);
    return status;
}
