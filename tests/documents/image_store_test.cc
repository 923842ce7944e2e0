/*
 * Tests the image store, its reference and backup helpers, and the document commands that use
 * them. An in-memory storage stands in for the database and holds completions back until flush(),
 * which lets a test look at the state between a request and its answer. Switches on that storage
 * make reads or writes fail or complete at once. Pictures are identified by a hash of their data
 * URL, so most checks compare a returned hash or reference with one computed directly.
 */
#include "app/documents/image_store.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "app/core/clock.h"
#include "app/core/command_registry.h"
#include "app/core/event_bus.h"
#include "app/documents/document_commands.h"
#include "app/documents/image_ref.h"
#include "tests/documents/doc_builders.h"

namespace velmora::documents {
namespace {

using namespace testing;

// The images table and outbox in memory. Completions are queued and run by
// flush(), as the database's completions arrive later on the core loop; with
// `immediate` they run inside the call.
class MemoryImageStorage : public ImageStorage {
 public:
  // Counts the read when it is requested, not when it completes, so tests can check how many were
  // started before any flush.
  void getImage(const std::string& hash, ReadDone done) override {
    ++reads;
    // Runs later, so it owns copies of the hash and the callback. The failure switch is looked at
    // when the task runs, not when the read was asked for.
    run([this, hash, done = std::move(done)] {
      if (failReads) return done(Result<std::optional<ImageRow>>::Error("disk on fire"));
      auto it = rows.find(hash);
      done(it == rows.end() ? std::optional<ImageRow>() : std::optional<ImageRow>(it->second));
    });
  }
  // The row is captured by value, because the caller's reference may be gone by the time the task
  // runs.
  void putImageIfAbsent(const ImageRow& row, PutDone done) override {
    run([this, row, done = std::move(done)] {
      if (failWrites) return done(Result<bool>::Error("storage full"));
      // emplace leaves an existing row untouched and reports false, which is how the store learns
      // that the picture was already there.
      bool inserted = rows.emplace(row.hash, row).second;
      done(inserted);
    });
  }
  // Records nothing while sync is off. Unlike the other two operations it takes effect at once and
  // has no callback.
  void enqueueImageUpsert(const std::string& hash, int64_t at) override {
    if (syncActive) outbox.push_back({hash, at});
  }
  // Each task is taken off the queue before it runs, since its completion may queue more work. The
  // loop then runs that work too, so nothing is pending on return.
  void flush() {
    while (!pending.empty()) {
      auto task = std::move(pending.front());
      pending.pop_front();
      task();
    }
  }

  std::map<std::string, ImageRow> rows;
  std::vector<std::pair<std::string, int64_t>> outbox;
  bool syncActive = false;
  bool immediate = false;
  bool failReads = false;
  bool failWrites = false;
  int reads = 0;

 private:
  void run(std::function<void()> task) {
    if (immediate) {
      task();
    } else {
      pending.push_back(std::move(task));
    }
  }
  std::deque<std::function<void()>> pending;
};

const std::string kPng = "data:image/png;base64,iVBORw0KGgo=";

// A reference is a fixed prefix followed by the hash. Values that are not strings and strings with
// another prefix are turned down, not treated as errors.
TEST(ImageRefs, FormAndHash) {
  EXPECT_TRUE(isImageRef(std::string_view("velmora-image://abc")));
  EXPECT_FALSE(isImageRef(Json(5)));
  EXPECT_FALSE(isImageRef(std::string_view("data:image/png;base64,x")));
  EXPECT_EQ(hashFromImageRef(std::string_view("velmora-image://abc")), "abc");
  EXPECT_EQ(hashFromImageRef(Json("https://x")), std::nullopt);
  EXPECT_EQ(imageRefFromHash("abc"), "velmora-image://abc");
  // SHA-256 of the text "abc".
  EXPECT_EQ(imageHash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The size counts UTF-16 units, not bytes: "data:," is 6, the accented letter 1 and the emoji 2,
  // which makes 9, although the text takes 12 bytes in UTF-8.
  EXPECT_EQ(makeImageRow("data:,\xC3\xA9\xF0\x9F\x98\x80", 5).size, 9);
}

// The second store is requested while the first write is still queued. Its insert then finds the
// row and adds no outbox entry, yet its callback succeeds with the same hash.
TEST(ImageStore, SameFileTwiceWritesOneRowAndOneOutboxEntry) {
  MemoryImageStorage storage;
  storage.syncActive = true;
  core::VirtualClock clock;
  ImageStore images(storage, clock);
  std::vector<std::string> hashes;
  std::string first = images.storeImage(kPng, [&](Result<std::string> r) { hashes.push_back(r.value()); });
  std::string second = images.storeImage(kPng, [&](Result<std::string> r) { hashes.push_back(r.value()); });
  EXPECT_EQ(first, second);
  EXPECT_EQ(images.getCachedImage(first), kPng);  // cached before the write lands
  storage.flush();
  EXPECT_EQ(hashes, (std::vector<std::string>{first, first}));
  ASSERT_EQ(storage.rows.size(), 1u);
  // The text is plain ASCII, so its byte length equals the stored size here.
  EXPECT_EQ(storage.rows.at(first), (ImageRow{first, kPng, static_cast<int64_t>(kPng.size()), clock.nowMs()}));
  EXPECT_EQ(storage.outbox, (std::vector<std::pair<std::string, int64_t>>{{first, clock.nowMs()}}));

  // With sync off a new picture still gets its row, but the outbox stays at one entry.
  storage.syncActive = false;
  images.storeImage("data:image/gif;base64,R0lG");
  storage.flush();
  EXPECT_EQ(storage.rows.size(), 2u);
  EXPECT_EQ(storage.outbox.size(), 1u);
}

// The storage's message reaches the caller unchanged, and no outbox entry announces a row that was
// never written.
TEST(ImageStore, FailedWriteSurfacesToTheCaller) {
  MemoryImageStorage storage;
  storage.failWrites = true;
  core::VirtualClock clock;
  ImageStore images(storage, clock);
  std::optional<std::string> error;
  // An empty string would mean success and nullopt no answer, so the check below tells all three
  // outcomes apart.
  images.storeImage(kPng, [&](Result<std::string> r) { error = r.ok() ? "" : r.message(); });
  storage.flush();
  EXPECT_EQ(error, "storage full");
  EXPECT_TRUE(storage.outbox.empty());
}

// Loads are shared per hash: three requests for two hashes start two reads, and each request still
// gets its own answer, in the order asked.
TEST(ImageStore, ConcurrentLoadsShareOneReadAndMissingRowsGiveNothing) {
  MemoryImageStorage storage;
  core::VirtualClock clock;
  std::vector<std::string> logs;
  ImageStore images(storage, clock, [&](const std::string& line) { logs.push_back(line); });
  std::string hash = imageHash(kPng);
  storage.rows[hash] = makeImageRow(kPng, 1);

  std::vector<std::optional<std::string>> answers;
  auto collect = [&](std::optional<std::string> v) { answers.push_back(v); };
  images.loadImage(hash, collect);
  images.loadImage(hash, collect);
  images.loadImage("missing", collect);
  EXPECT_EQ(storage.reads, 2);
  EXPECT_EQ(images.loadsInFlight(), 2u);
  storage.flush();
  EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{kPng, kPng, std::nullopt}));
  EXPECT_EQ(images.loadsInFlight(), 0u);

  images.loadImage(hash, collect);  // cached: no read, answered at once
  EXPECT_EQ(storage.reads, 2);
  EXPECT_EQ(answers.back(), kPng);

  // A failed read looks to the caller like a missing row, as both give nullopt. Only the failure
  // writes a log line, so the earlier "missing" load must not show up in logs.
  storage.failReads = true;
  images.loadImage("broken", collect);
  storage.flush();
  EXPECT_EQ(answers.back(), std::nullopt);
  EXPECT_EQ(logs, (std::vector<std::string>{"[imageStore] loadImage(broken) failed: disk on fire"}));
}

// Inlining swaps references for the picture data and extracting does the reverse. The last check
// runs one after the other and must arrive back at the starting document.
TEST(ImageStore, InlineAndExtractForBackups) {
  std::string hash = imageHash(kPng);
  // One reference lies deep in a list, one has no matching picture and one source is an ordinary
  // web address. Only the first may change.
  Json withRef = doc({p({t("x")}), ul({li({p(), node("image", {}, Json{{"src", imageRefFromHash(hash)}})})}),
                      node("image", {}, Json{{"src", imageRefFromHash("missing")}}),
                      node("image", {}, Json{{"src", "https://x/y.png"}})});
  Json inlined = inlineImages(withRef, {{hash, kPng}});
  EXPECT_EQ(inlined["content"][1]["content"][0]["content"][1]["attrs"]["src"], kPng);
  EXPECT_EQ(inlined["content"][2]["attrs"]["src"], imageRefFromHash("missing"));  // reference kept
  EXPECT_EQ(inlined["content"][3]["attrs"]["src"], "https://x/y.png");

  MemoryImageStorage storage;
  core::VirtualClock clock;
  ImageStore cache(storage, clock);
  // The same picture appears twice and must give a single row. The third image has no attrs at all
  // and must pass through as it is.
  Json twice = doc({node("image", {}, Json{{"src", kPng}}), node("image", {}, Json{{"src", kPng}}),
                    Json{{"type", "image"}}});
  // 42 is the time put on the extracted rows. The cache is optional and passed by pointer; when
  // given, it holds the picture afterwards without any storage read.
  ExtractResult extracted = extractInlineImages(twice, 42, &cache);
  ASSERT_EQ(extracted.rows.size(), 1u);
  EXPECT_EQ(extracted.rows[0], makeImageRow(kPng, 42));
  EXPECT_EQ(extracted.document["content"][0]["attrs"]["src"], imageRefFromHash(hash));
  EXPECT_EQ(extracted.document["content"][1]["attrs"]["src"], imageRefFromHash(hash));
  EXPECT_EQ(extracted.document["content"][2], Json({{"type", "image"}}));
  EXPECT_EQ(cache.getCachedImage(hash), kPng);
  EXPECT_EQ(inlineImages(extracted.document, {{hash, kPng}}), twice);
}

// The reply of a command that may answer later; nullopt while it has not.
std::optional<core::InvokeResult> invokeNow(core::CommandRegistry& registry, const std::string& name,
                                            const Json& args) {
  // Shared with the callback because a late answer may arrive after this function has returned,
  // and it must still have somewhere to write.
  auto reply = std::make_shared<std::optional<core::InvokeResult>>();
  registry.invokeAsync(name, args, [reply](core::InvokeResult r) { *reply = std::move(r); });
  return *reply;
}

// The command's reply waits for the write, even though the store caches the picture earlier. A
// page that has been told of success can therefore rely on the row.
TEST(DocumentCommands, StoreImageAnswersOnlyOnceTheRowIsWritten) {
  MemoryImageStorage storage;
  core::VirtualClock clock;
  ImageStore images(storage, clock);
  core::CommandRegistry registry;
  // No event bus is passed; storing a picture works without one.
  registerDocumentCommands(registry, {&images, nullptr, {}});

  storage.immediate = false;
  auto reply = std::make_shared<std::optional<core::InvokeResult>>();
  registry.invokeAsync("storeImage", Json{{"dataUrl", kPng}}, [reply](core::InvokeResult r) { *reply = r; });
  EXPECT_FALSE(reply->has_value());
  storage.flush();
  ASSERT_TRUE(reply->has_value());
  EXPECT_TRUE((*reply)->ok);
  EXPECT_EQ((*reply)->result["hash"], imageHash(kPng));

  // A write that fails later is the page's error, and the picture is not
  // left in the cache to vanish after a restart.
  const std::string gif = "data:image/gif;base64,R0lGOD";
  // Uses a different picture, since the first one already has its row and its cache entry.
  storage.failWrites = true;
  reply->reset();
  registry.invokeAsync("storeImage", Json{{"dataUrl", gif}}, [reply](core::InvokeResult r) { *reply = r; });
  EXPECT_FALSE(reply->has_value());
  storage.flush();
  ASSERT_TRUE(reply->has_value());
  EXPECT_FALSE((*reply)->ok);
  EXPECT_EQ((*reply)->error, "storage full");
  EXPECT_EQ(images.getCachedImage(imageHash(gif)), std::nullopt);
}

TEST(DocumentCommands, StoreAndResolvePictures) {
  MemoryImageStorage storage;
  core::VirtualClock clock;
  ImageStore images(storage, clock);
  core::EventBus events;
  std::vector<Json> emitted;
  events.subscribe([&](const std::string& name, const Json& payload) { emitted.push_back({name, payload}); });
  core::CommandRegistry registry;
  registerDocumentCommands(registry, {&images, &events, {}});

  // Storage now completes inside the call, which is what makes it valid to dereference the result
  // of invokeNow below.
  storage.immediate = true;
  auto stored = *invokeNow(registry, "storeImage", Json{{"dataUrl", kPng}});
  ASSERT_TRUE(stored.ok) << stored.error;
  std::string ref = stored.result["ref"];
  EXPECT_EQ(ref, imageRefFromHash(imageHash(kPng)));
  // Input that is not a data URL, or not even a string, is turned down with an error reply.
  EXPECT_FALSE(invokeNow(registry, "storeImage", Json{{"dataUrl", "https://x"}})->ok);
  EXPECT_FALSE(invokeNow(registry, "storeImage", Json{{"dataUrl", 5}})->ok);
  storage.failWrites = true;
  auto failed = *invokeNow(registry, "storeImage", Json{{"dataUrl", "data:image/gif;base64,R0"}});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, "storage full");
  storage.failWrites = false;

  // Resolving answers from the cache with the data URL. A reference to a missing row gives an
  // empty string, and anything that is not a picture reference is an error.
  EXPECT_EQ(registry.invoke("resolveImage", Json{{"ref", ref}}).result, kPng);
  EXPECT_EQ(registry.invoke("resolveImage", Json{{"ref", "velmora-image://none"}}).result, "");
  EXPECT_FALSE(registry.invoke("resolveImage", Json{{"ref", "https://x"}}).ok);

  // A read that completes later answers through an event.
  storage.immediate = false;
  // The rows are shared but the cache is empty, so this store has to read. A null result tells the
  // page that the answer is still on its way, unlike "" for a missing picture.
  ImageStore fresh(storage, clock);
  core::CommandRegistry registry2;
  registerDocumentCommands(registry2, {&fresh, &events, {}});
  EXPECT_EQ(registry2.invoke("resolveImage", Json{{"ref", ref}}).result, nullptr);
  storage.flush();
  // The bus is shared with the first registry, so a count of one also shows that the lookups
  // answered directly above sent no event.
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0], Json::array({"image:loaded", Json{{"hash", imageHash(kPng)}, {"dataUrl", kPng}}}));
}

}  // namespace
}  // namespace velmora::documents
