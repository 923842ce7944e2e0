/*
 * Turns JSON text into a Json tree, or nullopt when parsing fails. parseJson runs the library's
 * SAX parser over a builder that keeps one frame per open container; each finished value goes to
 * add, which puts it into the innermost frame or makes it the root. Object members collect in a
 * vector, in order of first appearance, with repeated keys merged before the Json object is
 * filled.
 */
#include "app/store/json_parse.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora::store {

namespace {

class OrderedBuilder {
 public:
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return add(Json(nullptr)); }
  bool boolean(bool v) { return add(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return add(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return add(Json(v)); }
  bool number_float(Json::number_float_t v, const string_t&) { return add(Json(v)); }
  bool string(string_t& v) { return add(Json(std::move(v))); }
  bool binary(binary_t& v) { return add(Json::binary(std::move(v))); }

  bool start_object(std::size_t) {
    frames_.push_back(Frame{true});
    return true;
  }
  bool key(string_t& k) {
    // The key waits in its object's frame while a nested value is built in frames above it.
    frames_.back().key = std::move(k);
    return true;
  }
  bool end_object() {
    Frame frame = std::move(frames_.back());
    // Popped before add runs, so that add sees the parent container.
    frames_.pop_back();
    Json object(Json::value_t::object);
    auto& members = object.get_ref<Json::object_t&>();
    members.reserve(frame.members.size());
    // Keys are already unique here, so members are appended without another search for duplicates.
    for (auto& [k, v] : frame.members) members.emplace_back(std::move(k), std::move(v));
    return add(std::move(object));
  }
  bool start_array(std::size_t) {
    frames_.push_back(Frame{false});
    frames_.back().array = Json::array();
    return true;
  }
  bool end_array() {
    Json array = std::move(frames_.back().array);
    frames_.pop_back();
    return add(std::move(array));
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  Json& result() { return root_; }

 private:
  struct Frame {
    bool isObject;
    std::vector<std::pair<std::string, Json>> members;  // objects
    std::unordered_map<std::string, size_t> index;       // objects with many members
    std::string key;
    Json array;  // arrays
  };

  bool add(Json value) {
    if (frames_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Frame& f = frames_.back();
    if (!f.isObject) {
      f.array.push_back(std::move(value));
      return true;
    }
    // Repeated keys: a short scan for small objects, an index for big ones.
    constexpr size_t kScanLimit = 16;
    if (f.members.size() < kScanLimit) {
      for (auto& [k, v] : f.members) {
        if (k == f.key) {
          // The last value wins but keeps the first position: {"a":1,"b":2,"a":3} gives a as 3,
          // then b as 2.
          v = std::move(value);
          return true;
        }
      }
      f.members.emplace_back(std::move(f.key), std::move(value));
      // The 16th member fills the index with all positions so far; later members use it instead of
      // the scan.
      if (f.members.size() == kScanLimit) {
        for (size_t i = 0; i < f.members.size(); ++i) f.index.emplace(f.members[i].first, i);
      }
      return true;
    }
    // The key is copied because a new member still needs it below; the number stored is the
    // position that member is about to take.
    auto [it, inserted] = f.index.emplace(f.key, f.members.size());
    if (!inserted) {
      f.members[it->second].second = std::move(value);
    } else {
      f.members.emplace_back(std::move(f.key), std::move(value));
    }
    return true;
  }

  std::vector<Frame> frames_;
  Json root_;
};

}  // namespace

std::optional<Json> parseJson(std::string_view text) {
  OrderedBuilder builder;
  bool ok = false;
  try {
    // The final true makes text left over after the value an error.
    ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) return std::nullopt;
  return std::move(builder.result());
}

}  // namespace velmora::store
