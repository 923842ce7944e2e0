/*
 * Writes a backup so that the target file changes only by a final rename. The sink gathers text
 * and flushes it to the descriptor in large pieces; it remembers the first write error, which
 * finish() reports. writeFileReplacing() owns the descriptor and runs the steps in a fixed order:
 * write, finish, sync, close, rename, then sync the folder.
 */
#include "app/backup/backup_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace velmora::store {

namespace {

std::string writeError(const std::string& path, int error) {
  return "could not write " + path + ": " + std::strerror(error);
}

// A new file beside `path` that no one else has opened: its descriptor and name.
std::pair<int, std::string> createTemporary(const std::string& path, int& error) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The process id keeps processes apart and the atomic counter keeps threads apart:
    // "out/a.json" may become "out/.a.json.tmp-4711-0".
    const std::string name = (folder / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(counter++)))
                                 .string();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return {fd, name};
    // Only a name already taken is worth another try; other errors would come again.
    if (errno != EEXIST) break;
  }
  error = errno;
  return {-1, ""};
}

void syncFolderOf(const std::string& path) {
  const std::filesystem::path target(path);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the rename survives a crash; nothing is lost if it cannot be synced
  ::close(fd);
}

}  // namespace

// A write may take only part of the buffer, so the loop goes on from done. After an error nothing
// more is written, but the buffer is still cleared, so it does not grow while the serializer runs
// on.
void BackupSink::flush() {
  size_t done = 0;
  while (error_ == 0 && done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno and would repeat forever, so it counts as an I/O error.
      error_ = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  buffer_.clear();
}

Status BackupSink::finish() {
  if (fd_ >= 0) flush();
  return error_ == 0 ? Status::Ok() : Status::Error(std::strerror(error_));
}

Status writeFileReplacing(const std::string& path,
                          const std::function<Status(const std::shared_ptr<BackupSink>&)>& write) {
  int error = 0;
  auto [fd, temporary] = createTemporary(path, error);
  if (fd < 0) return Status::Error(writeError(path, error));
  auto sink = std::make_shared<BackupSink>(fd);
  Status s = write(sink);
  if (s.ok()) {
    // Up to a buffer's worth of text is still in memory here, and earlier write errors show only
    // now.
    s = sink->finish();
    if (!s.ok()) s = Status::Error("could not write " + path + ": " + s.message());
  }
  // The data must be on disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (s.ok() && ::fsync(fd) != 0) s = Status::Error(writeError(path, errno));
  // The close comes first in the condition so that it runs after a failure too; its own error
  // counts only if nothing failed before.
  if (::close(fd) != 0 && s.ok()) s = Status::Error(writeError(path, errno));
  if (s.ok() && ::rename(temporary.c_str(), path.c_str()) != 0) s = Status::Error(writeError(path, errno));
  if (!s.ok()) {
    ::unlink(temporary.c_str());
    return s;
  }
  syncFolderOf(path);
  return s;
}

}  // namespace velmora::store
