/*
 * Turns a streamed backup into database rows and swaps them in for the stored ones. walkBackup
 * feeds RowAssembler, which checks and converts each element on arrival and keeps a refusal as
 * text; finish then reports it or settles what needed the whole file. Reading takes no database,
 * so a refused file is known before replaceWithBackupRows changes anything.
 */
#include "app/backup/backup_import.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/backup/backup_export.h"
#include "app/backup/backup_images.h"
#include "app/db/outbox.h"
#include "app/db/row_upgrades.h"
#include "app/db/rows.h"
#include "app/shell/time_zone.h"

namespace velmora::store {

namespace {

// A number as the page's String(number) writes it: whole values without a
// fraction, others in the shortest form that reads back the same.
std::string numberText(const Json& v) {
  if (!v.is_number_float()) return v.dump();
  const double d = v.get<double>();
  // Below 1e21 a whole value has at most 21 digits, so it fits the buffer with its sign. 2.0
  // becomes "2", and negative zero, printed as "-0", becomes "0".
  if (std::trunc(d) == d && std::fabs(d) < 1e21) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", d);
    return std::string(buf) == "-0" ? "0" : buf;
  }
  std::string text = v.dump();  // shortest round-trip form, e.g. 1.5 or 1e-07
  const size_t e = text.find('e');
  if (e != std::string::npos) {
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    char sign = '+';
    if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) {
      sign = exponent[0];
      exponent.erase(0, 1);
    }
    // Drops leading zeros but keeps the last digit: "07" becomes "7", so 1e-07 ends as "1e-7". For
    // zeros only, the search gives npos and min falls back to size - 1.
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    if (mantissa.size() > 2 && mantissa.substr(mantissa.size() - 2) == ".0") mantissa.resize(mantissa.size() - 2);
    text = mantissa + "e" + sign + exponent;
  }
  return text;
}

// Takes the walk's findings as they come: each element is checked and
// converted at once; what depends on later members (the version gate, the
// zone of the due dates) is settled at the end.
class RowAssembler final : public BackupVisitor {
 public:
  explicit RowAssembler(int64_t now) : now_(now), images_(now) {}

  // Starts the list over, so if the same list begins twice only the later one counts. Pictures
  // come from projects alone, so their rows are dropped together with those projects.
  void listStarted(BackupList list) override {
    rowsOf(list) = {};
    refused_[static_cast<size_t>(list)].clear();
    if (list == BackupList::kProjects) images_ = ImageRowCollector(now_);
  }

  void element(BackupList list, size_t index, Json value) override {
    std::string& refused = refused_[static_cast<size_t>(list)];
    // After one refusal the rest of the list is ignored. The refusal waits for finish because the
    // version gate goes first: a file with a newer schema gets the update message, not a complaint
    // about an element.
    if (!refused.empty()) return;
    const char* problem = nullptr;
    if (!value.is_object()) {
      problem = " is not an object.";
    } else if (auto id = value.find("id"); id == value.end() || !id->is_string()) {
      problem = " has no text id.";
    }
    if (problem) {
      refused = "Invalid backup: " + std::string(backupListName(list)) + "[" + std::to_string(index) + "]" + problem;
      rowsOf(list) = {};
      return;
    }
    if (list == BackupList::kProjects) {
      if (auto content = value.find("content"); content != value.end() && content->is_object()) {
        extractDocumentImages(*content, images_);
      }
      if (auto canvas = value.find("canvas"); canvas != value.end()) extractCanvasImages(*canvas, images_);
    }
    rowsOf(list).push_back(std::move(value));
  }

  void member(BackupMember member, Json value) override {
    (member == BackupMember::kMeta ? meta_ : version_) = std::move(value);
  }

  // Call once: it moves the rows and meta values out. The meta loop must run before the tasks are
  // re-anchored, since it finds their zone.
  Result<DatabaseRows> finish() {
    if (Status gate = checkBackupVersion(version_); !gate.ok()) return gate;
    for (const std::string& refused : refused_) {
      if (!refused.empty()) return Status::Error(refused);
    }
    std::string zoneSetting;
    if (meta_.is_object()) {
      for (auto it = meta_.begin(); it != meta_.end(); ++it) {
        if (it.key() == "mcp") continue;
        // The zone is copied here because the next line moves the value away.
        if (it.key() == "timezone" && it.value().is_string()) zoneSetting = it.value().get<std::string>();
        rows_.meta.push_back(Json{{"key", it.key()}, {"value", std::move(it.value())}});
      }
    }
    const std::string zone = shell::resolveTimeZone(zoneSetting);
    for (Json& task : rows_.tasks) reanchorDateOnlyDue(task, zone);
    rows_.images = std::move(images_.rows());
    return std::move(rows_);
  }

 private:
  // Whatever is not projects or tasks lands in folders, and refused_ has three slots indexed by
  // the same enum, so another BackupList value needs a change in both.
  std::vector<Json>& rowsOf(BackupList list) {
    switch (list) {
      case BackupList::kProjects:
        return rows_.projects;
      case BackupList::kTasks:
        return rows_.tasks;
      case BackupList::kFolders:
        break;
    }
    return rows_.folders;
  }

  int64_t now_;
  DatabaseRows rows_;
  ImageRowCollector images_;
  std::string refused_[3];  // the first refused element of each list, in the order they are reported
  Json meta_, version_;
};

}  // namespace

Status checkBackupVersion(const Json& schemaVersion) {
  if (!schemaVersion.is_number()) return Status::Ok();
  const double v = schemaVersion.get<double>();
  // 1.5 fails because trunc gives 1, and 0 because it is below 1. 2 passes this test and is caught
  // by the next as newer, while 1.0 is accepted as 1.
  if (std::trunc(v) != v || v < 1) {
    return Status::Error("Invalid backup: schemaVersion " + numberText(schemaVersion) + " is not a valid version.");
  }
  if (v > kBackupSchemaVersion) {
    return Status::Error("This backup was made by a newer version of Velmora (schema " + numberText(schemaVersion) +
                         ", supported " + std::to_string(kBackupSchemaVersion) + "). Update the app to import it.");
  }
  return Status::Ok();
}

Result<DatabaseRows> readBackupRows(BackupInput& input, int64_t now, const BackupLimits& limits) {
  RowAssembler rows(now);
  // A walk error returns here, so it outranks the version gate and any refused element.
  if (Status s = walkBackup(input, limits, rows); !s.ok()) return s;
  return rows.finish();
}

Result<DatabaseRows> readBackupRows(std::string_view text, int64_t now, const BackupLimits& limits) {
  BackupInput input = BackupInput::fromText(text);
  return readBackupRows(input, now, limits);
}

Result<DatabaseRows> readBackupFileRows(const std::string& path, int64_t now, const BackupLimits& limits) {
  auto input = BackupInput::openFile(path);
  if (!input.ok()) return input.status();
  return readBackupRows(input.value(), now, limits);
}

Status replaceWithBackupRows(Database& db, const DatabaseRows& rows, bool clearOutboxToo) {
  return inTransaction(db, [&]() -> Status {
    // One list drives both loops, so a table added here is both cleared and filled. It holds
    // pointers, which avoids copying the rows.
    const std::pair<Table, const std::vector<Json>*> tables[] = {{Table::kProjects, &rows.projects},
                                                                 {Table::kTasks, &rows.tasks},
                                                                 {Table::kFolders, &rows.folders},
                                                                 {Table::kMeta, &rows.meta},
                                                                 {Table::kImages, &rows.images}};
    for (const auto& [table, list] : tables) {
      if (Status s = clearTable(db, table); !s.ok()) return s;
    }
    for (const auto& [table, list] : tables) {
      for (const Json& row : *list) {
        if (Status s = putRow(db, table, row); !s.ok()) return s;
      }
    }
    // Done inside the same transaction, so the new rows and the emptied outbox take effect
    // together.
    return clearOutboxToo ? clearOutbox(db) : Status::Ok();
  });
}

}  // namespace velmora::store
