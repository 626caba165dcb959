/*
 * Escapes text for JSON and builds one JSON text by appending to a single string. Each value
 * writer calls before_value first; it puts in a comma from a stack with one first-flag per open
 * object or array, and from a flag set by key so that the value after a key gets none. Callers
 * must pair each begin with its end, and follow each key with exactly one value.
 */
#include "platform/json_writer.h"

#include <cstdio>

namespace platform {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when its first byte
// does not begin one (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF,
// or a sequence cut short).
std::size_t utf8_sequence(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // The narrowed second-byte ranges reject the bad forms: after E0 at least A0 (overlong), after
    // ED at most 9F (surrogates), after F0 at least 90 (overlong), after F4 at most 8F (past
    // U+10FFFF). For example, E0 80 80 fails since 0x80 < 0xA0.
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The size test comes first, so a sequence cut short at the end of the text returns 0 without
    // reading past it.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string json_quoted(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char ch = text[i];
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80) {
            // A file name may hold any bytes; one that is not UTF-8 is shown as U+FFFD.
            const std::size_t length = utf8_sequence(text.substr(i));
            if (length == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        ++i;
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
                if (c < 0x20 || c == 0x7F) {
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
    // A key has already placed any comma, so the value after it takes none.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    // With nothing open (a top-level value) no comma is written; otherwise the container's flag is
    // cleared so its next entry gets one.
    if (!first_.empty()) {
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
    // Closing only pops the flag, and writes no comma.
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

}  // namespace platform
