/*
 * Stores pending sync entries as rows keyed by table and entity id, with the whole entry repeated
 * as JSON. Writing goes through toJson, reading through outboxEntryFromJson, which checks the
 * shape before an entry is built. The two readers treat bad rows differently: listing skips them
 * with a warning, a single lookup returns an error.
 */
#include "app/db/outbox.h"

#include <array>

#include "app/db/database.h"

namespace velmora::store {

std::string_view toString(OutboxOp op) { return op == OutboxOp::kDelete ? "delete" : "upsert"; }

// Exact, case-sensitive match; other text gives nothing, which makes outboxEntryFromJson reject
// the entry.
std::optional<OutboxOp> parseOutboxOp(std::string_view s) {
  if (s == "upsert") return OutboxOp::kUpsert;
  if (s == "delete") return OutboxOp::kDelete;
  return std::nullopt;
}

Json toJson(const OutboxEntry& entry) {
  Json j = Json::object();
  j["table"] = entry.table;
  j["entityId"] = entry.entityId;
  j["op"] = std::string(toString(entry.op));
  j["updatedAt"] = entry.updatedAt;
  return j;
}

Result<OutboxEntry> outboxEntryFromJson(const Json& j) {
  if (!j.is_object()) return Status::Error("an outbox entry must be an object");
  auto table = j.find("table");
  auto id = j.find("entityId");
  auto op = j.find("op");
  auto at = j.find("updatedAt");
  if (table == j.end() || !table->is_string() || id == j.end() || !id->is_string()) {
    return Status::Error("an outbox entry needs a text table and entityId");
  }
  std::optional<OutboxOp> parsedOp;
  if (op != j.end() && op->is_string()) parsedOp = parseOutboxOp(op->get_ref<const std::string&>());
  if (!parsedOp) return Status::Error("outbox entry " + id->get<std::string>() + " has no valid op");
  OutboxEntry e;
  e.table = table->get<std::string>();
  e.entityId = id->get<std::string>();
  e.op = *parsedOp;
  // A missing or non-numeric time reads as 0 and a fraction is cut off, 12.7 becoming 12. Integers
  // are read again below without the detour through double, which cannot hold every value above
  // 2^53.
  e.updatedAt = (at != j.end() && at->is_number()) ? static_cast<int64_t>(at->get<double>()) : 0;
  if (at != j.end() && at->is_number_integer()) e.updatedAt = at->get<int64_t>();
  return e;
}

// Fixed keys must match in full, the order lists by prefix: "taskOrder:p1" is synced,
// "activeProjectId" is not.
bool isSyncedMetaKey(std::string_view key) {
  static constexpr std::array<std::string_view, 10> kSynced = {
      "theme",         "language",   "allTasksViewSettings", "showTaskContext",        "colors",
      "notifications", "canvasSnap", "onboardingBasicDone",  "onboardingAdvancedDone", "projectOrder"};
  for (auto k : kSynced) {
    if (key == k) return true;
  }
  return key.starts_with("taskOrder:") || key.starts_with("folderOrder:");
}

Status putOutboxEntry(Database& db, const OutboxEntry& entry) {
  // "table" is quoted because it is an SQL keyword. OR REPLACE lets a new entry take the place of
  // a row it conflicts with instead of failing.
  auto stmt = db.cached(R"(INSERT OR REPLACE INTO outbox ("table", entityId, json) VALUES (?, ?, ?))");
  if (!stmt.ok()) return stmt.status();
  // The replace handler swaps invalid UTF-8 for the replacement character, where the default one
  // would throw.
  stmt.value()->bind(1, entry.table).bind(2, entry.entityId).bind(3, toJson(entry).dump(-1, ' ', false, Json::error_handler_t::replace));
  return stmt.value()->run();
}

Result<std::vector<OutboxEntry>> listOutbox(Database& db) {
  // Entries come back sorted by table and id, not by `updatedAt`.
  auto stmt = db.prepare(R"(SELECT "table", entityId, json FROM outbox ORDER BY "table", entityId)");
  if (!stmt.ok()) return stmt.status();
  std::vector<OutboxEntry> entries;
  for (;;) {
    auto row = stmt.value().step();
    if (!row.ok()) return row.status();
    if (!row.value()) break;
    // With exceptions turned off, malformed text gives a discarded value, handled below like an
    // entry of the wrong shape.
    Json j = Json::parse(stmt.value().columnText(2), nullptr, false);
    auto entry = j.is_discarded() ? Result<OutboxEntry>::Error("malformed JSON") : outboxEntryFromJson(j);
    if (!entry.ok()) {
      db.warn("[store] outbox entry (" + std::string(stmt.value().columnText(0)) + ", " +
              std::string(stmt.value().columnText(1)) + ") skipped: " + entry.message());
      // Only this result leaves the entry out; its row stays in the table.
      continue;
    }
    entries.push_back(std::move(entry.value()));
  }
  return entries;
}

Result<std::optional<OutboxEntry>> getOutboxEntry(Database& db, std::string_view table, std::string_view entityId) {
  auto stmt = db.cached(R"(SELECT json FROM outbox WHERE "table" = ? AND entityId = ?)");
  if (!stmt.ok()) return stmt.status();
  Statement& st = *stmt.value();
  st.bind(1, table).bind(2, entityId);
  auto row = st.step();
  if (!row.ok()) return row.status();
  // No such row is a success with an empty optional, so callers can tell it from a failed read.
  if (!row.value()) return std::optional<OutboxEntry>();
  Json j = Json::parse(st.columnText(0), nullptr, false);
  // Resetting comes after the parse, since the column text is not valid once the statement is
  // reset.
  st.reset();
  auto entry = j.is_discarded() ? Result<OutboxEntry>::Error("malformed JSON") : outboxEntryFromJson(j);
  if (!entry.ok()) return Status::Error("outbox entry " + std::string(entityId) + ": " + entry.message());
  return std::optional<OutboxEntry>(std::move(entry.value()));
}

Status deleteOutboxEntry(Database& db, std::string_view table, std::string_view entityId) {
  auto stmt = db.cached(R"(DELETE FROM outbox WHERE "table" = ? AND entityId = ?)");
  if (!stmt.ok()) return stmt.status();
  stmt.value()->bind(1, table).bind(2, entityId);
  return stmt.value()->run();
}

Status clearOutbox(Database& db) { return db.exec("DELETE FROM outbox"); }

}  // namespace velmora::store
