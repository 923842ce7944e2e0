// A data directory of realistic size for benchmarks, generated
// deterministically from a seed: folders in a tree, projects whose documents
// hold their tasks as highlights, tasks with every kind of due date, the
// user's orders and settings, a few trashed projects and folders.
//
// Default size: 10,000 projects (documents averaging 10 KB, the largest at
// 1 MB), 100,000 tasks, 500 folders. Rows are written straight into the
// database file in one transaction (the repository's one-transaction-per-
// write path would take minutes here).
#pragma once

#include <cstdint>
#include <string>

#include "app/core/status.h"

namespace velmora::bench {

struct DatasetSpec {
  int projects = 10'000;
  int tasks = 100'000;
  int folders = 500;
  int largeDocuments = 10;               // documents of about 1 MB
  int64_t averageDocumentBytes = 10'000;  // over all documents, the large ones included
  uint32_t seed = 1;
};

// Writes the data directory `dir` (created if needed; an existing database
// in it is replaced).
Status makeDataset(const std::string& dir, const DatasetSpec& spec = {});

// The shared dataset of the default spec, generated on first use and kept
// for later runs: $VELMORA_BENCH_DATA, else <temp>/velmora-bench-dataset.
// Returns the data directory. Aborts the process when it cannot be made.
const std::string& sharedDataset();

}  // namespace velmora::bench
