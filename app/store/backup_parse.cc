/*
 * Parses backup text into a Json value under limits on size, value count and nesting depth.
 * parseBackupJson checks the text first, then feeds it to a SAX parser whose events drive
 * BoundedBuilder. The builder keeps one frame per open container; each finished value goes through
 * place() into the innermost frame, or becomes the root when none is open. An event that returns
 * false stops the parse, and the builder then holds either a limit message or the error position
 * from which the final message is made.
 */
#include "app/store/backup_parse.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora::store {

namespace {

// Builds the value from SAX events with an explicit stack of open
// containers, so depth costs heap, never the call stack; stops at a limit.
class BoundedBuilder {
 public:
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit BoundedBuilder(const BackupLimits& limits) : limits_(limits) {}

  bool null() { return add(Json(nullptr)); }
  bool boolean(bool v) { return add(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return add(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return add(Json(v)); }
  bool number_float(Json::number_float_t v, const string_t&) { return add(Json(v)); }
  bool string(string_t& v) { return add(Json(std::move(v))); }
  bool binary(binary_t& v) { return add(Json::binary(std::move(v))); }

  bool start_object(std::size_t) { return open(true); }
  bool key(string_t& k) {
    // The key waits in its frame until the value is complete, so nested containers, which have
    // frames of their own, cannot overwrite it.
    frames_.back().key = std::move(k);
    return true;
  }
  bool end_object() {
    Frame frame = std::move(frames_.back());
    // The frame must be popped before place(), which stores into the top frame: that has to be the
    // parent by then.
    frames_.pop_back();
    Json object(Json::value_t::object);
    auto& members = object.get_ref<Json::object_t&>();
    members.reserve(frame.members.size());
    // Appends without looking for duplicates; place() has already made the keys unique.
    for (auto& [k, v] : frame.members) members.emplace_back(std::move(k), std::move(v));
    return place(std::move(object));
  }
  bool start_array(std::size_t) { return open(false); }
  bool end_array() {
    Json array = std::move(frames_.back().array);
    frames_.pop_back();
    return place(std::move(array));
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
    // Only the position is kept; parseBackupJson turns it into a line and column.
    errorAt_ = position;
    return false;
  }

  Json& result() { return root_; }
  const std::string& stopped() const { return stopped_; }
  std::optional<size_t> errorAt() const { return errorAt_; }

 private:
  struct Frame {
    bool isObject;
    std::vector<std::pair<std::string, Json>> members;
    std::unordered_map<std::string, size_t> index;  // objects with many members
    std::string key;
    Json array;
  };

  bool count() {
    // Containers count as well as scalars, keys do not: {"a":[1,2]} makes 4 values. A value that a
    // repeated key later replaces still counts.
    if (++values_ <= limits_.maxValues) return true;
    stopped_ = "Invalid backup: the file holds more than " + std::to_string(limits_.maxValues) + " values.";
    return false;
  }

  bool open(bool isObject) {
    if (!count()) return false;
    // Checked before the push, so maxDepth containers may be open at once: with a limit of 2,
    // [[1]] passes and a third "[" stops the parse.
    if (static_cast<int>(frames_.size()) >= limits_.maxDepth) {
      stopped_ = "Invalid backup: the data is nested more than " + std::to_string(limits_.maxDepth) + " levels deep.";
      return false;
    }
    frames_.push_back(Frame{isObject});
    if (!isObject) frames_.back().array = Json::array();
    return true;
  }

  bool add(Json value) { return count() && place(std::move(value)); }

  bool place(Json value) {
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
    if (f.members.size() < kScanLimit) {
      for (auto& [k, v] : f.members) {
        if (k == f.key) {
          // The last value of a repeated key wins but keeps the first one's place:
          // {"a":1,"b":2,"a":3} becomes a = 3, then b = 2.
          v = std::move(value);
          return true;
        }
      }
      f.members.emplace_back(std::move(f.key), std::move(value));
      if (f.members.size() == kScanLimit) {
        // Runs once, when the 16th member arrives. Members are never removed, so from then on the
        // index covers all of them and the scan above is not used again.
        for (size_t i = 0; i < f.members.size(); ++i) f.index.emplace(f.members[i].first, i);
      }
      return true;
    }
    // The size before the append is the new member's position: the 17th gets 16. For a repeated
    // key nothing is inserted, and `it` points to the existing position.
    auto [it, inserted] = f.index.emplace(f.key, f.members.size());
    if (inserted) {
      f.members.emplace_back(std::move(f.key), std::move(value));
    } else {
      f.members[it->second].second = std::move(value);
    }
    return true;
  }

  // Held by reference: the limits must outlive the builder.
  const BackupLimits& limits_;
  std::vector<Frame> frames_;
  Json root_;
  size_t values_ = 0;
  std::string stopped_;
  std::optional<size_t> errorAt_;
};

std::string lineAndColumn(std::string_view text, size_t position) {
  position = std::min(position, text.size());
  const std::string_view before = text.substr(0, position);
  const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  const size_t lastBreak = before.rfind('\n');
  const size_t column = lastBreak == std::string_view::npos ? position : position - lastBreak - 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

bool onlyWhitespace(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

}  // namespace

Result<Json> parseBackupJson(std::string_view text, const BackupLimits& limits) {
  // Comes before the size check, so an oversized file of nothing but whitespace is reported as
  // empty. Text of zero length passes this test too.
  if (onlyWhitespace(text)) return Result<Json>::Error("Invalid backup: the file is empty.");
  if (text.size() > limits.maxBytes) {
    return Result<Json>::Error("Invalid backup: the file is larger than " +
                               std::to_string(limits.maxBytes >> 20) + " MB.");
  }
  BoundedBuilder builder(limits);
  bool ok = false;
  try {
    // The last argument makes the parse strict: anything but whitespace after the first value is
    // an error.
    ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
  } catch (const std::exception&) {
    ok = false;
  }
  if (ok) return std::move(builder.result());
  // A limit stops the parse without a parse_error event, so its message has to be looked at before
  // the position.
  if (!builder.stopped().empty()) return Result<Json>::Error(builder.stopped());
  const size_t at = builder.errorAt().value_or(text.size());
  if (at >= text.size()) return Result<Json>::Error("Invalid backup: the file ends too early (it may be truncated).");
  return Result<Json>::Error("Invalid backup: the file is not valid JSON (" + lineAndColumn(text, at) + ").");
}

}  // namespace velmora::store
