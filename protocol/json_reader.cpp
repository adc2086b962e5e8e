// The JSON reader of the call protocol: nlohmann/json's SAX parser feeding
// the value model directly, with no intermediate document.
#include "protocol/json_reader.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorn {
namespace {

using Json = nlohmann::json;

// Builds one Value from the parser's events. Open arrays and objects sit on a
// stack; each finished value goes into the innermost open container, or
// becomes the result when none is open.
class ValueBuilder {
 public:
  std::optional<Value> take() { return std::move(result_); }

  bool null() { return put(Value()); }
  bool boolean(bool b) { return put(Value(b)); }
  // Every number is a double. Integers that do not fit 64 bits arrive via
  // number_float, already rounded to the nearest double by the parser;
  // static_cast rounds the 64-bit ones to the nearest double too.
  bool number_integer(Json::number_integer_t n) { return put(Value(static_cast<double>(n))); }
  bool number_unsigned(Json::number_unsigned_t n) { return put(Value(static_cast<double>(n))); }
  bool number_float(Json::number_float_t x, const Json::string_t&) { return put(Value(x)); }
  bool string(Json::string_t& text) { return put(Value(std::move(text))); }
  bool binary(Json::binary_t&) { return false; }  // never produced for JSON text

  bool start_object(std::size_t) {
    if (!enter()) return false;
    open_.emplace_back(Object{});
    keys_.emplace_back();
    return true;
  }
  bool key(Json::string_t& key) {
    keys_.back() = std::move(key);
    return true;
  }
  bool end_object() {
    keys_.pop_back();
    return close();
  }
  bool start_array(std::size_t) {
    if (!enter()) return false;
    // Call messages and callback payloads are short arrays; room for a few
    // elements up front saves the first regrowths.
    Array array;
    array.reserve(8);
    open_.emplace_back(std::move(array));
    return true;
  }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  bool enter() { return static_cast<int>(open_.size()) < kMaxJsonDepth; }

  bool close() {
    Value finished = std::move(open_.back());
    open_.pop_back();
    return put(std::move(finished));
  }

  bool put(Value value) {
    if (open_.empty()) {
      result_ = std::move(value);
      return true;
    }
    if (Array* array = open_.back().as<Array>()) {
      array->push_back(std::move(value));
    } else {
      // A repeated key keeps its last value.
      open_.back().as<Object>()->insert_or_assign(std::move(keys_.back()), std::move(value));
    }
    return true;
  }

  std::vector<Value> open_;         // arrays and objects not yet closed
  std::vector<std::string> keys_;   // the pending key of each open object
  std::optional<Value> result_;
};

}  // namespace

std::optional<Value> readJson(std::string_view text) {
  // The parser would skip a leading byte order mark; it is not white space,
  // so such a text is not one JSON text.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // The parser takes a NUL byte for the end of the input and would accept
  // whatever follows it. A NUL is never valid JSON (not even inside a
  // string), so such a text is refused outright.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  ValueBuilder builder;
  const bool ok = Json::sax_parse(text, &builder, Json::input_format_t::json, /*strict=*/true);
  if (!ok) return std::nullopt;
  return builder.take();
}

}  // namespace vorn
