/*
 * Runs picture reads and writes as jobs handed to the database, each with a callback for its
 * result. Reads pass through imageRowFromJson, which insists on the data but fills in the other
 * fields when they are absent. A put reports whether it wrote the row, which the picture store
 * uses to decide on an outbox entry.
 */
#include "app/documents/image_storage_sqlite.h"

#include <memory>

#include "app/db/database.h"
#include "app/db/outbox.h"
#include "app/db/rows.h"

namespace velmora::documents {

Result<ImageRow> imageRowFromJson(const Json& row) {
  if (!row.is_object() || !row.contains("data") || !row["data"].is_string()) {
    return Result<ImageRow>::Error("images row without data");
  }
  ImageRow out;
  out.hash = row.value("hash", std::string());
  out.data = row["data"].get<std::string>();
  // Without a numeric size the byte length stands in, which equals the UTF-16 count for ASCII
  // data.
  out.size = row.contains("size") && row["size"].is_number() ? row["size"].get<int64_t>()
                                                             : static_cast<int64_t>(out.data.size());
  out.createdAt = row.contains("createdAt") && row["createdAt"].is_number() ? row["createdAt"].get<int64_t>() : 0;
  return out;
}

void SqliteImageStorage::getImage(const std::string& hash, ReadDone done) {
  using Value = std::optional<ImageRow>;
  db_.run<Value>(
      [hash](store::Database& db) -> Result<Value> {
        auto row = store::getRow(db, store::Table::kImages, hash);
        if (!row.ok()) return row.status();
        // A missing row is a success with an empty value, so callers can tell it from a failed
        // read.
        if (!row.value()) return Value();
        auto image = imageRowFromJson(*row.value());
        if (!image.ok()) return image.status();
        return Value(std::move(image.value()));
      },
      std::move(done));
}

void SqliteImageStorage::putImageIfAbsent(const ImageRow& row, PutDone done) {
  db_.run<bool>(
      [row](store::Database& db) -> Result<bool> {
        bool written = false;
        Status status = store::inTransaction(db, [&]() -> Status {
          auto existing = store::getRow(db, store::Table::kImages, row.hash);
          if (!existing.ok()) return existing.status();
          // The early Ok leaves `written` false, which tells the caller that the row was already
          // there.
          if (existing.value()) return Status::Ok();
          written = true;
          return store::putRow(db, store::Table::kImages, row.toJson());
        });
        if (!status.ok()) return status;
        return written;
      },
      std::move(done));
}

void SqliteImageStorage::enqueueImageUpsert(const std::string& hash, int64_t at) {
  db_.enqueueOutbox(store::OutboxEntry{std::string(store::kOutboxImages), hash, store::OutboxOp::kUpsert, at});
}

}  // namespace velmora::documents
