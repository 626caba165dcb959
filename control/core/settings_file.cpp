#include "control/core/settings_file.h"

#include <cctype>
#include <cstdio>
#include <optional>

#include "control/core/console/format.h"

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

void read_settings_file(const std::string& path, Settings& settings) {
    // Anything that cannot be read as a file (missing, a directory, no permission) leaves the
    // settings as they are.
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return;
    std::string text;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
    std::fclose(f);
    apply_settings_text(text, settings);
}

bool write_settings_file(const std::string& path, const Settings& settings) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::string text = format("%hX\n%hX\n%hX\n%hX\n", settings.io_base, settings.prefix,
                              settings.type_index[settings.prefix], settings.algorithm[settings.prefix]);
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

}  // namespace control
