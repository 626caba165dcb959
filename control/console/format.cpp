/*
 * Turns a printf-style template into text. format_text walks the template and copies plain
 * characters. For each conversion it reads the flags, width and length modifier, takes the next
 * argument in order, renders the digits with digits_of and fills them to the width with pad. A
 * missing argument acts as the number 0, which gives empty text for %s, and an unknown conversion
 * letter is copied through.
 */
#include "control/console/format.h"

#include <vector>

namespace control {

namespace {

// Builds the digits most significant first by putting each remainder in front, and the do loop
// gives "0" for zero. For example, 0x2A0 in base 16, upper case, gives "2A0".
std::string digits_of(std::uint64_t v, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    do {
        out.insert(out.begin(), set[v % base]);
        v /= base;
    } while (v != 0);
    return out;
}

// The width includes the sign, and text longer than the width is never cut. Zero fill goes between
// the sign and the digits and applies only when not left-justified, so '-' beats '0'. For example,
// body "5", width 4 and negative give "-005" with zero fill and "  -5" without.
std::string pad(std::string body, int width, bool zero, bool left, bool negative) {
    std::string sign = negative ? "-" : "";
    int len = static_cast<int>(body.size() + sign.size());
    if (len >= width) return sign + body;
    std::string fill(static_cast<std::size_t>(width - len), zero && !left ? '0' : ' ');
    if (left) return sign + body + fill;
    if (zero) return sign + fill + body;
    return fill + sign + body;
}

}  // namespace

std::string format_text(std::string_view fmt, std::initializer_list<FormatArg> args) {
    std::vector<FormatArg> list(args);
    std::size_t next = 0;
    std::string out;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        // A lone '%' at the very end of the template ends the output and writes nothing for it.
        if (++i >= fmt.size()) break;
        if (fmt[i] == '%') {
            out.push_back('%');
            continue;
        }
        bool zero = false, left = false;
        for (; i < fmt.size() && (fmt[i] == '0' || fmt[i] == '-'); ++i) {
            if (fmt[i] == '0') zero = true;
            if (fmt[i] == '-') left = true;
        }
        int width = 0;
        for (; i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9'; ++i) width = width * 10 + (fmt[i] - '0');
        int bits = 32;
        // The last modifier wins, so "hl" means 32 bits and "lh" means 16.
        for (; i < fmt.size() && (fmt[i] == 'h' || fmt[i] == 'l'); ++i) bits = fmt[i] == 'h' ? 16 : 32;
        // A template that ends inside a conversion drops that conversion, and its argument is not
        // taken.
        if (i >= fmt.size()) break;
        char conv = fmt[i];
        FormatArg arg = next < list.size() ? list[next++] : FormatArg(0);
        std::uint64_t mask = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        switch (conv) {
            case 's':
                out += pad(std::string(arg.is_text ? arg.text : std::string_view()), width, false,
                           left, false);
                break;
            case 'c':
                out += pad(std::string(1, static_cast<char>(arg.value & 0xFF)), width, false, left,
                           false);
                break;
            case 'd':
            case 'i': {
                std::uint64_t v = arg.value & mask;
                // The sign is the top bit of the masked width. For %hd of -1, v is 0xFFFF, so
                // negative is true and the magnitude (~v + 1) & 0xFFFF is 1, which gives "-1". The
                // same 0xFFFF under %hu gives "65535".
                bool negative = (v >> (bits - 1)) & 1u;
                std::uint64_t magnitude = negative ? ((~v + 1) & mask) : v;
                out += pad(digits_of(magnitude, 10, false), width, zero, left, negative);
                break;
            }
            case 'u':
                out += pad(digits_of(arg.value & mask, 10, false), width, zero, left, false);
                break;
            case 'X':
            case 'x':
                out += pad(digits_of(arg.value & mask, 16, conv == 'X'), width, zero, left, false);
                break;
            // The flags and width are not echoed, but the argument has still been consumed.
            default:
                out.push_back('%');
                out.push_back(conv);
                break;
        }
    }
    return out;
}

}  // namespace control
