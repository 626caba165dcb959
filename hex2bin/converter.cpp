#include "hex2bin/converter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "hex2bin/hex_image.h"
#include "hex2bin/readers.h"
#include "platform/files/file_open.h"
#include "platform/files/output_file.h"
#include "records/record_lines.h"

namespace hex2bin {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

class Dialogue {
public:
    Dialogue(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

    // One answer line without its line end (a CR before the LF is dropped too); nothing once
    // the console input has ended.
    std::optional<std::string> read_answer() {
        std::fflush(out_);
        std::string answer;
        int c = 0;
        while ((c = std::fgetc(in_)) != EOF && c != '\n') answer.push_back(static_cast<char>(c));
        if (c == EOF && answer.empty()) return std::nullopt;
        if (!answer.empty() && answer.back() == '\r') answer.pop_back();
        return answer;
    }

    // Prints `prompt` with `value` in the brackets; a non-empty answer replaces `value`.
    void ask(const char* prompt, std::string& value) {
        std::fprintf(out_, prompt, value.c_str());
        std::optional<std::string> answer = read_answer();
        if (answer && !answer->empty()) value = *answer;
    }

private:
    std::FILE* in_;
    std::FILE* out_;
};

// The name up to its first '.', wherever that stands.
std::string base_name(std::string_view name) {
    return std::string(name.substr(0, name.find('.')));
}

std::string short_answer(std::string_view text) {
    return std::string(text.substr(0, ShortAnswerSize));
}

char format_letter(const std::string& format) {
    return format.empty() ? '\0'
                          : static_cast<char>(std::toupper(static_cast<unsigned char>(format[0])));
}

// Opens an input without waiting: a FIFO, a socket or a block device is refused; a character
// device is read as it comes. nullptr with `refused` naming what it is, when it is no file.
FileHandle open_input(const std::string& name, std::string& refused) {
    const platform::OpenedFile file =
        platform::open_for_reading(name, platform::Links::Follow, /*devices=*/true);
    if (file.fd < 0) {
        if (!file.kind.empty()) refused = file.reason();
        return nullptr;
    }
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
    FileHandle handle(::fdopen(file.fd, "rb"));
    if (!handle) ::close(file.fd);
    return handle;
}

}  // namespace

int run_converter(const std::vector<std::string>& args, std::FILE* console_in,
                  std::FILE* console_out) {
    std::FILE* out = console_out;
    std::fputs("\n     Tarvelin Extended Hex to Binary converter V2.2 \n", out);
    std::fputs("     (C) EPROM programmer software team\n", out);
    std::fputs("Max conversion size : 256 K bytes\n\n", out);

    // File names are never cut: a shortened path would name another file.
    std::string hex_name;
    std::string bin_name;
    std::string format;
    std::string address;
    const std::size_t given = args.size();
    if (given <= 4) {
        Dialogue dialogue(console_in, out);
        bool console_open = true;
        if (given >= 1) {
            hex_name = args[0];
        } else {
            while (console_open && hex_name.empty()) {
                std::fputs("Input HEX file name: ", out);
                std::optional<std::string> answer = dialogue.read_answer();
                if (answer) hex_name = *answer;
                console_open = answer.has_value();
            }
        }
        if (console_open) {
            bin_name = base_name(hex_name) + ".BIN";
            if (given >= 2) {
                bin_name = args[1];
            } else {
                dialogue.ask("Output BIN file name[%s]: ", bin_name);
            }
            // Intel is the default format.
            format = short_answer(given >= 3 ? args[2] : std::string(1, 'I'));
            if (given < 3) {
                std::fputs("HEX file format \n", out);
                dialogue.ask("<I>ntel /<M>otorola [%s] : ", format);
                format = short_answer(format);
            }
            if (given >= 4) {
                address = short_answer(args[3]);
            } else if (format_letter(format) == 'I') {
                address = "0000";
                dialogue.ask("Input CODE segment address[%s]: ", address);
            } else if (format_letter(format) == 'M') {
                address = "00000000";
                dialogue.ask("Input start address[%s]: ", address);
            }
            address = short_answer(address);
        }
    }
    std::fputs("\n", out);

    std::string refused;
    FileHandle hex_file(hex_name.empty() ? nullptr : open_input(hex_name, refused));
    if (!hex_file) {
        if (refused.empty())
            std::fputs("Input HEX file not found!\n", out);
        else
            std::fprintf(out, "Input HEX file %s: %s\n", hex_name.c_str(), refused.c_str());
        return 1;
    }
    // Writing the BIN file would replace the HEX file with what is read from it.
    int error = 0;
    switch (platform::same_file(hex_name, bin_name, &error)) {
        case platform::Sameness::Different:
            break;
        case platform::Sameness::Same:
            std::fprintf(out, "Output BIN file is the input HEX file: %s\n", bin_name.c_str());
            return 1;
        case platform::Sameness::Unknown:
            std::fprintf(out, "Output BIN file %s: cannot tell whether it is the input HEX file: %s\n",
                         bin_name.c_str(), std::strerror(error));
            return 1;
    }
    // A new file beside the BIN file, which replaces it only once the image is written whole:
    // every failure below leaves the BIN file as it was.
    platform::OutputOptions options;
    options.devices = true;
    platform::OutputRefusal refusal;
    std::unique_ptr<platform::OutputFile> bin_file =
        bin_name.empty() ? nullptr : platform::OutputFile::create(bin_name, options, refusal);
    if (!bin_file) {
        std::fprintf(out, "Output BIN file directory error: %s: %s\n", bin_name.c_str(),
                     bin_name.empty() ? "no name" : refusal.reason().c_str());
        return 1;
    }
    const char letter = format_letter(format);
    if (letter != 'I' && letter != 'M') {
        std::fputs("Hex format type error!\n", out);
        return 1;
    }
    std::fputs("Wait...", out);
    BinImage image;
    if (!image.allocate()) {
        std::fputs("Insufficient memory size !\n", out);
        return 1;
    }
    std::fputs("\n", out);

    RecordLineReader lines(hex_file.get());
    const ReadOutcome read = letter == 'I' ? read_intel_hex(lines, image, address, out)
                                           : read_motorola_s(lines, image, address, out);
    const std::uint32_t image_length = read.image_length;
    if (lines.failed()) {
        std::fprintf(out, "Input HEX file read error: %s\n", hex_name.c_str());
        return 1;
    }
    // The image goes out in one write, straight from the image; the file is in place only when
    // it reached the disk whole.
    const bool written = (image_length == 0 || write_image(image, *bin_file, image_length)) &&
                         bin_file->commit();
    if (!written) {
        std::fprintf(out, "Output BIN file write error: %s: %s\n", bin_name.c_str(),
                     bin_file->error().c_str());
        return 1;
    }
    std::fputs("Convert complete \n", out);
    // Damaged records are converted as they stand, and so is a file whose end record is
    // missing, but neither image may pass for sound.
    if (read.damaged_records > 0) {
        std::fprintf(out, "Checksum error in %zu record%s, first in line %zu\n",
                     read.damaged_records, read.damaged_records == 1 ? "" : "s",
                     read.first_damaged_line);
    }
    if (!read.end_record) std::fputs("No end record: the file may be cut short\n", out);
    return read.damaged_records > 0 || !read.end_record ? 1 : 0;
}

}  // namespace hex2bin
