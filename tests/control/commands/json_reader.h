#pragma once
// A strict reader of one JSON text, for checking what the commands print with --json: RFC 8259
// grammar, well-formed UTF-8, paired surrogates, and no member name twice in an object.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace commands_test {

struct JsonValue {
    enum class Kind { null, boolean, number, string, array, object };
    Kind kind = Kind::null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    bool has(std::string_view key) const;
    // The member or item; throws std::out_of_range when there is none.
    const JsonValue& operator[](std::string_view key) const;
    const JsonValue& operator[](std::size_t index) const;
};

// Exactly one JSON value, with blanks around it; nullopt for anything else.
std::optional<JsonValue> parse_json(std::string_view text);

}  // namespace commands_test
