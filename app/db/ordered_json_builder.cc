/*
 * Turns parser events into one JSON value. Opening a container pushes a frame, closing it pops the
 * frame and hands the finished value to `place`, which stores it in the parent or, with no frame
 * left, as the root. Returning false stops the parser.
 */
#include "app/db/ordered_json_builder.h"

namespace velmora::store {

bool OrderedJsonBuilder::end_object() {
  Frame frame = std::move(frames_.back());
  frames_.pop_back();
  Json object(Json::value_t::object);
  auto& members = object.get_ref<Json::object_t&>();
  members.reserve(frame.members.size());
  for (auto& [k, v] : frame.members) members.emplace_back(std::move(k), std::move(v));
  return place(std::move(object));
}

bool OrderedJsonBuilder::end_array() {
  Json array = std::move(frames_.back().array);
  frames_.pop_back();
  return place(std::move(array));
}

// Containers count as values too, keys do not: [1,2] counts three.
bool OrderedJsonBuilder::count() {
  if (++values_ <= limits_.maxValues) return true;
  stopped_ = JsonBuildStop::kTooManyValues;
  return false;
}

bool OrderedJsonBuilder::open(bool isObject) {
  if (!count()) return false;
  // Checked before the push: with maxDepth 2, a third nested container is refused.
  if (static_cast<int>(frames_.size()) >= limits_.maxDepth) {
    stopped_ = JsonBuildStop::kTooDeep;
    return false;
  }
  Frame& frame = frames_.emplace_back();
  frame.isObject = isObject;
  if (!isObject) frame.array = Json::array();
  return true;
}

bool OrderedJsonBuilder::place(Json value) {
  if (frames_.empty()) {
    root_ = std::move(value);
    return true;
  }
  Frame& f = frames_.back();
  if (!f.isObject) {
    f.array.push_back(std::move(value));
    return true;
  }
  // Repeated keys: a short scan for small objects, an index for big ones,
  // so an object with a million members stays linear.
  constexpr size_t kScanLimit = 16;
  // A repeat overwrites in place: a=1, b=2, a=3 gives a=3, b=2.
  if (f.members.size() < kScanLimit) {
    for (auto& [k, v] : f.members) {
      if (k == f.key) {
        v = std::move(value);
        return true;
      }
    }
    f.members.emplace_back(std::move(f.key), std::move(value));
    // The 16th member fills the index, so lookups from the 17th on find the earlier ones.
    if (f.members.size() == kScanLimit) {
      for (size_t i = 0; i < f.members.size(); ++i) f.index.emplace(f.members[i].first, i);
    }
    return true;
  }
  auto [it, inserted] = f.index.emplace(f.key, f.members.size());
  if (inserted) {
    f.members.emplace_back(std::move(f.key), std::move(value));
  } else {
    f.members[it->second].second = std::move(value);
  }
  return true;
}

}  // namespace velmora::store
