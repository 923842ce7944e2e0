/*
 * Streams database rows into a BackupSink as JSON assembled by hand: the punctuation between rows
 * is written as text, and each row goes through the JSON serializer at its own depth. writeBackup
 * runs the table and meta writers inside one transaction, then adds the two closing members. The
 * text and file entry points differ only in where the sink leads. A failure can leave partial text
 * in the sink, which must be discarded.
 */
#include "app/backup/backup_export.h"

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "app/backup/backup_images.h"
#include "app/backup/backup_output.h"
#include "app/db/json_parse.h"
#include "app/db/rows.h"

namespace velmora::store {

namespace {

using Serializer = nlohmann::detail::serializer<Json>;

constexpr std::string_view kLeftOutMeta[] = {"images-migrated", "mcp"};

// Writes JSON text as a whole-file dump with two-space indentation would
// write it at the given depth.
class BackupWriter {
 public:
  // The reference binds before the pointer is moved, because sink_ is declared before serializer_;
  // swapping the fields would dereference an empty pointer. The serializer then keeps the sink
  // alive. With the replace handler, invalid UTF-8 becomes a replacement character instead of an
  // exception.
  explicit BackupWriter(std::shared_ptr<BackupSink> sink)
      : sink_(*sink), serializer_(std::move(sink), ' ', Json::error_handler_t::replace) {}

  void value(const Json& v, unsigned indent) { serializer_.dump(v, true, false, 2, indent); }
  void key(std::string_view name) {
    value(Json(std::string(name)), 0);
    sink_.text(": ");
  }
  void text(std::string_view s) { sink_.text(s); }

 private:
  BackupSink& sink_;
  Serializer serializer_;
};

// Resolves references through the images table, each hash read once.
class ImageReader {
 public:
  explicit ImageReader(Database& db) : db_(db) {}
  std::optional<std::string> operator()(const std::string& hash) {
    // The entry starts as nullopt, so a hash without a usable row is remembered too and not looked
    // up again. Its reference then stays in the backup unchanged.
    auto [it, inserted] = cache_.try_emplace(hash);
    if (!inserted) return it->second;
    auto row = getRow(db_, Table::kImages, hash);
    if (row.ok() && row.value()) {
      auto data = row.value()->find("data");
      if (data != row.value()->end() && data->is_string()) it->second = data->get<std::string>();
    }
    return it->second;
  }

 private:
  Database& db_;
  std::unordered_map<std::string, std::optional<std::string>> cache_;
};

// Writes `"name": [ rows… ]` of one table, each row passed through `rewrite`.
template <typename Rewrite>
Status writeTable(Database& db, Table table, BackupWriter& writer, Rewrite rewrite) {
  writer.key(tableSpec(table).name);
  bool first = true;
  Status s = forEachRow(db, table, [&](std::string_view key, std::string_view text) {
    auto row = parseJson(text);
    if (!row) {
      db.warn(std::string("[store] export: ") + tableSpec(table).name + " row " + std::string(key) +
              " left out: malformed JSON");
      return Status::Ok();
    }
    rewrite(*row);
    // The flag turns false only when a row is really written, so a skipped row leaves no stray
    // comma, and a table with no written row ends as "[]".
    writer.text(first ? "[\n    " : ",\n    ");
    first = false;
    // Depth 4 puts the row's members at six spaces and its closing brace back at four.
    writer.value(*row, 4);
    return Status::Ok();
  });
  writer.text(first ? "[]" : "\n  ]");
  return s;
}

Status writeMeta(Database& db, BackupWriter& writer) {
  writer.key("meta");
  bool first = true;
  Status s = forEachRow(db, Table::kMeta, [&](std::string_view key, std::string_view text) {
    // Left-out keys are skipped before parsing, so even a malformed row of theirs gives no
    // warning.
    for (std::string_view left : kLeftOutMeta) {
      if (key == left) return Status::Ok();
    }
    auto row = parseJson(text);
    auto value = row && row->is_object() ? row->find("value") : Json::iterator{};
    // The first two tests must precede the comparison: without an object, value is a default
    // iterator that belongs to no container.
    if (!row || !row->is_object() || value == row->end()) {
      db.warn("[store] export: meta row " + std::string(key) + " left out: malformed JSON");
      return Status::Ok();
    }
    writer.text(first ? "{\n    " : ",\n    ");
    first = false;
    writer.key(key);
    // Only the value is written, under the row's key: {"key": "timezone", "value": "UTC"} becomes
    // the member "timezone": "UTC".
    writer.value(*value, 4);
    return Status::Ok();
  });
  writer.text(first ? "{}" : "\n  }");
  return s;
}

// The whole file into `sink`, rows read in one read transaction.
Status writeBackup(Database& db, int64_t exportedAt, std::shared_ptr<BackupSink> sink) {
  BackupWriter writer(std::move(sink));
  ImageReader images(db);
  const ImageLookup lookup = [&images](const std::string& hash) { return images(hash); };
  auto inlinePictures = [&](Json& project) {
    if (!project.is_object()) return;
    if (auto content = project.find("content"); content != project.end()) inlineDocumentImages(*content, lookup);
    if (auto canvas = project.find("canvas"); canvas != project.end()) inlineCanvasImages(*canvas, lookup);
  };
  auto asStored = [](Json&) {};

  Status s = db.exec("BEGIN");
  if (!s.ok()) return s;
  writer.text("{\n  ");
  s = writeTable(db, Table::kProjects, writer, inlinePictures);
  if (s.ok()) {
    writer.text(",\n  ");
    s = writeTable(db, Table::kFolders, writer, asStored);
  }
  if (s.ok()) {
    writer.text(",\n  ");
    s = writeTable(db, Table::kTasks, writer, asStored);
  }
  if (s.ok()) {
    writer.text(",\n  ");
    s = writeMeta(db, writer);
  }
  if (s.ok()) s = db.exec("COMMIT");
  if (!s.ok()) {
    // Reached after a failed COMMIT too. The rollback's own status is dropped so that the caller
    // gets the first error.
    db.exec("ROLLBACK");
    return s;
  }
  writer.text(",\n  \"exportedAt\": " + std::to_string(exportedAt));
  writer.text(",\n  \"schemaVersion\": " + std::to_string(kBackupSchemaVersion) + "\n}");
  return Status::Ok();
}

}  // namespace

Result<std::string> writeBackupText(Database& db, int64_t exportedAt) {
  auto sink = std::make_shared<BackupSink>();
  if (Status s = writeBackup(db, exportedAt, sink); !s.ok()) return s;
  return sink->take();
}

Status writeBackupFile(Database& db, int64_t exportedAt, const std::string& path) {
  return writeFileReplacing(path,
                            [&](const std::shared_ptr<BackupSink>& sink) { return writeBackup(db, exportedAt, sink); });
}

}  // namespace velmora::store
