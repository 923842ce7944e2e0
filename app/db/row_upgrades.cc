/*
 * Brings stored rows up to the current shape. upgradeEachRow walks a table in key order and passes
 * each well-formed row to a change function; the three functions above it have the matching job of
 * editing one row and returning true only when it changed, which is what decides whether the row
 * is written back. Rows already in shape cost a read but no write.
 */
#include "app/db/row_upgrades.h"

#include "app/db/json_parse.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/time_civil.h"
#include "app/shell/time_zoned.h"

namespace velmora::store {

// A parentId that is present but null counts as filled, so a second run changes nothing.
bool fillFolderParent(Json& folder) {
  if (!folder.is_object() || folder.contains("parentId")) return false;
  folder["parentId"] = nullptr;
  return true;
}

// Moves a due date without a time of day to the end of its day in `zone`. A missing or non-boolean
// dueHasTime counts as having no time.
bool reanchorDateOnlyDue(Json& task, std::string_view zone) {
  if (!task.is_object()) return false;
  auto due = task.find("dueDate");
  if (due == task.end() || !due->is_number()) return false;
  auto hasTime = task.find("dueHasTime");
  if (hasTime != task.end() && hasTime->is_boolean() && hasTime->get<bool>()) return false;
  double value = due->get<double>();
  // NaN must be caught here, since both comparisons below are false for it.
  if (!std::isfinite(value)) return false;
  // Keep the range check in doubles: a huge stored number must not overflow.
  if (value > static_cast<double>(shell::kMaxInstant) || value < -static_cast<double>(shell::kMaxInstant)) {
    return false;
  }
  // Floor rather than truncation keeps instants before zero on the right side: -0.5 becomes -1,
  // not 0.
  int64_t instant = due->is_number_float() ? static_cast<int64_t>(std::floor(value)) : due->get<int64_t>();
  auto end = shell::endOfDayOf(instant, zone);
  if (!end) return false;
  // A stored float is rewritten even when it equals the end of day, which turns it into an
  // integer.
  if (due->is_number_integer() && due->get<int64_t>() == *end) return false;
  *due = *end;
  return true;
}

bool fillUpdatedAt(Json& row, int64_t nowMs) {
  if (!row.is_object() || row.contains("updatedAt")) return false;
  auto created = row.find("createdAt");
  if (created != row.end() && created->is_number()) {
    row["updatedAt"] = *created;
  } else {
    row["updatedAt"] = nowMs;
  }
  return true;
}

// Opens no transaction itself, so rows written before a failure stay unless the caller wraps the
// call. `change` must leave the key member alone, because paging relies on it.
Status upgradeEachRow(Database& db, Table table, const std::function<bool(Json&)>& change) {
  const TableSpec& spec = tableSpec(table);
  const std::string select = std::string("SELECT ") + spec.key + ", json FROM " + spec.name;
  const std::string limit = " ORDER BY " + std::string(spec.key) + " LIMIT 500";
  auto firstPage = db.prepare(select + limit);
  if (!firstPage.ok()) return firstPage.status();
  auto nextPage = db.prepare(select + " WHERE " + spec.key + " > ?" + limit);
  if (!nextPage.ok()) return nextPage.status();

  std::string after;
  for (bool first = true;; first = false) {
    Statement& st = first ? firstPage.value() : nextPage.value();
    st.reset();
    if (!first) st.bind(1, std::string_view(after));
    // The page is read in full and the statement reset before any row is written, so no read is
    // open on the table meanwhile. With 1200 rows the pages hold 500, 500 and 200, and a fourth,
    // empty one ends the loop.
    std::vector<std::pair<std::string, std::string>> page;
    for (;;) {
      auto row = st.step();
      if (!row.ok()) return row.status();
      if (!row.value()) break;
      page.emplace_back(std::string(st.columnText(0)), std::string(st.columnText(1)));
    }
    st.reset();
    if (page.empty()) break;
    for (auto& [key, text] : page) {
      Json row = parseJson(text).value_or(Json());
      // putRow gets only the JSON, so its key member must match the key column or the write could
      // land on another row.
      auto own = row.is_object() ? row.find(spec.key) : row.end();
      if (!row.is_object() || own == row.end() || !own->is_string() ||
          own->get_ref<const std::string&>() != key) {
        db.warn(std::string("[store] upgrade: ") + spec.name + " row " + key +
                " holds malformed JSON; left unchanged");
        continue;
      }
      if (!change(row)) continue;
      Status s = putRow(db, table, row);
      if (!s.ok()) return s;
    }
    after = page.back().first;
  }
  return Status::Ok();
}

}  // namespace velmora::store
