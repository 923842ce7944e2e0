// The "images" bucket: upload replaces, download returns bytes and type,
// remove, absent objects and the 20 MB limit.
#include <gtest/gtest.h>

#include "tests/cloud/cloud_harness.h"

namespace velmora::cloud::testing {
namespace {

// Gives each test a new account, whose id is part of the object paths, so tests sharing the
// database do not meet each other's objects.
class BucketTest : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    // The base SetUp may have skipped or failed without starting a server, and then there is
    // nothing to sign up to.
    if (IsSkipped() || HasFatalFailure()) return;
    user_ = api_.SignUp(UniqueEmail("bucket"));
  }
  std::string Path(const std::string& hash) { return "/storage/v1/object/images/" + user_.id + "/" + hash; }
  Account user_;
};

TEST_F(BucketTest, UploadReplacesAndDownloadReturnsBytesAndType) {
  // The length is given because the data holds zero bytes; without it the string would end after
  // the first 8 of its 16 bytes.
  std::string png("\x89PNG\r\n\x1a\n\0\0binary", 16);
  ASSERT_EQ(api_.Put(Path("h1"), png, "image/png", user_.access_token).status, 200);
  HttpResponse got = api_.Get(Path("h1"), user_.access_token);
  ASSERT_EQ(got.status, 200);
  EXPECT_EQ(got.body, png);
  // Header names are stored in lower case by the client, so the lookup must use lower case too.
  EXPECT_EQ(got.headers["content-type"], "image/png");

  // Both the bytes and the type change, so a replacement that kept the old type would be noticed.
  ASSERT_EQ(api_.Put(Path("h1"), "<svg/>", "image/svg+xml", user_.access_token).status, 200);
  got = api_.Get(Path("h1"), user_.access_token);
  EXPECT_EQ(got.body, "<svg/>");
  EXPECT_EQ(got.headers["content-type"], "image/svg+xml");

  EXPECT_EQ(api_.Delete(Path("h1"), user_.access_token).status, 204);
  HttpResponse gone = api_.Get(Path("h1"), user_.access_token);
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(gone.ErrorCode(), "not_found");
  EXPECT_EQ(api_.Delete(Path("h1"), user_.access_token).status, 204) << "removing what is absent is fine";
}

TEST_F(BucketTest, ObjectsOverTwentyMegabytesAreRefusedAndTheOldOneStays) {
  ASSERT_EQ(api_.Put(Path("big"), "old", "text/plain", user_.access_token).status, 200);
  // Exactly 20,971,520 bytes, the largest size accepted; the next upload is one byte longer and
  // must fail.
  std::string limit(20 * 1024 * 1024, 'x');
  EXPECT_EQ(api_.Put(Path("big"), limit, "application/octet-stream", user_.access_token).status, 200);
  HttpResponse r = api_.Put(Path("big"), limit + "y", "application/octet-stream", user_.access_token);
  EXPECT_EQ(r.status, 413) << r.body;
  // The size must be that of the accepted upload, neither the 3 bytes of "old" nor the 20,971,521
  // of the refused one.
  EXPECT_EQ(api_.Get(Path("big"), user_.access_token).body.size(), limit.size());
  EXPECT_EQ(api_.Get("/health").status, 200);
}

TEST_F(BucketTest, OnlyTheImagesBucketExists) {
  HttpResponse r = api_.Put("/storage/v1/object/files/" + user_.id + "/h", "x", "text/plain", user_.access_token);
  EXPECT_EQ(r.status, 404);
}

}  // namespace
}  // namespace velmora::cloud::testing
