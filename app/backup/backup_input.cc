/*
 * Feeds a backup's text to the JSON lexer one character at a time. Text in memory is a single
 * chunk, loaded from the start; a file starts with an empty chunk, and refill() loads the next one
 * when get() has used up the current one. Line breaks are recorded on the way, and lineAndColumn()
 * uses them to describe where the lexer stopped.
 */
#include "app/backup/backup_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace velmora::store {

namespace {

// Large enough that a read call costs nothing beside the parse of its chunk.
constexpr size_t kChunkBytes = size_t{1} << 20;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string openError(const std::string& path, const std::string& why) {
  return "Could not open the backup file " + path + ": " + why + ".";
}

}  // namespace

// Leaves fd_ at -1 and buffer_ null: refill() then reports the end at once, and blankText() knows
// this kind of input by it.
BackupInput BackupInput::fromText(std::string_view text) {
  BackupInput in;
  in.text_ = text;
  in.size_ = text.size();
  in.begin_ = in.next_ = text.data();
  in.end_ = text.data() + text.size();
  in.noteContent(in.begin_, in.end_);
  return in;
}

Result<BackupInput> BackupInput::openFile(const std::string& path) {
  // Non-blocking, so that a pipe without a writer cannot hang the open; the
  // type is checked on what was opened, never on the name.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Result<BackupInput>::Error(openError(path, std::strerror(errno)));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    ::close(fd);
    return Result<BackupInput>::Error(openError(path, folder ? "it is a folder" : "it is not a regular file"));
  }
  BackupInput in;
  in.fd_ = fd;
  in.path_ = path;
  in.size_ = static_cast<size_t>(st.st_size);
  in.buffer_ = std::make_unique<char[]>(kChunkBytes);
  in.begin_ = in.next_ = in.end_ = in.buffer_.get();
  return Result<BackupInput>(std::move(in));
}

// The chunk pointers can be copied because moving buffer_ keeps its address. The source's fd_
// becomes -1, or its destructor would close the file under the new owner.
BackupInput::BackupInput(BackupInput&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      buffer_(std::move(other.buffer_)),
      begin_(other.begin_),
      next_(other.next_),
      end_(other.end_),
      chunkStart_(other.chunkStart_),
      size_(other.size_),
      sawContent_(other.sawContent_),
      lines_(other.lines_),
      lastBreak_(other.lastBreak_),
      breakBefore_(other.breakBefore_),
      readError_(std::move(other.readError_)),
      text_(other.text_) {}

BackupInput::~BackupInput() {
  if (fd_ >= 0) ::close(fd_);
}

bool BackupInput::refill() {
  if (fd_ < 0) return false;
  // Must come before the pointers are reset: the first call adds 0, the one after a full chunk
  // adds 1048576.
  chunkStart_ += static_cast<uint64_t>(end_ - begin_);
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.get(), kChunkBytes);
  } while (n < 0 && errno == EINTR);
  if (n < 0) readError_ = "Could not read the backup file " + path_ + ": " + std::strerror(errno) + ".";
  // End and error both close the file; with fd_ at -1 later calls return false without reading.
  if (n <= 0) {
    ::close(fd_);
    fd_ = -1;
    begin_ = next_ = end_ = buffer_.get();
    return false;
  }
  begin_ = next_ = buffer_.get();
  end_ = begin_ + n;
  noteContent(begin_, end_);
  return true;
}

void BackupInput::lineBreak() {
  breakBefore_ = lastBreak_;
  // next_ is already past the break, hence the - 1: in "a\nb" it stands at 2 and the break is at
  // 1.
  lastBreak_ = static_cast<int64_t>(chunkStart_ + static_cast<uint64_t>(next_ - begin_)) - 1;
  ++lines_;
}

void BackupInput::noteContent(const char* begin, const char* end) {
  if (!sawContent_) sawContent_ = std::find_if_not(begin, end, isBlank) != end;
}

// A file read to its end also has fd_ at -1, but it still holds buffer_.
bool BackupInput::blankText() const { return fd_ < 0 && !buffer_ && std::all_of(text_.begin(), text_.end(), isBlank); }

std::string BackupInput::lineAndColumn(size_t position) const {
  uint64_t lines = lines_;
  int64_t lastBreak = lastBreak_;
  // The lexer put back the break it read last: it lies at or after the position.
  if (lastBreak >= static_cast<int64_t>(position)) {
    --lines;
    lastBreak = breakBefore_;
  }
  const uint64_t column = lastBreak < 0 ? position : position - static_cast<uint64_t>(lastBreak) - 1;
  return "line " + std::to_string(lines + 1) + ", column " + std::to_string(column);
}

}  // namespace velmora::store
