// The picture store's storage over the local database: the images table
// (one row per hash, its record as {hash, data, size, createdAt}) and the
// outbox of the database's sync flag.
//
// Every operation runs on the database's writer thread, in order with the
// repository's writes; completions come back through the database's executor
// (the core loop in the program).
#pragma once

#include "app/documents/image_store.h"
#include "app/db/store_database.h"

namespace velmora::documents {

class SqliteImageStorage final : public ImageStorage {
 public:
  // `db` must outlive this object.
  explicit SqliteImageStorage(store::StoreDatabase& db) : db_(db) {}

  void getImage(const std::string& hash, ReadDone done) override;
  // Check and write are one transaction, so two stores of one picture never
  // both report a new row.
  void putImageIfAbsent(const ImageRow& row, PutDone done) override;
  void enqueueImageUpsert(const std::string& hash, int64_t at) override;

 private:
  store::StoreDatabase& db_;
};

// Reads a stored images row; fails when `data` is not a string.
Result<ImageRow> imageRowFromJson(const Json& row);

}  // namespace velmora::documents
