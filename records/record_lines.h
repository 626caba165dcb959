#pragma once
// Lines of a record file, of any length. The line end, when one was read, stays part of the
// line; the readers take fields by position and never look at it. A UTF-8 byte-order mark
// before the first line (some editors write one) is not part of it.

#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

namespace records {

class RecordLineReader {
public:
    // Reads an open file in large blocks.
    explicit RecordLineReader(std::FILE* file);
    // Reads text already in memory (it must outlive the reader).
    explicit RecordLineReader(std::string_view text);

    // The next line, valid until the following call; false at the end of the input or after a
    // read error.
    bool next(std::string_view& line);
    // Number of the line that next() gave last, counted from 1.
    std::size_t line_number() const { return line_number_; }
    bool failed() const { return failed_; }

private:
    void refill();

    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    std::string_view pending_;  // read but not yet handed out
    std::size_t line_number_ = 0;
    bool at_end_ = false;
    bool failed_ = false;
};

}  // namespace records
