// DocumentReader: reads one project's documents on the calling thread,
// through a read-only connection of its own.
//
// Why a connection on the core thread rather than a job on the writer
// thread: the store's actions are synchronous (moving a task cuts the
// source document within the same call), a row of a WAL database reads in a
// few milliseconds even at 1 MB, and a WAL reader never waits for the
// writer, however long the writer's current group is. The price is that it
// sees committed rows only: the store reads a document here only while no
// write of that document is pending or in flight (the pins of
// app/store/document_cache.h), so the row it reads is the latest.
//
// The connection opens on first use; the file must already have been
// opened (and upgraded) by the writer.
//
// Thread: one thread at a time (the core loop).
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/core/status.h"
#include "app/db/rows.h"
#include "app/records/project.h"

namespace velmora::store {

// The documents of a row from its two columns (rows.h); an error when one
// does not parse.
Result<ProjectDocuments> parseDocumentColumns(const DocumentColumns& columns);

class DocumentReader {
 public:
  DocumentReader(std::string path, int busyTimeoutMs) : path_(std::move(path)), busyTimeoutMs_(busyTimeoutMs) {}
  ~DocumentReader();
  DocumentReader(const DocumentReader&) = delete;
  DocumentReader& operator=(const DocumentReader&) = delete;

  // nullopt when no row has that id.
  Result<std::optional<ProjectDocuments>> read(std::string_view projectId);
  // Closes the connection (it reopens on the next read).
  void close();

 private:
  Status open();

  std::string path_;
  int busyTimeoutMs_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
};

}  // namespace velmora::store
