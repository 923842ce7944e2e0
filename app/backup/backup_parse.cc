/*
 * Walks a backup's JSON as a stream of parser events and hands the visitor one finished piece at a
 * time. Walker tracks the depth and the current root member; when a wanted value begins,
 * startValue() creates a builder, later events go to that builder, and finish() passes the result
 * on once the depth is back where the value began. Values that are not wanted pass through with no
 * builder, yet still count against the limits. walkBackup() runs the parser and turns the way it
 * stopped into one message.
 */
#include "app/backup/backup_parse.h"

#include <new>
#include <optional>
#include <string>
#include <utility>

#include "app/db/ordered_json_builder.h"

namespace velmora::store {

namespace {

// The SAX handler. Depth and value counts cover the whole text, the parts
// that are only checked included; one OrderedJsonBuilder at a time builds
// the element or member being read.
class Walker {
 public:
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  Walker(const BackupLimits& limits, BackupVisitor& visitor) : limits_(limits), visitor_(visitor) {}

  bool null() {
    return scalar([](OrderedJsonBuilder& b) { return b.null(); });
  }
  bool boolean(bool v) {
    return scalar([v](OrderedJsonBuilder& b) { return b.boolean(v); });
  }
  bool number_integer(Json::number_integer_t v) {
    return scalar([v](OrderedJsonBuilder& b) { return b.number_integer(v); });
  }
  bool number_unsigned(Json::number_unsigned_t v) {
    return scalar([v](OrderedJsonBuilder& b) { return b.number_unsigned(v); });
  }
  bool number_float(Json::number_float_t v, const string_t& text) {
    return scalar([v, &text](OrderedJsonBuilder& b) { return b.number_float(v, text); });
  }
  bool string(string_t& v) {
    return scalar([&v](OrderedJsonBuilder& b) { return b.string(v); });
  }
  bool binary(binary_t& v) {
    return scalar([&v](OrderedJsonBuilder& b) { return b.binary(v); });
  }
  bool start_object(std::size_t n) { return open(true, n); }
  bool start_array(std::size_t n) { return open(false, n); }
  bool end_object() { return close(true); }
  bool end_array() { return close(false); }
  // Inside a built value the key belongs to the builder. Otherwise only keys of the root object
  // matter; deeper ones lie in parts that are just checked.
  bool key(string_t& k) {
    if (builder_) return builder_->key(k);
    if (depth_ == 1 && rootIsObject_) member_ = memberOf(k);
    return true;
  }
  // Called for errors in the text, not when a handler returns false, so errorAt_ stays empty after
  // a limit stop.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
    errorAt_ = position;
    return false;
  }

  JsonBuildStop stopped() const { return stopped_; }
  std::optional<size_t> errorAt() const { return errorAt_; }
  bool rootIsObject() const { return rootIsObject_; }

 private:
  enum class Member { kOther, kProjects, kTasks, kFolders, kMeta, kSchemaVersion };
  enum class Target { kElement, kMember };

  static Member memberOf(const std::string& key) {
    if (key == "projects") return Member::kProjects;
    if (key == "tasks") return Member::kTasks;
    if (key == "folders") return Member::kFolders;
    if (key == "meta") return Member::kMeta;
    if (key == "schemaVersion") return Member::kSchemaVersion;
    return Member::kOther;
  }
  static std::optional<BackupList> listOf(Member m) {
    switch (m) {
      case Member::kProjects:
        return BackupList::kProjects;
      case Member::kTasks:
        return BackupList::kTasks;
      case Member::kFolders:
        return BackupList::kFolders;
      default:
        return std::nullopt;
    }
  }

  bool count() {
    // Exactly maxValues values pass; the next one stops the walk. Containers count as well as
    // scalars, keys do not.
    if (++values_ <= limits_.maxValues) return true;
    stopped_ = JsonBuildStop::kTooManyValues;
    return false;
  }

  template <typename Forward>
  bool scalar(Forward forward) {
    if (!count()) return false;
    if (!builder_) startValue(false, false);
    if (builder_) {
      forward(*builder_);
      // True only when the scalar is itself the whole built value, such as "schemaVersion": 3,
      // where both depths are 1. Within an element like {"a": 1} the base is 2 and the depth 3, so
      // end_object() finishes it instead.
      if (depth_ == base_) finish();
    }
    return true;
  }

  bool open(bool isObject, std::size_t n) {
    if (!count()) return false;
    // Checked before the depth grows: with a limit of 512 the 512th nested container opens and the
    // 513th is refused.
    if (depth_ >= limits_.maxDepth) {
      stopped_ = JsonBuildStop::kTooDeep;
      return false;
    }
    // Must run before ++depth_, since build() stores the depth outside the value as base_, the
    // depth that close() returns to.
    if (!builder_) startValue(true, isObject);
    ++depth_;
    if (builder_) return isObject ? builder_->start_object(n) : builder_->start_array(n);
    return true;
  }

  bool close(bool isObject) {
    --depth_;
    if (builder_) {
      if (!(isObject ? builder_->end_object() : builder_->end_array())) return false;
      if (depth_ == base_) finish();
      return true;
    }
    // Back at depth 1 without a builder, the list's own array has ended. If list_ stayed set, the
    // contents of a later member that is only checked would be taken for elements.
    if (depth_ == 1 && list_) list_.reset();
    return true;
  }

  // A value begins outside any built one: decides what becomes of it.
  void startValue(bool container, bool isObject) {
    // The root is never built. If it is a scalar or an array, rootIsObject_ stays false and the
    // rest is only checked as JSON.
    if (depth_ == 0) {
      rootIsObject_ = container && isObject;
      return;
    }
    // Depth 2 means directly inside the list's array: 1 for the root object and 1 for the array.
    if (depth_ == 2 && list_) {
      build(Target::kElement);
      return;
    }
    if (depth_ != 1 || !rootIsObject_) return;
    if (auto list = listOf(member_)) {
      // Reported before the type is looked at, so a repeated key whose value is null still
      // restarts the list. Only an array sets list_ and lets elements follow.
      visitor_.listStarted(*list);
      if (container && !isObject) {
        list_ = *list;
        index_ = 0;
      }
    } else if (member_ == Member::kMeta || member_ == Member::kSchemaVersion) {
      build(Target::kMember);
    }
  }

  void build(Target target) {
    builder_.emplace();
    base_ = depth_;
    target_ = target;
  }

  void finish() {
    // The result is moved out before the reset destroys its builder. With builder_ empty, the next
    // value goes through startValue() again.
    Json value = std::move(builder_->result());
    builder_.reset();
    if (target_ == Target::kElement) {
      // Scalars and nulls in the list are built and counted too, so the index is the position in
      // the array.
      visitor_.element(*list_, index_++, std::move(value));
    } else {
      visitor_.member(member_ == Member::kMeta ? BackupMember::kMeta : BackupMember::kSchemaVersion, std::move(value));
    }
  }

  const BackupLimits& limits_;
  BackupVisitor& visitor_;
  int depth_ = 0;  // containers open
  size_t values_ = 0;
  JsonBuildStop stopped_ = JsonBuildStop::kNone;
  std::optional<size_t> errorAt_;
  bool rootIsObject_ = false;
  Member member_ = Member::kOther;  // the root member being read
  std::optional<BackupList> list_;  // the list whose elements are being read
  size_t index_ = 0;
  std::optional<OrderedJsonBuilder> builder_;
  int base_ = 0;  // depth_ where the built value began
  Target target_ = Target::kElement;
};

}  // namespace

const char* backupListName(BackupList list) {
  switch (list) {
    case BackupList::kProjects:
      return "projects";
    case BackupList::kTasks:
      return "tasks";
    case BackupList::kFolders:
      return "folders";
  }
  return "";
}

Status walkBackup(BackupInput& input, const BackupLimits& limits, BackupVisitor& visitor) {
  if (input.size() > limits.maxBytes) {
    // Whitespace in memory is called empty even when it is over the size limit. A file is not read
    // for this and gets the size message.
    if (input.blankText()) return Status::Error("Invalid backup: the file is empty.");
    return Status::Error("Invalid backup: the file is larger than " + std::to_string(limits.maxBytes >> 20) + " MB.");
  }
  Walker walker(limits, visitor);
  bool ok = false;
  try {
    // The flags let the parser throw and refuse comments; the true given to sax_parse() demands
    // that nothing but whitespace follows the root value.
    nlohmann::detail::parser<Json, BackupInput::Adapter> parser(input.adapter(), nullptr, true, false);
    ok = parser.sax_parse(&walker, true);
  } catch (const std::bad_alloc&) {
    // Lack of memory says nothing about the text, so it goes to the caller instead of becoming a
    // JSON error.
    throw;
  } catch (const std::exception&) {
    ok = false;
  }
  // Comes before the parse result because a failed read looks to the lexer like the end of the
  // text and would be reported as truncation.
  if (!input.readError().empty()) return Status::Error(input.readError());
  if (ok) {
    if (!walker.rootIsObject()) return Status::Error("Invalid backup: the file does not hold one object.");
    return Status::Ok();
  }
  if (walker.stopped() == JsonBuildStop::kTooManyValues) {
    return Status::Error("Invalid backup: the file holds more than " + std::to_string(limits.maxValues) + " values.");
  }
  if (walker.stopped() == JsonBuildStop::kTooDeep) {
    return Status::Error("Invalid backup: the data is nested more than " + std::to_string(limits.maxDepth) +
                         " levels deep.");
  }
  if (!input.sawContent()) return Status::Error("Invalid backup: the file is empty.");
  // A text that is cut off is noticed only when the parser asks for more than there is, so its
  // position is not below the size.
  const size_t at = walker.errorAt().value_or(input.size());
  if (at >= input.size()) return Status::Error("Invalid backup: the file ends too early (it may be truncated).");
  return Status::Error("Invalid backup: the file is not valid JSON (" + input.lineAndColumn(at) + ").");
}

}  // namespace velmora::store
