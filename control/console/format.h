#pragma once
// printf-style formatting with the conversions the screens use ("%s", "%d", "%c", "%hX",
// "%04hX", "%02hX", "%04lX", "%05lX", ...), type-safe: arguments of any integer type are
// cut to the width the length modifier names (h: 16 bits, l: 32 bits, none: 32 bits).

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace control {

struct FormatArg {
    template <std::integral T>
    FormatArg(T v)  // NOLINT(google-explicit-constructor): arguments convert implicitly
        : is_text(false),
          value(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))) {}
    FormatArg(const char* s) : is_text(true), text(s ? s : "") {}  // NOLINT
    FormatArg(std::string_view s) : is_text(true), text(s) {}      // NOLINT
    FormatArg(const std::string& s) : is_text(true), text(s) {}    // NOLINT

    bool is_text;
    std::uint64_t value = 0;
    std::string_view text;
};

std::string format_text(std::string_view format, std::initializer_list<FormatArg> args);

template <typename... Args>
std::string format(std::string_view fmt, const Args&... args) {
    return format_text(fmt, {FormatArg(args)...});
}

}  // namespace control
