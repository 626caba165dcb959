/*
 * Checks that copy_file_to_buffer and copy_buffer_to_file move bytes in requests of at most 512
 * bytes, stop at a short or empty transfer or at the buffer's end, and return the last address
 * filled. RecordingStream plays the file: it logs each request length and can refuse writes past a
 * capacity, so the cases can fix both the sequence of requests and the data left on each side.
 */
#include "control/files/file_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "control/core/programmer.h"

using namespace control;

namespace {

// A file in memory that records the length of every transfer asked of it. Writes are taken
// until `capacity` bytes are in, as on a disk that fills up.
struct RecordingStream : ByteStream {
    std::vector<std::uint8_t> data;
    std::size_t position = 0;
    std::size_t capacity = SIZE_MAX;
    // Length of each read or write request, in order.
    std::vector<std::size_t> asked;

    std::size_t read(std::span<std::uint8_t> block) override {
        asked.push_back(block.size());
        // A read returns fewer bytes than asked once the data runs out, and zero at its end.
        std::size_t n = std::min(block.size(), data.size() - position);
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(position), n, block.begin());
        position += n;
        return n;
    }
    std::size_t write(std::span<const std::uint8_t> block) override {
        asked.push_back(block.size());
        // A write keeps only as many bytes as fit below capacity; with the default SIZE_MAX every
        // byte is taken.
        std::size_t n = std::min(block.size(), capacity - data.size());
        data.insert(data.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }
};

std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // Values i * 7 + 3 cut to eight bits, so misplaced bytes show as a mismatch.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

}  // namespace

TEST(CopyFileToBuffer, ChunksAndEndAddresses) {
    struct Case {
        const char* what;
        std::size_t file_size;
        std::uint32_t first;
        std::uint32_t result;
        std::vector<std::size_t> asked;
        std::size_t stored;
    };
    const std::vector<std::size_t> whole_buffer(128, 512);
    // Requests are 512 bytes but shrink to the room left before 0x10000: at 0xFFC0 only 64 are
    // asked. A short read ends the copy (1000 bytes: 512 then 488, end 0x3E7). Whole chunks need
    // one more request that returns nothing (1024 at 0x100: three requests, end 0x4FF). An empty
    // file returns first - 1, which at 0 wraps to 0xFFFFFFFF.
    const Case cases[] = {
        {"1,000 bytes at 0", 1000, 0, 0x3E7, {512, 512}, 1000},
        {"two whole chunks", 1024, 0x100, 0x4FF, {512, 512, 512}, 1024},
        {"running past FFFF", 100, 0xFFC0, 0xFFFF, {64}, 64},
        {"last chunk short of a whole one", 600, 0xFE00, 0xFFFF, {512}, 512},
        {"larger than the buffer", 70000, 0, 0xFFFF, whole_buffer, 0x10000},
        {"empty at 100", 0, 0x100, 0xFF, {512}, 0},
        {"empty at 0", 0, 0, 0xFFFFFFFF, {512}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto buffer = std::make_unique<Buffer>();
        // 0xEE marks bytes that must stay untouched around the copied range.
        buffer->fill(0xEE);
        RecordingStream file;
        file.data = pattern(c.file_size);
        EXPECT_EQ(copy_file_to_buffer(*buffer, file, c.first, 0xFFFF), c.result);
        EXPECT_EQ(file.asked, c.asked);
        EXPECT_EQ(file.position, c.stored);  // nothing beyond is read
        EXPECT_TRUE(std::equal(file.data.begin(),
                               file.data.begin() + static_cast<std::ptrdiff_t>(c.stored),
                               buffer->begin() + c.first));
        if (c.first > 0) {
            // The byte before the copied range keeps the fill.
            EXPECT_EQ((*buffer)[c.first - 1], 0xEE);
        }
        if (c.first + c.stored < buffer->size()) {
            EXPECT_EQ((*buffer)[c.first + c.stored], 0xEE);
        }
    }
}

TEST(CopyBufferToFile, ChunksAndEndAddresses) {
    struct Case {
        const char* what;
        std::uint32_t first, last;
        std::size_t capacity;
        std::uint32_t result;
        std::vector<std::size_t> asked;
    };
    const std::vector<std::size_t> whole_buffer(128, 512);
    // The range first..last is inclusive. A short write ends the copy: with capacity 600, the
    // second request of 488 takes 88, so the end is 0x100 + 600 - 1 = 0x357. A write that takes
    // nothing returns first - 1, 0xFFFFFFFF when first is 0.
    const Case cases[] = {
        {"the whole buffer", 0, 0xFFFF, SIZE_MAX, 0xFFFF, whole_buffer},
        {"one byte", 0x10, 0x10, SIZE_MAX, 0x10, {1}},
        {"1,000 bytes", 0x100, 0x4E7, SIZE_MAX, 0x4E7, {512, 488}},
        {"disk full in the second chunk", 0x100, 0x4E7, 600, 0x357, {512, 488}},
        {"disk full after a whole chunk", 0, 0x3FF, 512, 0x1FF, {512, 512}},
        {"nothing written", 0x100, 0x4E7, 0, 0xFF, {512}},
        {"nothing written at 0", 0, 0xFF, 0, 0xFFFFFFFF, {256}},
    };
    auto buffer = std::make_unique<Buffer>();
    auto bytes = pattern(buffer->size());
    std::copy(bytes.begin(), bytes.end(), buffer->begin());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingStream file;
        file.capacity = c.capacity;
        EXPECT_EQ(copy_buffer_to_file(*buffer, file, c.first, c.last), c.result);
        EXPECT_EQ(file.asked, c.asked);
        std::vector<std::uint8_t> expected(
            buffer->begin() + c.first,
            buffer->begin() + c.first + static_cast<std::ptrdiff_t>(file.data.size()));
        EXPECT_EQ(file.data, expected);
        // The file holds the smaller of the capacity and the range length.
        EXPECT_EQ(file.data.size(), std::min<std::size_t>(c.capacity, c.last - c.first + 1));
    }
}
