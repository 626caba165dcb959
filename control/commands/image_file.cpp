/*
 * Reads an image file into the caller's buffer and writes one back out. load_image reads the whole
 * file with read_whole, then picks Intel HEX, S-records or raw binary. Each block of bytes goes
 * through place, which copies what fits and fills in the ImageLoad: the covered flags, the stretch
 * past the buffer, the overall data range and the byte count. fit_in_zone later sets those flags
 * against a zone. For output, open_output must come first so that a bad name is refused before any
 * pass, and save_image then renders the bytes and commits the file.
 */
#include "control/commands/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/files/file_open.h"
#include "records/records.h"

namespace control {

namespace {

// Pads to at least `digits` upper-case digits, and a wider value prints in full: 0x1F gives
// "001F", 0x12345 gives "12345".
std::string hex(std::uint32_t value, int digits = 4) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// More than any 64 KB image needs in any of the forms, so that a device that never ends
// (/dev/zero) is refused instead of filling the memory.
constexpr std::size_t kLargestFile = 16u << 20;

// The whole file, opened without blocking: a FIFO or a socket is refused, not waited on; a
// character device is read as far as it gives. False with `error` set when it cannot be read.
bool read_whole(const std::string& name, std::string& contents, std::string& error) {
    const platform::OpenedFile file =
        platform::open_for_reading(name, platform::Links::Follow, /*devices=*/true);
    if (file.fd < 0) {
        error = name + ": " + file.reason();
        return false;
    }
    // The limit is one byte over kLargestFile, so a file that is too large shows up as a larger
    // size instead of being silently cut to exactly the limit.
    if (!platform::read_and_close(file.fd, contents, kLargestFile + 1)) {
        error = name + ": " + std::strerror(errno);
        return false;
    }
    if (contents.size() > kLargestFile) {
        // kLargestFile >> 20 is 16, so the message reads "larger than 16 MB".
        error = name + ": larger than " + std::to_string(kLargestFile >> 20) + " MB";
        return false;
    }
    return true;
}

// Widens `range` to take in `first` to `last`.
void take_in(std::optional<AddressRange>& range, std::uint64_t first, std::uint64_t last) {
    // The first call takes the range as given. Later calls keep the lowest first and the highest
    // last, so any gap is included: 10-1F and then 40-4F give 10-4F.
    if (!range)
        range = AddressRange{first, last};
    else
        range = AddressRange{std::min(range->first, first), std::max(range->last, last)};
}

// Bytes whose first goes to buffer address `first`: into the buffer as far as it reaches, the
// rest only noted.
void place(ImageLoad& load, std::span<std::uint8_t> buffer, std::uint64_t first,
           std::span<const std::uint8_t> data) {
    // Expects at least one byte. load_binary refuses an empty file before it gets here.
    const std::uint64_t last = first + data.size() - 1;
    // With a 0x2000-byte buffer, first 0x1FF0 and 0x20 bytes, fits is min(0x20, 0x10) = 0x10. The
    // other 0x10 bytes, at 2000-200F, go to past_buffer only.
    const std::uint64_t fits =
        first >= buffer.size() ? 0 : std::min<std::uint64_t>(data.size(), buffer.size() - first);
    if (fits != 0) {
        std::copy_n(data.begin(), fits, buffer.begin() + static_cast<std::ptrdiff_t>(first));
        // `covered` must already hold one flag for each buffer byte; both loaders assign it before
        // they place anything.
        std::fill_n(load.covered.begin() + static_cast<std::ptrdiff_t>(first), fits, true);
    }
    if (fits < data.size()) take_in(load.past_buffer, first + fits, last);
    // A byte count of zero marks the first block, so the range starts from this block and not from
    // the default 0-0.
    load.data = load.bytes == 0 ? AddressRange{first, last}
                                : AddressRange{std::min(load.data.first, first),
                                               std::max(load.data.last, last)};
    load.bytes += data.size();
}

ImageLoad load_binary(const std::string& name, const std::string& contents, std::uint32_t offset,
                      std::span<std::uint8_t> buffer) {
    ImageLoad load;
    load.format = FileFormat::bin;
    if (contents.empty()) {
        load.error = name + ": the file is empty";
        return load;
    }
    load.covered.assign(buffer.size(), false);
    // `offset` is the buffer address of the file's first byte. An offset at or past the buffer's
    // end puts every byte in past_buffer.
    place(load, buffer, offset,
          {reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()});
    load.ok = true;
    return load;
}

bool ends_with(const std::string& name, std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    // Compares without regard to case, so "ROM.HEX" matches ".hex".
    return std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

std::string_view format_name(FileFormat format) {
    switch (format) {
        case FileFormat::automatic:
            return "auto";
        case FileFormat::bin:
            return "bin";
        case FileFormat::ihex:
            return "ihex";
        case FileFormat::srec:
            return "srec";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

ImageLoad load_image(const std::string& name, FileFormat format, std::uint32_t offset,
                     std::span<std::uint8_t> buffer) {
    ImageLoad load;
    std::string contents;
    if (!read_whole(name, contents, load.error)) return load;
    std::optional<records::RecordFormat> records_format;
    // An explicit `bin`, like detection that finds no record form, leaves records_format empty and
    // falls through to the binary load.
    if (format == FileFormat::automatic)
        records_format = records::detect_record_format(contents);
    else if (format == FileFormat::ihex)
        records_format = records::RecordFormat::intel_hex;
    else if (format == FileFormat::srec)
        records_format = records::RecordFormat::motorola_s;
    if (!records_format) return load_binary(name, contents, offset, buffer);

    load.format =
        *records_format == records::RecordFormat::intel_hex ? FileFormat::ihex : FileFormat::srec;
    load.covered.assign(buffer.size(), false);
    const records::StrictLoadResult result = records::read_records_strict(
        contents, *records_format,
        [&](std::uint64_t address, std::span<const std::uint8_t> data) -> std::string {
            // The returned text describes a record the load refuses; "" follows a record that was
            // placed.
            if (address < offset)
                return "address " + hex(static_cast<std::uint32_t>(address)) +
                       " below the offset " + hex(offset);
            // Record addresses become buffer addresses: a record at 8100 with offset 8000 lands at
            // buffer 0100.
            place(load, buffer, address - offset, data);
            return "";
        });
    if (!result.ok) {
        load.error = name + ": " + result.error;
        return load;
    }
    // A file that passes strict reading but carries no data bytes is still refused.
    if (result.bytes == 0) {
        load.error = name + ": the file holds no data records";
        return load;
    }
    load.ok = true;
    return load;
}

ZoneFit fit_in_zone(const ImageLoad& load, std::uint32_t first, std::uint32_t count) {
    ZoneFit fit;
    // Uses 64 bits so the end cannot wrap: first FFFFFFFF and count 2 give 100000001.
    const std::uint64_t end = std::uint64_t{first} + count;  // one past the zone
    // Walks every flag. `below` and `above` end up spanning from the lowest to the highest outside
    // byte, gaps included, not one run each.
    for (std::uint64_t a = 0; a < load.covered.size(); ++a) {
        if (!load.covered[a]) continue;
        if (a < first)
            take_in(fit.below, a, a);
        else if (a < end)
            ++fit.inside;
        else
            take_in(fit.above, a, a);
    }
    // Bytes past the buffer are counted as above and never as inside.
    if (load.past_buffer) take_in(fit.above, load.past_buffer->first, load.past_buffer->last);
    return fit;
}

std::string_view form_name(FileFormat format) {
    switch (format) {
        case FileFormat::ihex:
            return "Intel HEX";
        case FileFormat::srec:
            return "S-records";
        default:
            return "binary";
    }
}

FileFormat output_format(const std::string& name, FileFormat requested) {
    // A format that was asked for wins even when the extension says otherwise.
    if (requested != FileFormat::automatic) return requested;
    for (std::string_view suffix : {".hex", ".ihx"})
        if (ends_with(name, suffix)) return FileFormat::ihex;
    for (std::string_view suffix : {".s19", ".s28", ".s37", ".srec"})
        if (ends_with(name, suffix)) return FileFormat::srec;
    return FileFormat::bin;
}

std::unique_ptr<platform::OutputFile> open_output(const std::string& name, std::string& error) {
    platform::OutputOptions options;
    // With devices allowed, a character device can be named as the output.
    options.devices = true;
    platform::OutputRefusal refusal;
    std::unique_ptr<platform::OutputFile> file = platform::OutputFile::create(name, options, refusal);
    if (!file) error = name + ": " + refusal.reason();
    return file;
}

bool save_image(platform::OutputFile& file, FileFormat format, std::span<const std::uint8_t> bytes,
                std::uint32_t address, std::string& error) {
    std::string text;
    if (format == FileFormat::ihex)
        text = records::write_intel_hex(bytes, address);
    else if (format == FileFormat::srec)
        text = records::write_s_records(bytes, address);
    else
        text.assign(bytes.begin(), bytes.end());
    // The short-circuit means a write that failed is never committed, so the name keeps what it
    // held.
    if (file.write(text) && file.commit()) return true;
    error = file.path() + ": " + file.error();
    return false;
}

}  // namespace control
