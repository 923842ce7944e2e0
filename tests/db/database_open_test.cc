// Opening the database file: what a new file looks like, and every way an
// existing file can be unusable. A file we cannot use must stay exactly as it
// was, and loadAll must say why.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "app/db/schema.h"
#include "tests/db/database_test_support.h"

namespace velmora::store {
namespace {

using testing::RawDb;
using testing::TempDir;

// The inner block destroys the store first, so the checks that follow look at what was left on
// disk.
TEST(DatabaseOpen, NewFileIsCreatedAtTheCurrentVersionInWalWithFullSync) {
  TempDir dir;
  {
    auto store = testing::openStore(dir.db());
    testing::mustLoad(*store);
  }
  RawDb raw(dir.db());
  EXPECT_EQ(raw.scalar("PRAGMA user_version"), std::to_string(kSchemaVersion));
  EXPECT_EQ(raw.scalar("PRAGMA journal_mode"), "wal");
  auto tables = raw.query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  std::vector<std::string> names;
  for (auto& r : tables) names.push_back(r[0]);
  EXPECT_EQ(names, (std::vector<std::string>{"folders", "images", "meta", "outbox", "projects", "tasks"}));
  auto indexes = raw.query("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%'");
  // SQLite names the indexes it makes for keys itself with the prefix sqlite_, so the filter
  // leaves the 12 that the schema declares.
  EXPECT_EQ(indexes.size(), 3u + 6u + 2u + 1u);  // projects, tasks, folders, images

  // The synchronous setting belongs to a connection and is not stored in the file. It has to be
  // asked of a connection that Database::open has set up; the raw one would show its own default.
  auto db = Database::open(dir.db(), {});
  ASSERT_TRUE(db.ok()) << db.message();
  auto sync = db.value()->prepare("PRAGMA synchronous");
  ASSERT_TRUE(sync.ok());
  ASSERT_TRUE(sync.value().step().value());
  EXPECT_EQ(sync.value().columnInt(0), 2);  // FULL
}

TEST(DatabaseOpen, AMissingDataDirectoryIsMadeOnFirstUse) {
  TempDir dir;
  // Neither xdg nor velmora exists below the temporary folder, so two levels have to be made.
  const std::string nested = dir.path() + "/xdg/velmora";
  auto store = testing::openStore(databasePath(nested));
  testing::mustLoad(*store);
  EXPECT_TRUE(std::filesystem::is_regular_file(databasePath(nested)));
}

TEST(DatabaseOpen, NothingIsWrittenBeforeTheFirstOperation) {
  // Constructing and destroying a store is not an operation, so no file may appear. Other tests
  // rely on this when they open a store and expect the failure from loadAll.
  TempDir dir;
  { auto store = testing::openStore(dir.db()); }
  EXPECT_FALSE(std::filesystem::exists(dir.db()));
}

// Each case makes a file that must not be opened, the words the failure must
// contain, and leaves the file to be compared byte for byte.
struct BadFileCase {
  const char* name;
  std::function<void(const std::string& path)> make;
  // Owns its text because one cause is put together at run time from kSchemaVersion.
  std::string cause;
};

void makeGarbage(const std::string& path) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string bytes(8192, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  testing::writeFile(path, bytes);
}

// Builds a healthy WAL database whose version is one above the current one, so the version number
// is the reason to refuse it. The unknown table stands for data that must survive the refusal.
void makeNewerVersion(const std::string& path) {
  RawDb raw(path);
  raw.exec("PRAGMA journal_mode=WAL");
  raw.exec("CREATE TABLE projects (id TEXT PRIMARY KEY, json TEXT); INSERT INTO projects VALUES ('p1', '{}')");
  raw.exec("CREATE TABLE future_things (x)");
  raw.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion + 1));
}

void makeCorruptPages(const std::string& path) {
  {
    auto store = testing::openStore(path);
    auto& repo = store->getRepository();
    // Each write is awaited, and the store is destroyed at the end of the block before the file is
    // read back as plain bytes. Fifty projects make the file larger than the three pages (12288
    // bytes) required below.
    for (int i = 0; i < 50; ++i) {
      ASSERT_TRUE(testing::await([&](Done d) { repo.upsertProject(testing::makeProject("p" + std::to_string(i), i), d); }).ok());
    }
  }
  std::string bytes = testing::readFile(path);
  ASSERT_GT(bytes.size(), 3 * 4096u);
  // Keep the header page; every page after it becomes noise.
  std::mt19937 rng(11);
  // With page one intact the file still looks like a database when opened, so the damage shows up
  // as "corrupt" and not as "not a database", which the garbage case covers.
  for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(rng());
  testing::writeFile(path, bytes);
}

TEST(DatabaseOpen, UnusableFilesFailWithTheirCauseAndStayUnchanged) {
  const BadFileCase cases[] = {
      {"garbage", makeGarbage, "not a database"},
      {"newer version", makeNewerVersion,
       "newer version of Velmora (schema version " + std::to_string(kSchemaVersion + 1)},
      {"corrupt pages", makeCorruptPages, "corrupt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.make(dir.db());
    const std::string before = testing::sha256File(dir.db());
    {
      // The store lives in this block so that it is closed before the second hash; a write made
      // while closing would then be noticed too.
      auto store = testing::openStore(dir.db());
      auto loaded = testing::loadAll(store->getRepository());
      ASSERT_FALSE(loaded.ok());
      EXPECT_NE(loaded.message().find(c.cause), std::string::npos) << loaded.message();
      EXPECT_NE(loaded.message().find(dir.db()), std::string::npos) << loaded.message();
      // Writes started after the failure fail too and touch nothing.
      Status write = testing::await([&](Done d) { store->getRepository().setMeta("theme", "dark", d); });
      EXPECT_FALSE(write.ok());
      write = testing::await([&](Done d) { store->getRepository().upsertProject(testing::makeProject("x", 1), d); });
      EXPECT_FALSE(write.ok());
    }
    EXPECT_EQ(testing::sha256File(dir.db()), before);
  }
}

// Reads the refused file through SQLite: the version must not have been lowered, and the unknown
// table must still be there, empty.
TEST(DatabaseOpen, NewerVersionKeepsItsVersion) {
  TempDir dir;
  makeNewerVersion(dir.db());
  {
    auto store = testing::openStore(dir.db());
    EXPECT_FALSE(testing::loadAll(store->getRepository()).ok());
  }
  RawDb raw(dir.db());
  EXPECT_EQ(raw.scalar("PRAGMA user_version"), std::to_string(kSchemaVersion + 1));
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM future_things"), "0");
}

TEST(DatabaseOpen, APathThatIsADirectoryFails) {
  TempDir dir;
  std::filesystem::create_directory(dir.db());
  auto store = testing::openStore(dir.db());
  auto loaded = testing::loadAll(store->getRepository());
  ASSERT_FALSE(loaded.ok());
  EXPECT_NE(loaded.message().find("not a regular file"), std::string::npos) << loaded.message();
}

// Runs fn in a child process, as the unprivileged user "nobody" when the test
// runs as root (root reads any file), and returns what it wrote to the pipe.
std::string runAsUnprivilegedChild(const std::function<std::string()>& fn) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  // The child has its own copy of everything the test set up, so it must leave through _exit. A
  // normal return would carry on with the parent's tests and destructors.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // The group is changed first, because a process that has given up the root user may no longer
    // change its group.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    std::string out = fn();
    if (::write(fds[1], out.data(), out.size()) < 0) ::_exit(4);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  // Reading ends when every write end of the pipe is closed. That is why the parent closes its own
  // copy first; otherwise this loop would wait forever.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Exit code 3 means that the change of user failed and 4 that the write failed, so an empty text
  // is not mistaken for the answer of fn.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return out;
}

TEST(DatabaseOpen, UnreadableAndReadOnlyFilesFailAndStayUnchanged) {
  struct Case {
    const char* name;
    mode_t mode;
    const char* cause;
  } cases[] = {{"unreadable", 0000, "cannot be read"}, {"read-only", 0444, "read-only"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    {
      // The file is made with normal rights and filled first. The folder is then opened to
      // everyone, so that for the child only the mode of the file itself stands in the way.
      auto store = testing::openStore(dir.db());
      ASSERT_TRUE(testing::await([&](Done d) { store->getRepository().setMeta("theme", "dark", d); }).ok());
    }
    ::chmod(dir.path().c_str(), 0777);
    ::chmod(dir.db().c_str(), c.mode);
    const std::string before = testing::sha256File(dir.db());
    std::string message = runAsUnprivilegedChild([&] {
      auto store = testing::openStore(dir.db());
      auto loaded = testing::loadAll(store->getRepository());
      // A load that succeeds returns "loaded", which contains neither cause, so the check fails
      // and shows what happened.
      return loaded.ok() ? std::string("loaded") : loaded.message();
    });
    EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    EXPECT_EQ(testing::sha256File(dir.db()), before);
  }
}

// A child process that holds the database's write lock until told to stop.
class LockHolder {
 public:
  // Returns once the child has reported through ready_, so the lock is already held when the test
  // goes on. The child opens its connection after the fork because SQLite connections must not be
  // carried across one.
  explicit LockHolder(const std::string& path) {
    EXPECT_EQ(::pipe(ready_), 0);
    EXPECT_EQ(::pipe(release_), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      sqlite3* db = nullptr;
      sqlite3_open(path.c_str(), &db);
      // The new table makes this a real pending write. It is never committed, and the ROLLBACK
      // below drops it, so the file keeps its content.
      int rc = sqlite3_exec(db, "BEGIN EXCLUSIVE; CREATE TABLE held (x);", nullptr, nullptr, nullptr);
      char ok = rc == SQLITE_OK ? '1' : '0';
      if (::write(ready_[1], &ok, 1) != 1) ::_exit(2);
      // Blocks here, with the transaction open, until release() sends its byte.
      char c;
      (void)!::read(release_[0], &c, 1);
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(db);
      ::_exit(0);
    }
    char ok = 0;
    EXPECT_EQ(::read(ready_[0], &ok, 1), 1);
    EXPECT_EQ(ok, '1');
  }
  ~LockHolder() { release(); }
  void release() {
    // The test calls this itself and the destructor calls it again; pid_ is -1 after the first
    // time, so the second call does nothing and no descriptor is closed twice.
    if (pid_ <= 0) return;
    char c = 'x';
    (void)!::write(release_[1], &c, 1);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    for (int fd : {ready_[0], ready_[1], release_[0], release_[1]}) ::close(fd);
  }

 private:
  pid_t pid_ = -1;
  // In each pair, index 0 is read and index 1 is written. The child writes to ready_ and the
  // parent to release_.
  int ready_[2], release_[2];
};

TEST(DatabaseOpen, ALockHeldByAnotherProcessFailsUntilItIsReleased) {
  // A WAL file of this version, and an old rollback-journal file that would
  // need an upgrade.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"current", [](const std::string& path) {
         auto store = testing::openStore(path);
         ASSERT_TRUE(testing::await([&](Done d) { store->getRepository().setMeta("theme", "dark", d); }).ok());
       }},
      {"old version", [](const std::string& path) {
         RawDb raw(path);
         raw.exec(testing::kSchemaVersion1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.make(dir.db());
    LockHolder holder(dir.db());
    const std::string before = testing::sha256File(dir.db());
    // A short busy timeout of 200 ms keeps the wait for the lock from slowing the test.
    auto store = testing::openStore(dir.db(), nullptr, nullptr, /*busyTimeoutMs=*/200);
    auto loaded = testing::loadAll(store->getRepository());
    ASSERT_FALSE(loaded.ok());
    EXPECT_NE(loaded.message().find("locked by another process"), std::string::npos) << loaded.message();
    EXPECT_EQ(testing::sha256File(dir.db()), before);

    holder.release();
    // The same store is asked again, so a failure caused by a lock must not be remembered: once
    // the child has gone, loading has to work, including the upgrade of the old file.
    auto again = testing::loadAll(store->getRepository());
    EXPECT_TRUE(again.ok()) << again.message();
  }
}

// An empty flag counts as no flag, and a relative XDG_DATA_HOME is passed over in favour of HOME.
// The flag is used as given, while the other two sources get a velmora folder appended.
TEST(DataDir, ResolvesOverrideThenXdgThenHome) {
  struct Case {
    std::optional<std::string> flag;
    const char* xdg;
    const char* home;
    std::string expected;
  } cases[] = {
      {"/data/here", "/xdg", "/home/u", "/data/here"},
      {std::string(), "/xdg", "/home/u", "/xdg/velmora"},
      {std::nullopt, "/xdg", "/home/u", "/xdg/velmora"},
      {std::nullopt, "relative/xdg", "/home/u", "/home/u/.local/share/velmora"},
      {std::nullopt, nullptr, "/home/u", "/home/u/.local/share/velmora"},
  };
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied into strings because the pointers from getenv may no longer be valid after the setenv
  // calls below. The old pointers are later used only to tell whether XDG_DATA_HOME was set.
  std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
  for (const auto& c : cases) {
    if (c.xdg) ::setenv("XDG_DATA_HOME", c.xdg, 1); else ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", c.home, 1);
    auto dir = resolveDataDir(c.flag);
    ASSERT_TRUE(dir.ok());
    EXPECT_EQ(dir.value(), c.expected);
  }
  if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", savedHome.c_str(), 1);
  EXPECT_EQ(databasePath("/x/velmora"), "/x/velmora/velmora.db");
}

TEST(DataDir, EnsureCreatesNestedFoldersAndRefusesAFile) {
  TempDir dir;
  std::string nested = dir.path() + "/a/b/velmora";
  ASSERT_TRUE(ensureDataDir(nested).ok());
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  // A folder that already exists is a success, so the call can be repeated at each start.
  EXPECT_TRUE(ensureDataDir(nested).ok());
  testing::writeFile(dir.path() + "/file", "x");
  auto s = ensureDataDir(dir.path() + "/file");
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.message().find("not a directory"), std::string::npos);
}

}  // namespace
}  // namespace velmora::store
