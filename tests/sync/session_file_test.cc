// The saved session: owner-only permissions, atomic replacement, and files
// that cannot be used.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/sync/session_file.h"
#include "tests/db/database_test_support.h"

namespace velmora::sync {
namespace {

using store::testing::readFile;
using store::testing::TempDir;
using store::testing::writeFile;

// Writes, reads, replaces and removes a session file in a temporary directory and checks both its
// content and its permission bits. Sessions are saved through writeSessionFile or put on disk by
// hand, and modeOf then asks the file system for the mode, independently of the code under test. A
// failed stat leaves the struct zeroed, so modeOf returns 0 besides failing the test.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 0777;
}

// Both tokens contain the word secret, which the error messages are later searched for.
SessionTokens sample() { return SessionTokens{"access-secret", "refresh-secret", 1767225600, {"u1", "a@b.c"}}; }

TEST(SessionFile, WrittenOwnerOnlyAndReadBack) {
  TempDir dir;
  const std::string path = dir.path() + "/session.json";
  const mode_t old = ::umask(0);  // the file's mode must not depend on the umask
  ASSERT_TRUE(writeSessionFile(path, sample()).ok());
  ::umask(old);
  EXPECT_EQ(modeOf(path), 0600u);
  auto read = readSessionFile(path);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read.value(), sample());

  SessionTokens next = sample();
  next.accessToken = "rotated";
  ASSERT_TRUE(writeSessionFile(path, next).ok());
  EXPECT_EQ(readSessionFile(path).value()->accessToken, "rotated");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  ASSERT_TRUE(removeSessionFile(path).ok());
  // A missing file is a successful read with no session, whereas an unusable file is an error.
  EXPECT_FALSE(readSessionFile(path).value());
  EXPECT_TRUE(removeSessionFile(path).ok()) << "removing a missing file is fine";
}

TEST(SessionFile, AWiderFileIsNarrowedAndAStaleTempFileIsReplaced) {
  TempDir dir;
  const std::string path = dir.path() + "/session.json";
  writeFile(path, toJson(sample()).dump());
  ::chmod(path.c_str(), 0644);
  // The read itself tightens the mode from 0644 to 0600.
  ASSERT_TRUE(readSessionFile(path).ok());
  EXPECT_EQ(modeOf(path), 0600u);

  // The leftover's wide 0666 must not carry over to the session file.
  writeFile(path + ".tmp", "left by a crash");
  ::chmod((path + ".tmp").c_str(), 0666);
  ASSERT_TRUE(writeSessionFile(path, sample()).ok());
  EXPECT_EQ(modeOf(path), 0600u);
}

TEST(SessionFile, UnusableFilesAreErrorsThatNameNoSecret) {
  TempDir dir;
  const std::string path = dir.path() + "/session.json";
  // In turn: broken JSON, an array instead of an object, no refresh token, and a user without an
  // id.
  for (std::string body : {std::string("{not json"), std::string("[]"),
                           std::string(R"({"access_token":"access-secret","user":{"id":"u"}})"),
                           std::string(R"({"access_token":"a","refresh_token":"r","user":{"email":"x"}})")}) {
    writeFile(path, body);
    auto read = readSessionFile(path);
    ASSERT_FALSE(read.ok()) << body;
    EXPECT_EQ(read.message().find("secret"), std::string::npos);
  }
  EXPECT_EQ(readFile(path), R"({"access_token":"a","refresh_token":"r","user":{"email":"x"}})")
      << "a bad file is left as it is";
}

}  // namespace
}  // namespace velmora::sync
