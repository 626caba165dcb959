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
    if (!platform::read_and_close(file.fd, contents, kLargestFile + 1)) {
        error = name + ": " + std::strerror(errno);
        return false;
    }
    if (contents.size() > kLargestFile) {
        error = name + ": larger than " + std::to_string(kLargestFile >> 20) + " MB";
        return false;
    }
    return true;
}

ImageLoad load_binary(const std::string& name, const std::string& contents, std::uint32_t offset,
                      std::span<std::uint8_t> buffer) {
    ImageLoad load;
    load.format = FileFormat::bin;
    if (contents.empty()) {
        load.error = name + ": the file is empty";
        return load;
    }
    if (offset >= buffer.size() || contents.size() > buffer.size() - offset) {
        load.error = name + ": " + std::to_string(contents.size()) + " bytes from buffer address " +
                     hex(offset) + " run past the buffer's last address " +
                     hex(static_cast<std::uint32_t>(buffer.size() - 1));
        return load;
    }
    std::copy(contents.begin(), contents.end(), buffer.begin() + offset);
    load.bytes = static_cast<std::uint32_t>(contents.size());
    load.ok = true;
    return load;
}

bool ends_with(const std::string& name, std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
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
    return "";
}

ImageLoad load_image(const std::string& name, FileFormat format, std::uint32_t offset,
                     std::span<std::uint8_t> buffer) {
    ImageLoad load;
    std::string contents;
    if (!read_whole(name, contents, load.error)) return load;
    std::optional<records::RecordFormat> records_format;
    if (format == FileFormat::automatic)
        records_format = records::detect_record_format(contents);
    else if (format == FileFormat::ihex)
        records_format = records::RecordFormat::intel_hex;
    else if (format == FileFormat::srec)
        records_format = records::RecordFormat::motorola_s;
    if (!records_format) return load_binary(name, contents, offset, buffer);

    load.format =
        *records_format == records::RecordFormat::intel_hex ? FileFormat::ihex : FileFormat::srec;
    const records::StrictLoadResult result =
        records::load_records_strict(contents, *records_format, offset, buffer);
    if (!result.ok) {
        load.error = name + ": " + result.error;
        return load;
    }
    if (result.bytes == 0) {
        load.error = name + ": the file holds no data records";
        return load;
    }
    load.bytes = static_cast<std::uint32_t>(result.bytes);
    load.ok = true;
    return load;
}

FileFormat output_format(const std::string& name, FileFormat requested) {
    if (requested != FileFormat::automatic) return requested;
    for (std::string_view suffix : {".hex", ".ihx"})
        if (ends_with(name, suffix)) return FileFormat::ihex;
    for (std::string_view suffix : {".s19", ".s28", ".s37", ".srec"})
        if (ends_with(name, suffix)) return FileFormat::srec;
    return FileFormat::bin;
}

std::unique_ptr<platform::OutputFile> open_output(const std::string& name, std::string& error) {
    platform::OutputOptions options;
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
    if (file.write(text) && file.commit()) return true;
    error = file.path() + ": " + file.error();
    return false;
}

}  // namespace control
