#include "control/files/directory.h"

#include <string>

namespace control {

namespace {

constexpr std::uint16_t kAnswerSize = 64;  // 63 characters behind the fixed "DIR "

}  // namespace

void directory_command(Programmer& p) {
    Console& c = p.console;
    clear_screen(c);
    print(c, "This function will invoke COMMAND.COM in DOS boot drive\n\n");
    print(c, "DIR command format :\n");
    print(c, "                     [d:][path][filename][.ext][/P][/W]\n");
    print(c, "or press <ESC> to return to main menu\n");
    print(c, "%s\n", std::string(61, '-'));
    for (;;) {
        print(c, "-DIR ");
        std::string answer;
        read_line(c, answer, kAnswerSize);
        print(c, "\n");
        if (!answer.empty() && answer[0] == platform::key::kEscape) return;
        // The answer goes to the interpreter unchanged; it alone knows switches and wildcards.
        if (!p.platform.command_interpreter.run("DIR " + answer, c.screen, c.keyboard))
            print(c, "COMMAND.COM can not be found in DOS boot drive\n");
        print(c, "\n");
    }
}

}  // namespace control
