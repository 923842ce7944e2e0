// A SAX handler that builds ordered JSON with an explicit stack of open
// containers, so nesting costs heap, never the call stack.
//
// The plain parser builds each object by appending to a vector of
// (const key, value) pairs; when that vector grows it copies every member,
// nested documents included. This builder collects each object's members
// first and moves them into place once. A repeated key keeps its first
// position and its last value, as the plain parser does.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/core/json.h"

namespace velmora::store {

struct JsonBuildLimits {
  int maxDepth = INT_MAX;
  size_t maxValues = SIZE_MAX;
};

enum class JsonBuildStop { kNone, kTooManyValues, kTooDeep };

class OrderedJsonBuilder {
 public:
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit OrderedJsonBuilder(JsonBuildLimits limits = {}) : limits_(limits) {}

  bool null() { return add(Json(nullptr)); }
  bool boolean(bool v) { return add(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return add(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return add(Json(v)); }
  bool number_float(Json::number_float_t v, const string_t&) { return add(Json(v)); }
  bool string(string_t& v) { return add(Json(std::move(v))); }
  bool binary(binary_t& v) { return add(Json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(true); }
  bool key(string_t& k) {
    frames_.back().key = std::move(k);
    return true;
  }
  bool end_object();
  bool start_array(std::size_t) { return open(false); }
  bool end_array();
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
    errorAt_ = position;
    return false;
  }

  Json& result() { return root_; }
  JsonBuildStop stopped() const { return stopped_; }
  // Where the text stopped being JSON, when it did.
  std::optional<size_t> errorAt() const { return errorAt_; }

 private:
  struct Frame {
    bool isObject = false;
    std::vector<std::pair<std::string, Json>> members;  // objects
    std::unordered_map<std::string, size_t> index;       // objects with many members
    std::string key;
    Json array;  // arrays
  };

  bool count();
  bool open(bool isObject);
  bool add(Json value) { return count() && place(std::move(value)); }
  bool place(Json value);

  JsonBuildLimits limits_;
  std::vector<Frame> frames_;
  Json root_;
  size_t values_ = 0;
  JsonBuildStop stopped_ = JsonBuildStop::kNone;
  std::optional<size_t> errorAt_;
};

}  // namespace velmora::store
