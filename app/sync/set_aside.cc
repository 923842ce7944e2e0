/*
 * Keeps a list of refused rows in one meta row and moves entries from the outbox into it. Each
 * change reads the whole list, edits it in memory and writes it back, so a caller must not
 * interleave two changes. Moving an entry happens in one transaction that covers both the outbox
 * and the list. Dropping entries writes only if something was removed.
 */
#include "app/sync/set_aside.h"

#include <unordered_set>

#include "app/db/rows.h"
#include "app/sync/local_sync_rows.h"

namespace velmora::sync {

namespace {

std::string text(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// What the user knows the row by.
Result<std::string> nameOf(store::Database& db, const store::OutboxEntry& entry) {
  if (entry.table == store::kOutboxSettings) return entry.entityId;
  auto local = localTableOf(entry.table);
  if (!local || *local == store::Table::kImages) return std::string();
  auto row = store::getRow(db, *local, entry.entityId);
  // A missing name must not keep the row from being set aside, so a failed read gives an empty
  // name and not an error.
  if (!row.ok() || !row.value()) return std::string();  // gone, or a row that does not parse
  return text(*row.value(), *local == store::Table::kTasks ? "text" : "name");
}

Status write(store::Database& db, const std::vector<SetAsideItem>& items) {
  // An empty list is stored as no row at all, which readSetAside reads back as an empty list.
  if (items.empty()) return store::deleteRow(db, store::Table::kMeta, kSetAsideKey);
  Json list = Json::array();
  for (const auto& item : items) list.push_back(item.toJson());
  return store::putMeta(db, kSetAsideKey, list);
}

}  // namespace

Json SetAsideItem::toJson() const {
  // These keys must match the ones readSetAside looks up.
  return Json{{"table", table}, {"entityId", entityId}, {"updatedAt", updatedAt}, {"name", name},
              {"message", message}};
}

Result<std::vector<SetAsideItem>> readSetAside(store::Database& db) {
  auto stored = store::getMetaValue(db, kSetAsideKey);
  if (!stored.ok()) return stored.status();
  std::vector<SetAsideItem> items;
  // A missing row or a value that is not a list counts as nothing set aside.
  if (!stored.value() || !stored.value()->is_array()) return items;
  for (const Json& j : *stored.value()) {
    if (!j.is_object()) continue;
    SetAsideItem item{text(j, "table"), text(j, "entityId"), j.value("updatedAt", int64_t{0}), text(j, "name"),
                      text(j, "message")};
    // Without a table and an entity id an item could not be matched to a record again, so it is
    // skipped.
    if (!item.table.empty() && !item.entityId.empty()) items.push_back(std::move(item));
  }
  return items;
}

Result<bool> setAside(store::Database& db, const store::OutboxEntry& entry, const std::string& message) {
  bool done = false;
  Status s = store::inTransaction(db, [&]() -> Status {
    auto current = store::getOutboxEntry(db, entry.table, entry.entityId);
    if (!current.ok()) return current.status();
    // The entry was removed or recorded anew since it was sent. Nothing is written and the caller
    // gets false.
    if (!current.value() || !(*current.value() == entry)) return Status::Ok();
    auto name = nameOf(db, entry);
    if (!name.ok()) return name.status();
    auto items = readSetAside(db);
    if (!items.ok()) return items.status();
    // Erasing before appending keeps one item per entity and puts the latest refusal last, the
    // order the status display relies on.
    std::erase_if(items.value(), [&](const SetAsideItem& i) {
      return i.table == entry.table && i.entityId == entry.entityId;
    });
    items.value().push_back({entry.table, entry.entityId, entry.updatedAt, name.value(), message});
    Status w = store::deleteOutboxEntry(db, entry.table, entry.entityId);
    if (w.ok()) w = write(db, items.value());
    // Set only after both writes succeed; if either fails, its status is returned instead.
    done = w.ok();
    return w;
  });
  if (!s.ok()) return s;
  return done;
}

Status dropSetAside(store::Database& db, std::string_view table, const std::vector<std::string>& entityIds) {
  if (entityIds.empty()) return Status::Ok();
  auto items = readSetAside(db);
  if (!items.ok()) return items.status();
  if (items.value().empty()) return Status::Ok();
  const std::unordered_set<std::string> ids(entityIds.begin(), entityIds.end());
  // An unchanged size means nothing matched, which saves a write.
  const size_t before = items.value().size();
  std::erase_if(items.value(), [&](const SetAsideItem& i) { return i.table == table && ids.count(i.entityId); });
  if (items.value().size() == before) return Status::Ok();
  return write(db, items.value());
}

}  // namespace velmora::sync
