// Where a backup's text comes from: a string already in memory, or a file
// read in chunks so that the whole text is never held at once. The JSON
// lexer takes it one character at a time (adapter()); the input keeps what
// the reader's messages need: whether anything but whitespace came, and the
// line and column of a position the lexer stopped at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/core/status.h"

namespace velmora::store {

class BackupInput {
 public:
  // Reads `text` in place; it must outlive the input.
  static BackupInput fromText(std::string_view text);
  // Opens `path` for reading. Symbolic links are followed, but only to a
  // regular file: a folder, a device or a pipe is refused before anything is
  // read. The error says which file and why.
  static Result<BackupInput> openFile(const std::string& path);

  BackupInput(BackupInput&& other) noexcept;
  BackupInput& operator=(BackupInput&&) = delete;
  BackupInput(const BackupInput&) = delete;
  ~BackupInput();

  // The lexer's view: the next character, or EOF at the end or on a read
  // error (see readError()).
  struct Adapter {
    using char_type = char;
    BackupInput* input;
    std::char_traits<char>::int_type get_character() { return input->get(); }
  };
  Adapter adapter() { return Adapter{this}; }

  std::char_traits<char>::int_type get() {
    if (next_ == end_ && !refill()) return std::char_traits<char>::eof();
    const char c = *next_++;
    if (c == '\n') lineBreak();
    return std::char_traits<char>::to_int_type(c);
  }

  // The text's length: the string's, or the file's when it was opened.
  size_t size() const { return size_; }
  // Whether the whole input is whitespace; reads nothing from a file, which
  // counts as not blank here.
  bool blankText() const;
  // Whether anything but whitespace was read so far.
  bool sawContent() const { return sawContent_; }
  // "line L, column C" of `position`, a position the lexer reported: at
  // most one character before what was read.
  std::string lineAndColumn(size_t position) const;
  // Empty, or why the file could not be read to its end.
  const std::string& readError() const { return readError_; }

 private:
  BackupInput() = default;
  bool refill();
  void lineBreak();
  void noteContent(const char* begin, const char* end);

  int fd_ = -1;
  std::string path_;
  std::unique_ptr<char[]> buffer_;
  const char* begin_ = nullptr;  // the current chunk
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  uint64_t chunkStart_ = 0;  // offset of begin_ in the text
  size_t size_ = 0;
  bool sawContent_ = false;
  // Line breaks handed out: how many, the offset of the last one and of the
  // one before it (-1: none), so a break the lexer puts back can be undone.
  uint64_t lines_ = 0;
  int64_t lastBreak_ = -1;
  int64_t breakBefore_ = -1;
  std::string readError_;
  std::string_view text_;  // fromText only
};

}  // namespace velmora::store
