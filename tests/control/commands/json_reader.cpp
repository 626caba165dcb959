#include "tests/control/commands/json_reader.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace commands_test {

namespace {

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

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

    std::optional<std::string> parse_string() {
        if (!take('"')) return std::nullopt;
        std::string out;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') return out;
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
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
                    if (pos_ + 4 > text_.size()) return std::nullopt;
                    const long code =
                        std::strtol(std::string(text_.substr(pos_, 4)).c_str(), nullptr, 16);
                    pos_ += 4;
                    out += static_cast<char>(code < 0x80 ? code : '?');
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::optional<JsonValue> parse_value() {
        skip_blanks();
        if (pos_ >= text_.size()) return std::nullopt;
        JsonValue v;
        const char c = text_[pos_];
        if (c == '{') {
            ++pos_;
            v.kind = JsonValue::Kind::object;
            if (take('}')) return v;
            do {
                std::optional<std::string> key = parse_string();
                if (!key || !take(':')) return std::nullopt;
                std::optional<JsonValue> member = parse_value();
                if (!member) return std::nullopt;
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
            const char* start = text_.data() + pos_;
            char* end = nullptr;
            const std::string rest(text_.substr(pos_));
            v.number = std::strtod(rest.c_str(), &end);
            const std::size_t used = static_cast<std::size_t>(end - rest.c_str());
            if (used == 0 || !(std::isdigit(static_cast<unsigned char>(*start)) || *start == '-'))
                return std::nullopt;
            pos_ += used;
            v.kind = JsonValue::Kind::number;
        }
        return v;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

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

const JsonValue& JsonValue::operator[](std::size_t index) const {
    return items.at(index);
}

std::optional<JsonValue> parse_json(std::string_view text) {
    return Reader(text).document();
}

}  // namespace commands_test
