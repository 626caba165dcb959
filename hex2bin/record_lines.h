#pragma once
// Lines of a HEX file as the readers take them: at most 255 characters at a time, so a longer
// line is cut there and its remainder comes as the next line. The line end, when one was read,
// stays part of the line.

#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

namespace hex2bin {

class RecordLineReader {
public:
    static constexpr std::size_t MaxLine = 255;

    // Reads an open file in large blocks.
    explicit RecordLineReader(std::FILE* file);
    // Reads text already in memory (it must outlive the reader).
    explicit RecordLineReader(std::string_view text);

    // The next line, valid until the following call; false at the end of the input or after a
    // read error.
    bool next(std::string_view& line);
    bool failed() const { return failed_; }

private:
    void refill();

    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    std::string_view pending_;  // read but not yet handed out
    bool at_end_ = false;
    bool failed_ = false;
};

}  // namespace hex2bin
