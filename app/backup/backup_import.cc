#include "app/backup/backup_import.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/time_zone.h"
#include "app/backup/backup_export.h"
#include "app/backup/backup_images.h"
#include "app/db/outbox.h"
#include "app/db/row_upgrades.h"
#include "app/db/rows.h"

namespace velmora::store {

namespace {

// A number as the page's String(number) writes it: whole values without a
// fraction, others in the shortest form that reads back the same.
std::string numberText(const Json& v) {
  if (!v.is_number_float()) return v.dump();
  const double d = v.get<double>();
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
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    if (mantissa.size() > 2 && mantissa.substr(mantissa.size() - 2) == ".0") mantissa.resize(mantissa.size() - 2);
    text = mantissa + "e" + sign + exponent;
  }
  return text;
}

// Moves the list member `name` out of the file, or gives an empty list.
std::vector<Json> takeList(Json& file, const char* name) {
  std::vector<Json> rows;
  auto it = file.find(name);
  if (it == file.end() || !it->is_array()) return rows;
  auto& list = it->get_ref<Json::array_t&>();
  rows.reserve(list.size());
  for (Json& row : list) rows.push_back(std::move(row));
  list.clear();
  return rows;
}

Status checkRows(const std::vector<Json>& rows, const char* name) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string where = std::string(name) + "[" + std::to_string(i) + "]";
    if (!rows[i].is_object()) return Status::Error("Invalid backup: " + where + " is not an object.");
    auto id = rows[i].find("id");
    if (id == rows[i].end() || !id->is_string()) return Status::Error("Invalid backup: " + where + " has no text id.");
  }
  return Status::Ok();
}

}  // namespace

Status checkBackupVersion(const Json& schemaVersion) {
  if (!schemaVersion.is_number()) return Status::Ok();
  const double v = schemaVersion.get<double>();
  if (std::trunc(v) != v || v < 1) {
    return Status::Error("Invalid backup: schemaVersion " + numberText(schemaVersion) + " is not a valid version.");
  }
  if (v > kBackupSchemaVersion) {
    return Status::Error("This backup was made by a newer version of Velmora (schema " + numberText(schemaVersion) +
                         ", supported " + std::to_string(kBackupSchemaVersion) + "). Update the app to import it.");
  }
  return Status::Ok();
}

Result<DatabaseRows> readBackupRows(std::string_view text, int64_t now, const BackupLimits& limits) {
  auto parsed = parseBackupJson(text, limits);
  if (!parsed.ok()) return parsed.status();
  Json& file = parsed.value();
  if (!file.is_object()) return Result<DatabaseRows>::Error("Invalid backup: the file does not hold one object.");
  auto version = file.find("schemaVersion");
  if (Status gate = checkBackupVersion(version == file.end() ? Json() : *version); !gate.ok()) return gate;

  DatabaseRows rows;
  rows.projects = takeList(file, "projects");
  rows.tasks = takeList(file, "tasks");
  rows.folders = takeList(file, "folders");
  for (const auto& [list, name] : {std::pair{&rows.projects, "projects"}, {&rows.tasks, "tasks"},
                                   {&rows.folders, "folders"}}) {
    if (Status s = checkRows(*list, name); !s.ok()) return s;
  }

  std::string zoneSetting;
  auto meta = file.find("meta");
  if (meta != file.end() && meta->is_object()) {
    for (auto it = meta->begin(); it != meta->end(); ++it) {
      if (it.key() == "mcp") continue;
      if (it.key() == "timezone" && it.value().is_string()) zoneSetting = it.value().get<std::string>();
      rows.meta.push_back(Json{{"key", it.key()}, {"value", std::move(it.value())}});
    }
  }
  const std::string zone = shell::resolveTimeZone(zoneSetting);
  for (Json& task : rows.tasks) reanchorDateOnlyDue(task, zone);

  ImageRowCollector images(now);
  for (Json& project : rows.projects) {
    if (auto content = project.find("content"); content != project.end() && content->is_object()) {
      extractDocumentImages(*content, images);
    }
    if (auto canvas = project.find("canvas"); canvas != project.end()) extractCanvasImages(*canvas, images);
  }
  rows.images = std::move(images.rows());
  return rows;
}

Status replaceWithBackupRows(Database& db, const DatabaseRows& rows, bool clearOutboxToo) {
  return inTransaction(db, [&]() -> Status {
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
    return clearOutboxToo ? clearOutbox(db) : Status::Ok();
  });
}

}  // namespace velmora::store
