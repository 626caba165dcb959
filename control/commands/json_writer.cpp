/*
 * Builds JSON text in text_ and decides where commas go. first_ holds one flag for each open
 * object or array, telling whether it has no member yet. after_key_ keeps the value that follows a
 * key from getting a comma. Each end_object or end_array must match an earlier begin of its kind.
 */
#include "control/commands/json_writer.h"

#include <cstdio>

namespace control {

std::string json_quoted(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    out += escape;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

void JsonWriter::before_value() {
    // A value right after its key takes no comma and does not touch the container's flag; the key
    // already did.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!first_.empty()) {
        // Every member but the first gets a comma before it. At the top level, with nothing open,
        // no comma is written.
        if (!first_.back()) text_ += ',';
        first_.back() = false;
    }
}

void JsonWriter::begin_object() {
    before_value();
    text_ += '{';
    first_.push_back(true);
}

void JsonWriter::end_object() {
    first_.pop_back();
    text_ += '}';
}

void JsonWriter::begin_array() {
    before_value();
    text_ += '[';
    first_.push_back(true);
}

void JsonWriter::end_array() {
    first_.pop_back();
    text_ += ']';
}

JsonWriter& JsonWriter::key(std::string_view name) {
    before_value();
    text_ += json_quoted(name);
    text_ += ':';
    after_key_ = true;
    return *this;
}

void JsonWriter::string(std::string_view text) {
    before_value();
    text_ += json_quoted(text);
}

void JsonWriter::number(std::int64_t value) {
    before_value();
    text_ += std::to_string(value);
}

void JsonWriter::boolean(bool value) {
    before_value();
    text_ += value ? "true" : "false";
}

void JsonWriter::null() {
    before_value();
    text_ += "null";
}

}  // namespace control
