// The store's frame: lookups, change publication, background persistence and
// the two debounced queues.
#include "app/store/project_store.h"

#include <algorithm>
#include <iostream>

#include "app/shell/language.h"

namespace velmora::store {

// options.loop and options.database are dereferenced in the initializers, so both must be set.
// self_ points back at this store; completions hold it weakly and check it before touching any
// member.
ProjectStore::ProjectStore(ProjectStoreOptions options)
    : loop_(*options.loop),
      db_(*options.database),
      events_(options.events),
      log_(std::move(options.log)),
      themeMirror_(std::move(options.themeMirror)),
      startedAt_(options.startedAtMs.value_or(options.loop->clock().nowMs())),
      toasts_(*options.loop, options.events),
      self_(std::make_shared<ProjectStore*>(this)) {
  // Until hydration the language is the one the shell already chose.
  state_.settings.language = std::string(shell::getLanguage());
}

// Clearing the pointer stops completions that arrive later. The timers capture a raw this, so they
// must be cancelled here. Entries still queued are not written; flushPendingWritesAndWait has to
// run first for that.
ProjectStore::~ProjectStore() {
  *self_ = nullptr;
  for (PendingQueue* q : {&content_, &canvas_})
    if (q->timer) loop_.clearTimeout(*q->timer);
}

void ProjectStore::log(const std::string& line) const {
  if (log_)
    log_(line);
  else
    std::cerr << line << '\n';
}

int ProjectStore::subscribe(Listener listener) {
  const int id = nextListener_++;
  listeners_[id] = std::move(listener);
  return id;
}

void ProjectStore::unsubscribe(int id) { listeners_.erase(id); }

// An empty delta or an empty payload uses up no sequence number, so subscribers see seq rise by
// one per published change.
void ProjectStore::publish() {
  if (delta_.empty()) return;
  Json payload = delta_.build(state_);
  // Cleared before anyone is told, so an action run by a listener starts a fresh delta.
  delta_.clear();
  if (payload.empty()) return;
  const uint64_t seq = publishedSeq_.load(std::memory_order_relaxed) + 1;
  payload["seq"] = seq;
  // Stored before the event goes out, so a handler that reads publishedSeq finds at least the
  // number in its payload. The release pairs with the acquire there, for readers on other threads.
  publishedSeq_.store(seq, std::memory_order_release);
  if (events_) events_->emit(std::string(kStoreChangedEvent), payload);
  // Copy: a listener may unsubscribe itself.
  auto listeners = listeners_;
  // Listeners run in subscription order, since ids only grow and the map is sorted by id. One
  // removed during this loop is still called this time.
  for (auto& [id, listener] : listeners) listener(payload);
}

// --- lookups ---

namespace {
// The pointer leads into the vector, so adding to or erasing from that list can invalidate it.
template <typename Record>
Record* findIn(std::vector<Record>& list, std::string_view id) {
  for (Record& r : list)
    if (r.id == id) return &r;
  return nullptr;
}
}  // namespace

Project* ProjectStore::liveProject(std::string_view id) { return findIn(state_.projects, id); }
Project* ProjectStore::trashedProject(std::string_view id) { return findIn(state_.trashedProjects, id); }
Folder* ProjectStore::liveFolder(std::string_view id) { return findIn(state_.folders, id); }
Folder* ProjectStore::trashedFolder(std::string_view id) { return findIn(state_.trashedFolders, id); }

const Project* ProjectStore::findProject(std::string_view id) const {
  return const_cast<ProjectStore*>(this)->liveProject(id);
}
const Project* ProjectStore::findTrashedProject(std::string_view id) const {
  return const_cast<ProjectStore*>(this)->trashedProject(id);
}

std::vector<std::string> ProjectStore::liveProjectIds() const {
  std::vector<std::string> ids;
  ids.reserve(state_.projects.size());
  for (const Project& p : state_.projects) ids.push_back(p.id);
  return ids;
}

// An empty parentId selects the folders that have no parent.
std::vector<std::string> ProjectStore::folderIdsWithParent(const std::optional<std::string>& parentId) const {
  std::vector<std::string> ids;
  for (const Folder& f : state_.folders)
    if (f.parentId == parentId) ids.push_back(f.id);
  return ids;
}

// --- persistence ---

void ProjectStore::persistInBackground(std::string label, Operation operation, Done settled) {
  // The operation is started right here, and only its completion comes back through the weak
  // pointer. settled runs on success and failure alike, even when the store is gone, so it must
  // check for that itself.
  std::weak_ptr<ProjectStore*> weak = self_;
  operation(repo(), [weak, label = std::move(label), settled = std::move(settled)](const Status& status) {
    auto alive = weak.lock();
    if (alive && *alive && !status.ok()) {
      ProjectStore& store = **alive;
      store.log("[persist] " + label + " failed: " + status.message());
      store.toasts_.show(std::string(kPersistFailureToast), "error");
    }
    if (settled) settled(status);
  });
}

void ProjectStore::persistSetting(std::string_view key, const std::string& label) {
  // The value is taken now, so a later change of the setting does not alter this write. A key
  // without a value is stored as JSON null.
  auto value = settingsValue(state_.settings, key);
  persistInBackground(label, [key = std::string(key), value = value.value_or(Json())](ProjectRepository& r, Done d) {
    r.setMeta(key, value, std::move(d));
  });
  delta_.field(key);
}

void ProjectStore::persistActiveProjectId(const std::string& label) { persistSetting("activeProjectId", label); }

// Takes the order as it stands at the call, so the live list must be changed first.
void ProjectStore::persistProjectOrder(const std::string& label) {
  persistInBackground(label,
                      [ids = liveProjectIds()](ProjectRepository& r, Done d) { r.reorderProjects(ids, std::move(d)); });
}

void ProjectStore::enqueue(QueueKind kind, const std::string& projectId, Json value, int64_t at) {
  PendingQueue& q = kind == QueueKind::kContent ? content_ : canvas_;
  auto [it, fresh] = q.entries.try_emplace(projectId);
  // A later change replaces the waiting value: edits at 0 ms and 60 ms give one write at 100 ms,
  // holding the second.
  it->second = {std::move(value), at};
  // The queue holds one pin per entry; its write takes it over.
  if (fresh) documentCache_.pin(projectId);
  if (q.timer) return;  // a burst is written at most 100 ms after its first change
  // The handle is reset when the timer fires, so that the next change can start a new one.
  q.timer = loop_.setTimeout(kWriteDebounceMs, [this, kind] {
    (kind == QueueKind::kContent ? content_ : canvas_).timer.reset();
    flushQueue(kind, nullptr);
  });
}

namespace {
using SettledFn = std::shared_ptr<std::function<void()>>;
}  // namespace

void ProjectStore::writePending(QueueKind kind, const std::string& id, Json value, int64_t at,
                                const SettledFn& settled) {
  // The new pin is taken before the queue's is released: the count goes from 1 to 2 and back to 1,
  // and never reaches 0, where the cache could drop the document.
  Done unpin = pinUntilWritten(id);
  documentCache_.unpin(id);  // the queue's pin, now held by the write
  // The pin is released before settled runs, so whoever waits for a flush finds the pins of
  // successful writes gone.
  Done done = [unpin, settled](const Status& s) {
    unpin(s);
    if (settled) (*settled)();
  };
  if (kind == QueueKind::kContent) {
    persistInBackground(
        "updateProjectContent " + id,
        [id, value = std::move(value), at](ProjectRepository& r, Done d) {
          r.updateProjectContent(id, value, at, std::move(d));
        },
        std::move(done));
  } else {
    persistInBackground(
        "updateProjectCanvas " + id,
        [id, value = std::move(value), at](ProjectRepository& r, Done d) {
          r.updateProjectCanvas(id, value, at, std::move(d));
        },
        std::move(done));
  }
}

void ProjectStore::flushQueue(QueueKind kind, const SettledFn& settled) {
  PendingQueue& q = kind == QueueKind::kContent ? content_ : canvas_;
  // Taken out before the writes start, so a value enqueued meanwhile belongs to the next batch and
  // gets its own pin.
  auto entries = std::move(q.entries);
  q.entries.clear();
  for (auto& [id, pending] : entries) writePending(kind, id, std::move(pending.first), pending.second, settled);
}

void ProjectStore::flushPendingFor(const std::string& projectId, int64_t atLeast) {
  for (QueueKind kind : {QueueKind::kContent, QueueKind::kCanvas}) {
    PendingQueue& q = kind == QueueKind::kContent ? content_ : canvas_;
    auto it = q.entries.find(projectId);
    if (it == q.entries.end()) continue;
    auto pending = std::move(it->second);
    q.entries.erase(it);
    // The later stamp wins: a change from 500 trashed at 700 is written as 700, one from 800 stays
    // 800. The queue's timer keeps running for other projects.
    writePending(kind, projectId, std::move(pending.first), std::max(pending.second, atLeast), nullptr);
  }
}

void ProjectStore::dropPending(const std::string& projectId, QueueKind kind) {
  // Unpins only when an entry was really removed; otherwise the pin of a write in flight would be
  // released.
  if ((kind == QueueKind::kContent ? content_ : canvas_).entries.erase(projectId) > 0) {
    documentCache_.unpin(projectId);
  }
}

void ProjectStore::flushPendingWrites(Completion done) {
  for (PendingQueue* q : {&content_, &canvas_}) {
    if (q->timer) loop_.clearTimeout(*q->timer);
    q->timer.reset();
  }
  // A project waiting in both queues counts twice, as it gets two writes.
  const size_t count = content_.entries.size() + canvas_.entries.size();
  if (count == 0) {
    if (done) done(Status::Ok());
    return;
  }
  // The counter holds the full total before the first write starts, so one that settles at once
  // cannot complete the flush early. With 2 documents and 1 board it runs 3, 2, 1, 0. done gets Ok
  // even if a write failed; persistInBackground reports that.
  auto remaining = std::make_shared<size_t>(count);
  auto settled = std::make_shared<std::function<void()>>([remaining, done = std::move(done)] {
    if (--*remaining == 0 && done) done(Status::Ok());
  });
  flushQueue(QueueKind::kContent, settled);
  flushQueue(QueueKind::kCanvas, settled);
}

void ProjectStore::flushPendingWritesAndWait() {
  flushPendingWrites();
  db_.drain();
}

// Covers only values still waiting in a queue; a write already handed to the repository no longer
// counts.
bool ProjectStore::hasPendingWrite(std::string_view projectId) const {
  const std::string id(projectId);
  return content_.entries.count(id) > 0 || canvas_.entries.count(id) > 0;
}

}  // namespace velmora::store
