/*
 * Loads, saves and deletes the account's tokens as a JSON file that only its owner can read.
 * Reading opens the file, narrows its mode, parses the text and validates the result, with a
 * missing file reported as no session and not as a failure. Saving writes a complete temporary
 * file beside the target, flushes it and renames it into place. Both directions share the same
 * JSON form, so what toJson writes is what sessionFromJson accepts.
 */
#include "app/sync/session_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velmora::sync {

namespace {

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Returns a pointer into j, or null when the member is missing or not a string; j must outlive it.
const std::string* stringMember(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

}  // namespace

Result<AuthUser> userFromJson(const Json& j) {
  if (!j.is_object()) return Result<AuthUser>::Error("the user is not an object");
  const std::string* id = stringMember(j, "id");
  if (!id || id->empty()) return Result<AuthUser>::Error("the user has no id");
  // Unlike the id, the email is optional: a missing one becomes an empty string.
  const std::string* email = stringMember(j, "email");
  return AuthUser{*id, email ? *email : std::string()};
}

Result<SessionTokens> sessionFromJson(const Json& j) {
  if (!j.is_object()) return Result<SessionTokens>::Error("the session is not an object");
  const std::string* access = stringMember(j, "access_token");
  const std::string* refresh = stringMember(j, "refresh_token");
  if (!access || !refresh || access->empty() || refresh->empty()) {
    return Result<SessionTokens>::Error("the session has no tokens");
  }
  auto user = j.find("user");
  if (user == j.end()) return Result<SessionTokens>::Error("the session has no user");
  auto parsedUser = userFromJson(*user);
  if (!parsedUser.ok()) return parsedUser.status();
  SessionTokens s;
  s.accessToken = *access;
  s.refreshToken = *refresh;
  auto exp = j.find("expires_at");
  // Accepts integer and floating-point numbers and drops the fraction. Without a number expiresAt
  // stays 0 and the session is still accepted.
  if (exp != j.end() && exp->is_number()) s.expiresAt = static_cast<int64_t>(exp->get<double>());
  s.user = std::move(parsedUser.value());
  return s;
}

Json toJson(const SessionTokens& session) {
  Json j = Json::object();
  j["access_token"] = session.accessToken;
  j["refresh_token"] = session.refreshToken;
  j["expires_at"] = session.expiresAt;
  j["user"] = {{"id", session.user.id}, {"email", session.user.email}};
  return j;
}

Result<std::optional<SessionTokens>> readSessionFile(const std::string& path) {
  // O_NOFOLLOW makes the open fail when the path itself is a symbolic link.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<SessionTokens>();
    return Result<std::optional<SessionTokens>>::Error(errnoText("cannot open the session file"));
  }
  struct stat st {};
  // 077 selects the group and other bits: 0644 & 077 is 044, so the mode is narrowed, while 0600
  // gives 0 and is left alone. Working on fd changes the very file that is about to be read.
  if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, S_IRUSR | S_IWUSR);
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return Result<std::optional<SessionTokens>>::Error(errnoText("cannot read the session file"));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    // Bounds memory use: reading stops past 1 MiB, overshooting by at most one buffer.
    if (text.size() > (1 << 20)) break;
  }
  ::close(fd);
  // The false argument turns exceptions off, so bad input comes back as a discarded value.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return Result<std::optional<SessionTokens>>::Error("the session file is not valid JSON");
  auto session = sessionFromJson(j);
  if (!session.ok()) return Result<std::optional<SessionTokens>>::Error("the session file is malformed: " + session.message());
  return std::optional<SessionTokens>(std::move(session.value()));
}

Status writeSessionFile(const std::string& path, const SessionTokens& session) {
  const std::string temp = path + ".tmp";
  ::unlink(temp.c_str());  // a leftover of a crash; O_EXCL below must create afresh
  // O_EXCL fails if the name exists, so the tokens never go into a file that was created elsewhere
  // with another mode.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) return Status::Error(errnoText("cannot create the session file"));
  // The umask may have narrowed the mode further, never widened it; make it exact.
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  const std::string text = toJson(session).dump();
  size_t written = 0;
  while (written < text.size()) {
    // write may accept only part of the text; the loop continues from the first unwritten byte.
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is built before close and unlink, which could overwrite errno.
      Status s = Status::Error(errnoText("cannot write the session file"));
      ::close(fd);
      ::unlink(temp.c_str());
      return s;
    }
    written += static_cast<size_t>(n);
  }
  // The data must be flushed before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(temp.c_str());
    return Status::Error(errnoText("cannot write the session file"));
  }
  // The temporary file is in the same directory, so the rename is atomic: a reader finds either
  // the old session or the whole new one.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    Status s = Status::Error(errnoText("cannot replace the session file"));
    ::unlink(temp.c_str());
    return s;
  }
  return Status::Ok();
}

Status removeSessionFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Status::Error(errnoText("cannot remove the session file"));
  return Status::Ok();
}

}  // namespace velmora::sync
