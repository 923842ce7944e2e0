/*
 * Joins the writer thread, the two repositories and the outbox behind one object. Work is queued
 * on the writer, and its result is posted through the executor. Listeners are copied under mu_ and
 * posted after the lock is released, so a listener can call the setters without deadlock even when
 * the executor runs inline. The atomic sync flag decides both which repository callers get and
 * whether outbox entries are recorded.
 */
#include "app/db/store_database.h"

#include <cstdio>
#include <filesystem>

#include "app/db/data_dir.h"

namespace velmora::store {

namespace {

const core::Clock& systemClock() {
  static const core::SystemClock clock;
  return clock;
}

}  // namespace

StoreDatabase::StoreDatabase(StoreDatabaseOptions options)
    : path_(std::move(options.path)),
      clock_(options.clock ? options.clock : &systemClock()),
      executor_(options.executor ? std::move(options.executor) : inlineExecutor()),
      warn_(options.warn ? std::move(options.warn)
                         : [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); }),
      busyTimeoutMs_(options.busyTimeoutMs) {
  DatabaseOptions dbOptions;
  dbOptions.busyTimeoutMs = options.busyTimeoutMs;
  // Captures the bare pointer, so a clock passed in the options must outlive this object.
  dbOptions.nowMs = [clock = clock_] { return clock->nowMs(); };
  dbOptions.warn = warn_;
  writer_ = std::make_unique<DbWriter>([path = path_, dbOptions]() -> Result<std::unique_ptr<Database>> {
    const std::string dir = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent folder, so there is nothing to create.
    if (!dir.empty()) {
      Status made = ensureDataDir(dir);
      if (!made.ok()) return made;
    }
    return Database::open(path, dbOptions);
  });
  // The context carries the writer's address, so the writer has to exist before the repositories
  // are built.
  RepositoryContext context{writer_.get(), executor_, clock_, warn_};
  local_ = std::make_unique<LocalProjectRepository>(context);
  outbox_ = std::make_unique<OutboxProjectRepository>(
      context, [this](Database& db, const std::vector<OutboxEntry>& entries) { return recordOutbox(db, entries); },
      [this](const Status& reason) { outboxFailed(reason); });
}

// Members are destroyed in reverse order of declaration, which would remove the repositories
// before the writer. The explicit reset turns that round.
StoreDatabase::~StoreDatabase() {
  // Queued jobs refer to the repositories: finish them first.
  writer_.reset();
  reader_.reset();
}

Result<std::optional<ProjectDocuments>> StoreDatabase::readProjectDocuments(std::string_view projectId) {
  // Created on first use without a lock, which is sound only because a single thread calls this.
  if (!reader_) reader_ = std::make_unique<DocumentReader>(path_, busyTimeoutMs_);
  return reader_->read(projectId);
}

void StoreDatabase::setOutboxFailureListener(std::function<void(const std::string&)> listener) {
  std::lock_guard lock(mu_);
  outboxFailureListener_ = std::move(listener);
}

void StoreDatabase::outboxFailed(const Status& reason) {
  std::function<void(const std::string&)> listener;
  {
    std::lock_guard lock(mu_);
    listener = outboxFailureListener_;
  }
  const std::string message = reason.message();
  if (listener) {
    executor_([listener, message] { listener(message); });
  } else {
    warn_("[sync] recording a change for sync failed: " + message);
  }
}

// The answer changes with setSyncActive(), so a reference kept across a switch still leads to the
// earlier repository.
ProjectRepository& StoreDatabase::getRepository() {
  if (syncActive_.load()) return *outbox_;
  return *local_;
}

void StoreDatabase::setSyncActive(bool active) {
  // Stored before the listener is posted, so the switch is already in place when the listener is
  // handed to the executor.
  syncActive_.store(active);
  std::function<void(bool)> listener;
  {
    std::lock_guard lock(mu_);
    listener = activationListener_;
  }
  if (listener) executor_([listener, active] { listener(active); });
}

void StoreDatabase::setSyncActivationListener(std::function<void(bool)> listener) {
  std::lock_guard lock(mu_);
  activationListener_ = std::move(listener);
}

void StoreDatabase::setOutboxNotifier(std::function<void()> notifier) {
  std::lock_guard lock(mu_);
  notifier_ = std::move(notifier);
}

Status StoreDatabase::recordOutbox(Database& db, const std::vector<OutboxEntry>& entries) {
  // The flag is read when the job runs, not when it was queued. An entry queued just before sync
  // is turned off is therefore dropped, and still reported as Ok.
  if (!syncActive_.load() || entries.empty()) return Status::Ok();
  Status s = inTransaction(db, [&]() -> Status {
    for (const OutboxEntry& e : entries) {
      Status put = putOutboxEntry(db, e);
      if (!put.ok()) return put;
    }
    return Status::Ok();
  });
  if (!s.ok()) return s;
  std::function<void()> notifier;
  {
    std::lock_guard lock(mu_);
    notifier = notifier_;
  }
  // Posted only after the transaction helper has succeeded; a failed recording notifies nobody
  // here and returns its error.
  if (notifier) executor_(notifier);
  return Status::Ok();
}

void StoreDatabase::enqueueOutbox(OutboxEntry entry, Done done) {
  run([this, entry = std::move(entry)](Database& db) { return recordOutbox(db, {entry}); }, std::move(done));
}

void StoreDatabase::listOutbox(std::function<void(Result<std::vector<OutboxEntry>>)> done) {
  // The `store::` prefix is needed because the plain name would find this member function instead.
  run<std::vector<OutboxEntry>>([](Database& db) { return store::listOutbox(db); }, std::move(done));
}

void StoreDatabase::getOutboxEntry(std::string table, std::string entityId,
                                   std::function<void(Result<std::optional<OutboxEntry>>)> done) {
  run<std::optional<OutboxEntry>>(
      [table = std::move(table), entityId = std::move(entityId)](Database& db) {
        return store::getOutboxEntry(db, table, entityId);
      },
      std::move(done));
}

void StoreDatabase::deleteOutboxEntry(std::string table, std::string entityId, Done done) {
  run([table = std::move(table), entityId = std::move(entityId)](Database& db) {
    return store::deleteOutboxEntry(db, table, entityId);
  }, std::move(done));
}

void StoreDatabase::deleteOutboxEntries(std::vector<OutboxKey> keys, Done done) {
  run([keys = std::move(keys)](Database& db) {
    return inTransaction(db, [&]() -> Status {
      for (const auto& [table, entityId] : keys) {
        Status s = store::deleteOutboxEntry(db, table, entityId);
        // The first failure ends the body with its error, and the remaining keys are not tried.
        if (!s.ok()) return s;
      }
      return Status::Ok();
    });
  }, std::move(done));
}

void StoreDatabase::clearOutbox(Done done) {
  run([](Database& db) { return store::clearOutbox(db); }, std::move(done));
}

// If the database could not be opened, `fn` is not called and `done` receives the open error.
void StoreDatabase::run(std::function<Status(Database&)> fn, Done done) {
  writer_->submit([this, fn = std::move(fn), done = std::move(done)](Database* db, const Status& openError) {
    Status s = openError;
    if (db) {
      try {
        s = fn(*db);
      } catch (const std::exception& e) {
        s = Status::Error(std::string("the operation was abandoned: ") + e.what());
      }
    }
    if (done) executor_([done, s] { done(s); });
  });
}

}  // namespace velmora::store
