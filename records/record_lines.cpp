/*
 * Splits input into lines from one of two sources. A FILE is read in 64 KB blocks into buffer_,
 * with pending_ viewing its unread part. Text in memory is viewed directly and starts at its end,
 * so refill() is never called for it. next() hands out a slice of pending_, so a line lives only
 * until the next call, which may refill and move the buffer.
 */
#include "records/record_lines.h"

#include <cstring>

namespace records {

namespace {
constexpr std::size_t ReadBlock = 64 * 1024;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
}

RecordLineReader::RecordLineReader(std::FILE* file) : file_(file), buffer_(ReadBlock) {}

RecordLineReader::RecordLineReader(std::string_view text) : pending_(text), at_end_(true) {}

void RecordLineReader::refill() {
    // Keep the unfinished line at the front of the buffer and read behind it; a line longer
    // than the buffer makes the buffer grow.
    const std::size_t kept = pending_.size();
    // The kept bytes fill the whole buffer only when a full block held no line end; doubling keeps
    // that line whole, so a 100 KB line grows the buffer from 64 KB to 128 KB.
    if (kept == buffer_.size()) {
        std::vector<char> larger(2 * buffer_.size());
        std::memcpy(larger.data(), pending_.data(), kept);
        buffer_.swap(larger);
    } else if (kept > 0 && pending_.data() != buffer_.data()) {
        // memmove, because the kept bytes and their new place at the front of the same buffer may
        // overlap.
        std::memmove(buffer_.data(), pending_.data(), kept);
    }
    const std::size_t got = std::fread(buffer_.data() + kept, 1, buffer_.size() - kept, file_);
    // A short read means end of file or a read error; either way refill() is not called again.
    if (got < buffer_.size() - kept) {
        at_end_ = true;
        failed_ = std::ferror(file_) != 0;
    }
    pending_ = std::string_view(buffer_.data(), kept + got);
}

bool RecordLineReader::next(std::string_view& line) {
    for (;;) {
        const std::size_t end = pending_.find('\n');
        std::size_t length = 0;
        if (end != std::string_view::npos) {
            length = end + 1;
        } else if (at_end_ && !pending_.empty()) {
            length = pending_.size();
        } else if (at_end_) {
            return false;
        } else {
            refill();
            continue;
        }
        line = pending_.substr(0, length);
        pending_.remove_prefix(length);
        // line_number_ is still 0 only for the first line, so a mark later in the input stays part
        // of its line.
        if (line_number_ == 0 && line.starts_with(ByteOrderMark))
            line.remove_prefix(ByteOrderMark.size());
        ++line_number_;
        return true;
    }
}

}  // namespace records
