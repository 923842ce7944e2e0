// Where an exported backup's text goes: a string in memory, or a file
// written through a buffer, so the text of a large library is never held
// whole on its way to disk. The JSON serializer writes into it directly.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/core/json.h"
#include "app/core/status.h"

namespace velmora::store {

class BackupSink final : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  // Collects the text (take()).
  BackupSink() = default;
  // Writes to `fd` (not owned) whenever the buffer fills, and on finish().
  explicit BackupSink(int fd) : fd_(fd) {}

  void write_character(char c) override {
    buffer_.push_back(c);
    if (fd_ >= 0 && buffer_.size() >= kFlushBytes) flush();
  }
  void write_characters(const char* s, std::size_t length) override {
    buffer_.append(s, length);
    if (fd_ >= 0 && buffer_.size() >= kFlushBytes) flush();
  }
  void text(std::string_view s) { write_characters(s.data(), s.size()); }

  // A file: writes what is left; the first write error, if any.
  Status finish();
  std::string take() { return std::move(buffer_); }

 private:
  static constexpr size_t kFlushBytes = size_t{1} << 20;
  void flush();

  int fd_ = -1;
  int error_ = 0;  // errno of the first failed write
  std::string buffer_;
};

// Replaces the file at `path` with what `write` puts into the sink: the
// text goes to a new file in the same folder, which is synced and renamed
// over `path` only when `write` succeeded, so `path` holds the old file or
// the whole new one. `path` itself is taken as given (a link there is
// replaced, not followed). Errors name the path and the reason.
Status writeFileReplacing(const std::string& path,
                          const std::function<Status(const std::shared_ptr<BackupSink>&)>& write);

}  // namespace velmora::store
