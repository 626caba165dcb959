/*
 * Parses one JSON text into a JsonValue tree by recursive descent. A Reader holds the text and a
 * single cursor that only moves forward. parse_value picks a branch from the first non-blank
 * character, and the object and array branches call it again for each member or item. Any failure
 * returns nullopt up the whole chain, and document() then requires nothing but blanks after the
 * value. The JsonValue lookups scan members in text order and throw std::out_of_range on a miss.
 */
#include "tests/control/commands/json_reader.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace commands_test {

namespace {

// Keeps only a view of the text, so the text must outlive the reader.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    // For example, '  [1] ' gives an array, while '[1] 2' and the empty text give nullopt.
    std::optional<JsonValue> document() {
        std::optional<JsonValue> value = parse_value();
        skip_blanks();
        if (!value || pos_ != text_.size()) return std::nullopt;
        return value;
    }

  private:
    void skip_blanks() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    // Skips blanks before looking; take_word does not, so parse_value skips blanks before it tries
    // the literals.
    bool take(char c) {
        skip_blanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool take_word(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    // Four hexadecimal digits after "\u".
    std::optional<unsigned> hex4() {
        // Digits fold most significant first, and tolower makes A-F and a-f count alike, so '00e9'
        // gives 0xE9.
        if (pos_ + 4 > text_.size()) return std::nullopt;
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = text_[pos_++];
            if (!std::isxdigit(static_cast<unsigned char>(h))) return std::nullopt;
            code = code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h))
                                                          ? h - '0'
                                                          : std::tolower(h) - 'a' + 10);
        }
        return code;
    }

    // 0xE9 is below 0x800, so it takes two bytes: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    // Surrogates never arrive here, because parse_string refuses or pairs them first.
    static void put_utf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // The well-formed UTF-8 sequence at pos_ (RFC 3629: no overlong forms, no surrogates).
    bool take_utf8(std::string& out) {
        // Called only for bytes of 0x80 or more. Leads 80-C1 and above F4 are refused, since
        // continuation bytes cannot start a sequence and C0 or C1 could only start overlong forms.
        const auto lead = static_cast<unsigned char>(text_[pos_]);
        std::size_t length = 0;
        // The first continuation byte's range closes what the lead leaves open. After E0 it must
        // be A0 or more, after ED at most 9F, after F0 at least 90, and after F4 at most 8F, which
        // keeps code points at or below U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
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
            return false;
        }
        // A sequence cut off by the end of the text fails instead of reading past it.
        if (pos_ + length > text_.size()) return false;
        for (std::size_t i = 1; i < length; ++i) {
            const auto b = static_cast<unsigned char>(text_[pos_ + i]);
            if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return false;
        }
        out.append(text_.substr(pos_, length));
        pos_ += length;
        return true;
    }

    std::optional<std::string> parse_string() {
        if (!take('"')) return std::nullopt;
        std::string out;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            // JSON requires control characters below 0x20 to be escaped, so a raw one inside the
            // quotes fails the string.
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            if (static_cast<unsigned char>(c) >= 0x80) {
                if (!take_utf8(out)) return std::nullopt;
                continue;
            }
            ++pos_;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) return std::nullopt;
            const char e = text_[pos_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    std::optional<unsigned> code = hex4();
                    if (!code) return std::nullopt;
                    if (*code >= 0xDC00 && *code <= 0xDFFF) return std::nullopt;  // lone low half
                    if (*code >= 0xD800 && *code <= 0xDBFF) {
                        // A high surrogate must pair with a low one.
                        if (!take_word("\\u")) return std::nullopt;
                        const std::optional<unsigned> low = hex4();
                        if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
                        code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                    }
                    put_utf8(out, *code);
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    std::optional<double> parse_number() {
        // The grammar is checked by hand before strtod sees the span, so '1.', '.5', '+1' and
        // 'inf' fail here. '01' stops after the 0 and then fails at the caller on the stray 1.
        const std::size_t start = pos_;
        auto digits = [&] {
            const std::size_t from = pos_;
            while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
                ++pos_;
            return pos_ - from;
        };
        if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '0') {
            ++pos_;
        } else if (digits() == 0) {
            return std::nullopt;
        }
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            if (digits() == 0) return std::nullopt;
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (digits() == 0) return std::nullopt;
        }
        // strtod gets a copy of exactly the checked span, never the text after it.
        return std::strtod(std::string(text_.substr(start, pos_ - start)).c_str(), nullptr);
    }

    std::optional<JsonValue> parse_value() {
        skip_blanks();
        if (pos_ >= text_.size()) return std::nullopt;
        JsonValue v;
        const char c = text_[pos_];
        if (c == '{') {
            ++pos_;
            v.kind = JsonValue::Kind::object;
            // A trailing comma, as in {"a":1,}, fails because parse_string then finds no opening
            // quote.
            if (take('}')) return v;
            do {
                std::optional<std::string> key = parse_string();
                if (!key || !take(':')) return std::nullopt;
                std::optional<JsonValue> member = parse_value();
                if (!member || v.has(*key)) return std::nullopt;  // a name twice is refused
                // Members keep text order, which is the order has() and operator[] search.
                v.members.emplace_back(*key, std::move(*member));
            } while (take(','));
            if (!take('}')) return std::nullopt;
        } else if (c == '[') {
            ++pos_;
            v.kind = JsonValue::Kind::array;
            if (take(']')) return v;
            do {
                std::optional<JsonValue> item = parse_value();
                if (!item) return std::nullopt;
                v.items.push_back(std::move(*item));
            } while (take(','));
            if (!take(']')) return std::nullopt;
        } else if (c == '"') {
            std::optional<std::string> s = parse_string();
            if (!s) return std::nullopt;
            v.kind = JsonValue::Kind::string;
            v.text = *s;
        } else if (take_word("true") || take_word("false")) {
            v.kind = JsonValue::Kind::boolean;
            v.boolean = c == 't';
        } else if (take_word("null")) {
            v.kind = JsonValue::Kind::null;
        } else {
            // Anything else, such as a stray bracket or letter, fails in the number grammar.
            const std::optional<double> number = parse_number();
            if (!number) return std::nullopt;
            v.kind = JsonValue::Kind::number;
            v.number = *number;
        }
        return v;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

// Uses exact byte comparison. The reader refuses duplicates, so in a parsed value at most one
// member can match.
bool JsonValue::has(std::string_view key) const {
    for (const auto& [name, value] : members)
        if (name == key) return true;
    return false;
}

const JsonValue& JsonValue::operator[](std::string_view key) const {
    for (const auto& [name, value] : members)
        if (name == key) return value;
    throw std::out_of_range("no member " + std::string(key));
}

// vector::at throws std::out_of_range past the end, including on a non-array value, whose items
// are empty.
const JsonValue& JsonValue::operator[](std::size_t index) const {
    return items.at(index);
}

// Builds a fresh Reader for each call, so no cursor carries over between calls.
std::optional<JsonValue> parse_json(std::string_view text) {
    return Reader(text).document();
}

}  // namespace commands_test
