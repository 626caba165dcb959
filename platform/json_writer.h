#pragma once
// A small writer of one JSON text: objects, arrays, strings, numbers, booleans and null, with
// the commas and the escapes put in for the caller.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class JsonWriter {
  public:
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The member name of the value that follows, inside an object.
    JsonWriter& key(std::string_view name);

    void string(std::string_view text);
    void number(std::int64_t value);
    void boolean(bool value);
    void null();

    const std::string& text() const { return text_; }

  private:
    void before_value();

    std::string text_;
    std::vector<bool> first_;  // per open object or array: nothing written in it yet
    bool after_key_ = false;
};

// `text` as a JSON string, quotes included. Bytes that are not UTF-8 (a file name may hold
// any) are written as the escape of U+FFFD, so that the text stays valid JSON.
std::string json_quoted(std::string_view text);

}  // namespace platform
