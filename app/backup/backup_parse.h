// Reading a backup file without holding it whole and without trusting its
// size or shape. The walk goes through the file's one object and builds one
// element of `projects`, `tasks` or `folders` at a time, and the `meta` and
// `schemaVersion` members whole; every other member is only checked as JSON.
// Nesting, the number of values and the text's length are bounded as the
// text is read, so a hostile file costs a clear error instead of the stack
// or all of memory.
#pragma once

#include <cstddef>

#include "app/backup/backup_input.h"
#include "app/core/json.h"
#include "app/core/status.h"

namespace velmora::store {

struct BackupLimits {
  // Documents nest about four JSON levels per list level; 512 leaves room
  // for any document the editor makes and keeps recursive walks shallow.
  int maxDepth = 512;
  // Three times the values of the 10,000-project benchmark set (4.7 million
  // in 216 MB). The smallest values cost 16 to 70 bytes once parsed, so a
  // hostile file of empty objects stays near 1 GB.
  size_t maxValues = 15'000'000;
  size_t maxBytes = size_t{1} << 30;
};

enum class BackupList { kProjects, kTasks, kFolders };
enum class BackupMember { kMeta, kSchemaVersion };

// What the walk hands out, in file order. A repeated key keeps its last
// value: the list starts again (listStarted), the member comes again.
class BackupVisitor {
 public:
  virtual ~BackupVisitor() = default;
  // The member `list` begins; also when it is not a list, which then holds
  // nothing.
  virtual void listStarted(BackupList list) = 0;
  // The element at `index` of the list, whole, repeated keys in it keeping
  // their first position and their last value.
  virtual void element(BackupList list, size_t index, Json value) = 0;
  virtual void member(BackupMember member, Json value) = 0;
};

// Walks `input` to its end. Fails with a message that starts with
// "Invalid backup: " and says what is wrong with the text (empty, not JSON
// with its line and column, too deep, too many values, too large, not one
// object), or with the input's read error. The visitor has then seen part
// of the file at most, and its findings are to be dropped.
Status walkBackup(BackupInput& input, const BackupLimits& limits, BackupVisitor& visitor);

const char* backupListName(BackupList list);

}  // namespace velmora::store
