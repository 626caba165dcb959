/*
 * Splits a "." command's text into words and hands them all to the platform's program launcher,
 * which starts the program the first word names.
 */
#include "control/editor/shell_command.h"

namespace control {

namespace {
bool is_word_separator(char ch) {
    return ch == ' ' || ch == '\t' || ch == ',';
}
}  // namespace

std::vector<std::string> split_words(std::string_view text) {
    // Only the first 126 characters count, so a word running across that point is shortened.
    text = text.substr(0, kMaxShellLine);
    std::vector<std::string> words;
    std::size_t i = 0;
    // Words after the fifteenth are dropped unread.
    while (words.size() < kMaxShellWords) {
        while (i < text.size() && is_word_separator(text[i])) ++i;
        if (i == text.size()) break;
        const std::size_t begin = i;
        while (i < text.size() && !is_word_separator(text[i])) ++i;
        words.emplace_back(text.substr(begin, i - begin));
    }
    return words;
}

void shell_command(Console& c, platform::ProgramLauncher& launcher, std::string_view text) {
    const std::vector<std::string> words = split_words(text);
    // A line holding nothing but separators gives no words and never reaches the launcher.
    if (words.empty()) {
        print(c, "\nUnknown command\n");
        return;
    }
    print(c, "\n");
    if (!launcher.start(words)) print(c, "\nFile not found or Argument error\n");
}

}  // namespace control
