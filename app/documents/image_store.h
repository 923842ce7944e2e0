// The picture store: pictures are kept once per content hash in the images
// table, and resolved hashes are cached in memory for the life of the process
// (never trimmed). Loads of one hash share one storage read: while a read is
// in flight, later requests wait on it.
//
// Thread: the core thread only. Storage completions are callbacks that run on
// the core thread, possibly before the call that started them returns.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/core/clock.h"
#include "app/core/json.h"
#include "app/core/status.h"

namespace velmora::documents {

// One row of the images table.
struct ImageRow {
  std::string hash;
  std::string data;  // the data URL
  int64_t size = 0;  // length of `data` in characters
  int64_t createdAt = 0;

  Json toJson() const;  // {hash, data, size, createdAt}
  bool operator==(const ImageRow&) const = default;
};

// A row for `dataUrl` written at `nowMs`; `size` counts UTF-16 units, as the
// length of a JavaScript string does (a data URL is ASCII, so it is its byte length).
ImageRow makeImageRow(const std::string& dataUrl, int64_t nowMs);

// What the picture store needs from the database.
class ImageStorage {
 public:
  virtual ~ImageStorage() = default;
  using ReadDone = std::function<void(Result<std::optional<ImageRow>>)>;
  using PutDone = std::function<void(Result<bool>)>;  // true when the row was written

  // Reads the row of `hash`; none when there is no such row.
  virtual void getImage(const std::string& hash, ReadDone done) = 0;
  // Writes `row` unless a row with its hash exists, which is left untouched.
  virtual void putImageIfAbsent(const ImageRow& row, PutDone done) = 0;
  // Records the outbox entry (table "images", entity the hash, op "upsert",
  // time `at`); does nothing while sync is not active.
  virtual void enqueueImageUpsert(const std::string& hash, int64_t at) = 0;
};

class ImageStore {
 public:
  using Log = std::function<void(const std::string&)>;
  // `storage` and `clock` must outlive the store. `log` defaults to stderr.
  ImageStore(ImageStorage& storage, const core::Clock& clock, Log log = {});

  using StoreDone = std::function<void(Result<std::string>)>;
  // Hashes and caches the data URL at once and returns the hash; writes the
  // row when the table has none (recording the outbox entry while sync is
  // active). `done` gets the hash once the write finished, or its failure;
  // a failed write also takes the data URL out of the cache again.
  std::string storeImage(const std::string& dataUrl, StoreDone done = {});

  using LoadDone = std::function<void(std::optional<std::string>)>;
  // The data URL of `hash`: from the cache (then `done` runs before this
  // returns), else from the read already in flight for the hash, else from a
  // new read. A missing row or a failed read gives none; failures are logged
  // as "[imageStore] loadImage(<hash>) failed".
  void loadImage(const std::string& hash, LoadDone done);

  std::optional<std::string> getCachedImage(const std::string& hash) const;
  void remember(const std::string& hash, const std::string& dataUrl);
  size_t loadsInFlight() const { return loading_.size(); }

 private:
  ImageStorage& storage_;
  const core::Clock& clock_;
  Log log_;
  std::unordered_map<std::string, std::string> resolved_;
  std::unordered_map<std::string, std::vector<LoadDone>> loading_;
};

// A copy of `doc` in which every image whose src is a reference with an
// entry in `dataByHash` carries that data URL instead (for backups).
Json inlineImages(const Json& doc, const std::unordered_map<std::string, std::string>& dataByHash);

struct ExtractResult {
  Json document;
  std::vector<ImageRow> rows;  // one per distinct hash, createdAt = nowMs
};
// A copy of `doc` in which every image whose src starts with "data:" carries
// the reference of its hash instead. Each data URL also goes into `cache`
// when one is given. The caller writes the rows.
ExtractResult extractInlineImages(const Json& doc, int64_t nowMs, ImageStore* cache = nullptr);

}  // namespace velmora::documents
