#include "control/core/settings_file.h"

#include <cctype>
#include <cstdio>
#include <optional>

#include "control/console/format.h"
#include "platform/files/file_open.h"

namespace control {

namespace {

// Reads numbers the way the file was written: blanks and line ends skipped, then hexadecimal
// digits in either case. After the first unreadable value nothing more is read.
class HexReader {
public:
    explicit HexReader(const std::string& text) : text_(text) {}

    std::optional<std::uint16_t> next() {
        if (failed_) return std::nullopt;
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        std::uint32_t value = 0;
        std::size_t digits = 0;
        while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
            char c = text_[pos_++];
            int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10);
            value = value * 16 + static_cast<std::uint32_t>(d);
            if (value > 0xFFFF) {
                failed_ = true;
                return std::nullopt;
            }
            ++digits;
        }
        if (digits == 0) {
            failed_ = true;
            return std::nullopt;
        }
        return static_cast<std::uint16_t>(value);
    }

private:
    const std::string& text_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace

void apply_settings_text(const std::string& text, Settings& settings) {
    HexReader reader(text);
    auto io_base = reader.next();
    if (!io_base) return;
    settings.io_base = *io_base;

    auto prefix = reader.next();
    if (!prefix) return;
    if (*prefix <= 2) settings.prefix = *prefix;

    auto type = reader.next();
    if (!type) return;
    if (*type < TypeCount[settings.prefix]) settings.type_index[settings.prefix] = *type;

    auto algorithm = reader.next();
    if (!algorithm) return;
    if (*algorithm <= ALGO_QUICK) settings.algorithm[settings.prefix] = *algorithm;
}

std::string read_settings_file(const std::string& path, Settings& settings) {
    // Opened without following a link and without blocking: run as root in a directory others
    // can write, a planted name must neither be read through nor hang the start.
    const platform::OpenedFile file =
        platform::open_for_reading(path, platform::Links::Refuse, false);
    if (file.fd < 0) {
        // Missing, a directory, no permission: the defaults stand, as they always have.
        if (file.kind.empty() || file.kind == "a directory") return "";
        return path + " is " + file.reason();
    }
    std::string text;
    platform::read_and_close(file.fd, text);
    apply_settings_text(text, settings);
    return "";
}

bool write_settings_file(const std::string& path, const Settings& settings) {
    std::string text = format("%hX\n%hX\n%hX\n%hX\n", settings.io_base, settings.prefix,
                              settings.type_index[settings.prefix], settings.algorithm[settings.prefix]);
    // A new file renamed into place: a link planted under the name is replaced, not followed.
    return platform::replace_file(path, text);
}

}  // namespace control
