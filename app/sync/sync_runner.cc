/*
 * Moves rows between the local database and the backend in blocking steps. A push reads the
 * outbox, sends upserts and then deletions, and removes entries once the backend has acknowledged
 * them. A pull pages through the synced tables from their stored cursors, merges each page on the
 * writer thread and finally hands the written keys to the store. Database work goes through submit
 * and onWriter, whose waits need the writer thread and the core loop free, so none of this may run
 * on either. The run's stillCurrent is checked between steps, so a sign-out ends it early with an
 * error.
 */
#include "app/sync/sync_runner.h"

#include <atomic>
#include <chrono>
#include <set>

#include "app/sync/data_url.h"
#include "app/sync/local_sync_rows.h"
#include "app/sync/push_plan.h"
#include "app/sync/row_mapping.h"
#include "app/sync/set_aside.h"
#include "app/sync/sync_tables.h"

namespace velmora::sync {

namespace {

// An error and not Ok, so the callers' ok() checks end the run too: bootstrap, for example, then
// does not reach markBootstrapped.
Status switchedOff() { return Status::Error("sync was switched off"); }

}  // namespace

// Queues fn on the writer thread and returns a future for its result. The promise is shared
// because two callbacks may settle it and both can outlive this call.
template <typename T>
std::future<Result<T>> SyncRunner::submit(std::function<Result<T>(store::Database&)> fn) {
  auto promise = std::make_shared<std::promise<Result<T>>>();
  auto settled = std::make_shared<std::atomic<bool>>(false);
  auto future = promise->get_future();
  // The answer is given on the writer thread; the completion (through the
  // core loop) only covers a database that could not be opened or a job
  // that threw.
  db_.run(
      [fn = std::move(fn), promise, settled](store::Database& db) -> Status {
        Result<T> r = fn(db);
        // Whoever flips the flag first gives the answer; a second set_value would throw. Normally
        // this line wins and the completion finds the flag set. If fn throws, the flag is still
        // false and the completion answers instead.
        if (!settled->exchange(true)) promise->set_value(std::move(r));
        return Status::Ok();
      },
      [promise, settled](const Status& s) {
        if (!settled->exchange(true)) {
          // An Ok status carries no value of type T, so it is replaced by an error when the job
          // gave no answer.
          promise->set_value(Result<T>(s.ok() ? Status::Error("the database job was abandoned") : s));
        }
      });
  return future;
}

// Wraps the Status in a Result<bool> to reuse submit; the value true carries no meaning.
Status SyncRunner::onWriter(std::function<Status(store::Database&)> fn) {
  auto r = onWriter<bool>([fn = std::move(fn)](store::Database& db) -> Result<bool> {
    Status s = fn(db);
    if (!s.ok()) return s;
    return true;
  });
  return r.status();
}

// Builds the remote row for one picture. A base64 data URL is uploaded as an object under
// userId/hash and its row carries null data, which is what fetchPictures looks for; other data
// stays in the row itself. With refused set, the caller sets the entry aside and goes on; an error
// without it ends the push.
Result<Json> SyncRunner::imageRow(const RunContext& ctx, const Json& local, const store::OutboxEntry& entry,
                                  bool& refused) {
  refused = false;
  const std::string hash = entry.entityId;
  const int64_t createdAt = instantValue(local.value("createdAt", Json())).value_or(0);
  const Json& data = local.value("data", Json());
  if (data.is_string()) {
    if (auto parsed = parseBase64DataUrl(data.get_ref<const std::string&>())) {
      auto bytes = decodeBase64(parsed->payload);
      if (!bytes) {
        refused = true;
        return Result<Json>::Error("the stored picture is not valid base64");
      }
      // The upload comes before the row is built, so a row with null data is sent after its
      // picture is stored. A retry uploads to the same path, since the path depends just on user
      // and hash.
      WriteOutcome up = api_.uploadObject(ctx.userId + "/" + hash, *bytes, parsed->mimeType);
      if (up.refused()) {
        refused = true;
        return Result<Json>::Error(up.message);
      }
      if (!up.ok()) return Result<Json>::Error("image upload " + hash + ": " + up.message);
      return remoteImageRow(hash, nullptr, parsed->mimeType, static_cast<int64_t>(bytes->size()), createdAt, ctx.userId,
                            entry.updatedAt);
    }
  }
  Json size = local.value("size", Json());
  return remoteImageRow(hash, data, nullptr, size.is_number() ? size : Json(nullptr), createdAt, ctx.userId,
                        entry.updatedAt);
}

// Ok means the refusal was recorded and the push may continue; an error means even that failed,
// and the callers stop. Neither case adds to the count of sent entries.
Status SyncRunner::setAsideRow(const store::OutboxEntry& entry, const std::string& message) {
  log_("[sync] " + entry.table + " " + entry.entityId + " was refused and set aside: " + message);
  auto r = onWriter<bool>([entry, message](store::Database& db) { return setAside(db, entry, message); });
  return r.status();
}

// rows[i] must belong to entries[i], because splitting and acknowledging go by index. entries must
// not be empty, since an empty refused batch could not be split further; flush sees to that. Ok
// may also mean that some rows were set aside, and sent counts the acknowledged ones.
Status SyncRunner::sendBatch(const RunContext& ctx, const std::string& table, const Json& rows,
                             const std::vector<store::OutboxEntry>& entries, size_t& sent) {
  if (!ctx.stillCurrent()) return switchedOff();
  WriteOutcome outcome = api_.upsertRows(table, rows);
  if (outcome.refused()) {
    if (entries.size() == 1) return setAsideRow(entries.front(), outcome.message);
    // One bad row refuses its whole request: halve until it stands alone,
    // so every other row still goes.
    const size_t half = entries.size() / 2;
    // With five rows and index 3 bad, 0-1 are sent and 2-4 refused; then 2 is sent and 3-4
    // refused; then 3 is set aside and 4 sent.
    for (auto [from, to] : {std::pair<size_t, size_t>{0, half}, {half, entries.size()}}) {
      Json part = Json::array();
      for (size_t i = from; i < to; ++i) part.push_back(rows[i]);
      Status s = sendBatch(ctx, table, part, {entries.begin() + from, entries.begin() + to}, sent);
      if (!s.ok()) return s;
    }
    return Status::Ok();
  }
  if (!outcome.ok()) return Status::Error("push upsert " + table + ": " + outcome.message);
  // Entries leave the outbox after the backend has accepted the rows. If this step fails, they
  // remain and the same rows are sent again by a later push.
  Status s = onWriter([entries](store::Database& db) { return deleteSentEntries(db, entries); });
  if (!s.ok()) return Status::Error("push upsert " + table + ": " + s.message());
  sent += entries.size();
  return Status::Ok();
}

// An entry ends up sent, set aside, or dropped because its record is gone. An error returns at
// once; batches acknowledged before it stay acknowledged, and the rest remains in the outbox.
Status SyncRunner::pushUpserts(const RunContext& ctx, const std::string& table,
                               const std::vector<store::OutboxEntry>& entries, size_t& sent) {
  // Rows are read a slice at a time, so a 100,000-row bootstrap never holds
  // every document in memory at once.
  for (size_t from = 0; from < entries.size(); from += limits_.rowsPerRead) {
    // With 12,000 entries and 5000 per read, the slices hold 5000, 5000 and 2000. rowsPerRead must
    // be above 0, or the loop would not advance.
    const std::vector<store::OutboxEntry> slice(entries.begin() + from,
                                                entries.begin() + std::min(entries.size(), from + limits_.rowsPerRead));
    std::vector<store::OutboxEntry> malformed;
    auto rows = onWriter<std::vector<PushRow>>(
        [&](store::Database& db) { return readPushRows(db, table, slice, ctx.userId, &malformed); });
    if (!rows.ok()) return Status::Error("push upsert " + table + ": " + rows.message());
    for (const auto& e : malformed) {
      Status s = setAsideRow(e, "the stored row is malformed");
      if (!s.ok()) return s;
    }

    // Entries whose record is gone have nothing to send; they count as sent.
    std::set<std::string> withRow;
    for (const auto& r : rows.value()) withRow.insert(r.entry.entityId);
    // A malformed row still exists and was set aside above; without this it would also land in
    // gone and be counted as sent.
    for (const auto& e : malformed) withRow.insert(e.entityId);
    std::vector<store::OutboxEntry> gone;
    for (const auto& e : slice) {
      if (!withRow.count(e.entityId)) gone.push_back(e);
    }

    // Large pushes go in several requests, each acknowledged on its own, so
    // an interrupted push resends only what was not acknowledged.
    Json batch = Json::array();
    std::vector<store::OutboxEntry> batchEntries;
    size_t batchBytes = 0;
    // Sends what has gathered and starts an empty batch, even after a failure. An empty batch is
    // Ok, so the last call below works when the slice had no row left to send.
    auto flush = [&]() -> Status {
      if (batchEntries.empty()) return Status::Ok();
      Status s = sendBatch(ctx, table, batch, batchEntries, sent);
      batch = Json::array();
      batchEntries.clear();
      batchBytes = 0;
      return s;
    };
    for (auto& r : rows.value()) {
      Json remote;
      if (table == "images") {
        bool refused = false;
        auto built = imageRow(ctx, r.row, r.entry, refused);
        if (refused) {
          Status s = setAsideRow(r.entry, built.message());
          if (!s.ok()) return s;
          continue;
        }
        // A failed upload that was not a refusal ends the push. Rows gathered in the batch but not
        // yet flushed keep their outbox entries.
        if (!built.ok()) return built.status();
        remote = std::move(built.value());
      } else {
        remote = std::move(r.row);
      }
      // Serialized just to measure it. The replace handler keeps invalid UTF-8 from throwing here,
      // as the default handler would.
      const size_t bytes = remote.dump(-1, ' ', false, Json::error_handler_t::replace).size();
      // The batch is flushed before a row that would overfill it: at 8 MiB, a 5 MiB batch followed
      // by a 4 MiB row goes out first, and the row starts the next one. A single row above the
      // limit is still sent, alone. Brackets and commas are not counted, so the limit is
      // approximate.
      if (!batchEntries.empty() &&
          (batchEntries.size() >= limits_.rowsPerRequest || batchBytes + bytes > limits_.bytesPerRequest)) {
        Status s = flush();
        if (!s.ok()) return s;
      }
      batch.push_back(std::move(remote));
      batchEntries.push_back(r.entry);
      batchBytes += bytes;
    }
    Status s = flush();
    if (!s.ok()) return s;
    if (!gone.empty()) {
      s = onWriter([gone](store::Database& db) { return deleteSentEntries(db, gone); });
      if (!s.ok()) return Status::Error("push upsert " + table + ": " + s.message());
      sent += gone.size();
    }
  }
  return Status::Ok();
}

// Works from one reading of the outbox; entries recorded afterwards wait for a later push. On an
// error the count is lost, but acknowledged entries have already left the outbox.
Result<size_t> SyncRunner::push(const RunContext& ctx) {
  if (!ctx.stillCurrent()) return switchedOff();
  auto entries = onWriter<std::vector<store::OutboxEntry>>([](store::Database& db) { return store::listOutbox(db); });
  if (!entries.ok()) return entries.status();
  if (entries.value().empty()) return size_t{0};
  const PushPlan plan = planPush(entries.value());
  size_t sent = 0;
  for (const auto& group : plan.upserts) {
    Status s = pushUpserts(ctx, group.table, group.entries, sent);
    if (!s.ok()) return s;
  }
  // Read once, so the delete groups of this push carry the same time.
  const int64_t now = loop_.clock().nowMs();
  for (const auto& group : plan.deletes) {
    if (!ctx.stillCurrent()) return switchedOff();
    std::vector<std::string> ids;
    for (const auto& e : group.entries) ids.push_back(e.entityId);
    // A group goes in one call and is acknowledged as a whole. If it fails, this group and the
    // ones after it stay in the outbox.
    Status s = api_.markDeleted(group.table, ids, now);
    if (!s.ok()) return Status::Error("push delete " + group.table + ": " + s.message());
    s = onWriter([sentEntries = group.entries](store::Database& db) { return deleteSentEntries(db, sentEntries); });
    if (!s.ok()) return Status::Error("push delete " + group.table + ": " + s.message());
    sent += group.entries.size();
  }
  return sent;
}

Result<std::vector<Json>> SyncRunner::fetchPage(const RunContext& ctx, const std::string& table, const PageStart& start,
                                                size_t limit) {
  if (!ctx.stillCurrent()) return switchedOff();
  auto rows = api_.selectPage(table, start, limit);
  if (!rows.ok()) return Status::Error("pull " + table + ": " + rows.message());
  return rows;
}

// Downloads the pictures that belong to rows with null data and no deletion mark. Rows skipped
// here, including those with a pending local entry, get no element in input.images.
Status SyncRunner::fetchPictures(const RunContext& ctx, MergeInput& input) {
  auto pending = onWriter<std::set<std::string>>([](store::Database& db) { return pendingEntityIds(db, "images"); });
  if (!pending.ok()) return Status::Error("pull images: " + pending.message());
  for (const Json& row : input.rows) {
    if (!row.is_object() || !row.value("hash", Json()).is_string()) continue;
    const std::string hash = row["hash"].get<std::string>();
    if (!row.value("data", Json()).is_null() || !row.value("deleted_at", Json()).is_null()) continue;
    if (pending.value().count(hash)) continue;
    auto object = api_.downloadObject(ctx.userId + "/" + hash);
    FetchedImage& fetched = input.images[hash];
    // An error and an absent object are recorded as different kinds, so the merge can tell them
    // apart. Neither stops the other downloads or fails the page.
    if (!object.ok()) {
      log_("[sync] image download " + hash + " failed: " + object.message());
      fetched.kind = FetchedImage::Kind::kFailed;
    } else if (!object.value()) {
      fetched.kind = FetchedImage::Kind::kMissing;
    } else {
      std::string type = row.value("content_type", Json()).is_string() ? row["content_type"].get<std::string>()
                                                                       : std::string("image/png");
      fetched.kind = FetchedImage::Kind::kReady;
      fetched.dataUrl = "data:" + type + ";base64," + encodeBase64(object.value()->bytes);
    }
  }
  return Status::Ok();
}

// Merges one page on the writer thread. The input is shared with the queued job, and for projects
// the held set has to be filled before that job is queued.
Result<MergeOutcome> SyncRunner::mergePage(const std::shared_ptr<MergeInput>& input) {
  auto warn = [this](const std::string& line) { log_(line); };
  if (input->table != "projects") {
    return submit<MergeOutcome>([input, warn](store::Database& db) { return mergePulledRows(db, *input, warn); }).get();
  }
  // The held set is read and the merge queued in one core-loop turn, so a
  // debounced write flushed later lands after the merge.
  auto merged = loop_.call([&] {
    for (const auto* list : {&store_.state().projects, &store_.state().trashedProjects}) {
      for (const auto& p : *list) {
        if (store_.hasPendingWrite(p.id)) input->heldProjects.insert(p.id);
      }
    }
    return submit<MergeOutcome>([input, warn](store::Database& db) { return mergePulledRows(db, *input, warn); });
  });
  // Waited for outside loop_.call: a failed job is answered by a completion on the core loop,
  // which could not run while the loop itself was waiting.
  return merged.get();
}

Status SyncRunner::pullTable(const RunContext& ctx, const std::string& table, PulledChanges& changes) {
  auto cursor = onWriter<int64_t>([table](store::Database& db) { return readCursor(db, table); });
  if (!cursor.ok()) return Status::Error("pull " + table + ": " + cursor.message());
  const size_t limit = table == "projects" ? limits_.projectsPerPage : limits_.rowsPerPage;
  const std::string keyColumn(remoteKeyColumn(table));
  // The stored cursor is a time without a key, so the first page has none; later pages start from
  // a time and a key.
  PageStart start{cursor.value(), std::nullopt};
  bool held = false;
  for (;;) {
    auto rows = fetchPage(ctx, table, start, limit);
    if (!rows.ok()) return rows.status();
    if (rows.value().empty()) return Status::Ok();
    // A short page is the last one. With a limit of 500, 499 rows end the loop, while exactly 500
    // cause another fetch, which may come back empty.
    const bool more = rows.value().size() >= limit;
    // Copied because the rows are moved into the merge input below, and the last one is needed
    // afterwards for the next start.
    const Json last = rows.value().back();

    auto input = std::make_shared<MergeInput>();
    input->table = table;
    input->rows = std::move(rows.value());
    input->stillCurrent = ctx.stillCurrent;
    input->heldBefore = held;
    input->morePages = more;
    if (table == "images") {
      Status s = fetchPictures(ctx, *input);
      if (!s.ok()) return s;
    }
    auto outcome = mergePage(input);
    if (!outcome.ok()) return Status::Error("pull " + table + ": " + outcome.message());
    // Every page has its own MergeInput, so the flag is carried over to the next page as
    // heldBefore.
    held = outcome.value().held;
    auto& keys = changes[table];
    keys.insert(outcome.value().appliedKeys.begin(), outcome.value().appliedKeys.end());
    for (const auto& hash : outcome.value().removedImages) {
      api_.removeObject(ctx.userId + "/" + hash);  // a failure is ignored
    }
    if (!more) return Status::Ok();
    // The next page starts right after the last row of this one.
    const Json* key = last.is_object() && last.contains(keyColumn) ? &last[keyColumn] : nullptr;
    auto at = last.is_object() ? instantValue(last.value("updated_at", Json())) : std::nullopt;
    if (!key || !key->is_string() || !at) return Status::Ok();  // a malformed page: continue next run
    // The key separates rows with equal times: if a page ends at time 1000 with key "b", a row at
    // 1000 with key "c" still comes on the next page.
    start = PageStart{*at, key->get<std::string>()};
  }
}

// Tables are pulled in the order of kSyncTables, stopping at the first failure. The keys gathered
// up to then are still passed to the store and to applied, even when the result is an error.
Result<bool> SyncRunner::pull(const RunContext& ctx, PulledChanges* applied) {
  PulledChanges changes;
  Status failure = Status::Ok();
  for (const SyncTable& t : kSyncTables) {
    if (!ctx.stillCurrent()) {
      failure = switchedOff();
      break;
    }
    failure = pullTable(ctx, std::string(t.name), changes);
    if (!failure.ok()) break;
  }
  bool changed = false;
  // pullTable creates a table's set even when the merge applied nothing, so the sets are checked
  // for content, not the map for entries.
  for (const auto& [table, keys] : changes) changed = changed || !keys.empty();
  // What was written must reach the store even when a later table failed.
  if (changed) {
    Status merged = applyRemote(ctx, changes);
    // The earlier pull failure is the one reported; a store error shows just when the pull itself
    // succeeded.
    if (!merged.ok() && failure.ok()) failure = merged;
  }
  if (applied) *applied = std::move(changes);
  if (!failure.ok()) return failure;
  return changed;
}

Status SyncRunner::applyRemote(const RunContext& ctx, const PulledChanges& changes) {
  // Only the rows the pull wrote are read back and merged into the store;
  // pictures are read from the database on use and need nothing here.
  store::RemoteChanges remote;
  for (const auto& [table, keys] : changes) {
    auto local = localTableOf(table);
    if (!local) continue;
    std::vector<std::string>* into = *local == store::Table::kProjects  ? &remote.projects
                                     : *local == store::Table::kTasks   ? &remote.tasks
                                     : *local == store::Table::kFolders ? &remote.folders
                                     : *local == store::Table::kMeta    ? &remote.meta
                                                                        : nullptr;
    if (into) into->insert(into->end(), keys.begin(), keys.end());
  }
  if (remote.empty()) return Status::Ok();
  auto promise = std::make_shared<std::promise<Status>>();
  auto future = promise->get_future();
  // The call returns once the merge has been started on the loop, not when it is done. The
  // completion shares the promise, so it may still arrive after this method has given up.
  loop_.call([&] { store_.applyRemoteSync(std::move(remote), [promise](const Status& s) { promise->set_value(s); }); });
  // The merge completes on the core loop; at shutdown it may never run.
  while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (!ctx.stillCurrent()) return switchedOff();
  }
  return future.get();
}

Result<std::vector<SetAsideItem>> SyncRunner::setAsideItems() {
  return onWriter<std::vector<SetAsideItem>>([](store::Database& db) { return readSetAside(db); });
}

// A failed push ends the run before the pull, so remote changes then wait for a later run.
Status SyncRunner::runSync(const RunContext& ctx) {
  auto pushed = push(ctx);
  if (!pushed.ok()) return pushed.status();
  return pull(ctx).status();
}

Status SyncRunner::bootstrap(const RunContext& ctx) {
  // What the pull wrote is what the backend already holds: it is not sent back.
  PulledChanges onServer;
  auto pulled = pull(ctx, &onServer);
  if (!pulled.ok()) return pulled.status();
  if (!ctx.stillCurrent()) return switchedOff();
  const int64_t now = loop_.clock().nowMs();
  // onServer can be captured by reference because onWriter waits for the job's answer.
  Status queued = onWriter([now, &onServer](store::Database& db) { return queueEverything(db, now, onServer); });
  if (!queued.ok()) return queued;
  auto pushed = push(ctx);
  if (!pushed.ok()) return pushed.status();
  if (!ctx.stillCurrent()) return switchedOff();
  // Marked last, so a failure or a sign-out before this point leaves the bootstrap unmarked. Rows
  // set aside during the push do not prevent it, since push still returns a count for them.
  return onWriter([](store::Database& db) { return markBootstrapped(db); });
}

}  // namespace velmora::sync
