// make_dataset DIR [--projects N] [--tasks N] [--folders N] [--large N] [--seed N]
// Writes a benchmark data directory (see dataset.h); `velmora --data-dir DIR`
// opens it like any other.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/dataset.h"

// Turns the command line into a DatasetSpec and hands it to makeDataset, which does the writing.
// Options are read as flag and value pairs after the directory; one that is not given keeps the
// spec's default, and a repeated one takes its last value. Exit status 2 means the arguments were
// refused before anything was written, 1 that makeDataset failed.
int main(int argc, char** argv) {
  using velmora::bench::DatasetSpec;
  // A leading dash counts as a forgotten directory, so "--projects 10" alone prints the usage.
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s DIR [--projects N] [--tasks N] [--folders N] [--large N] [--seed N]\n", argv[0]);
    return 2;
  }
  DatasetSpec spec;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    long value = std::strtol(argv[i + 1], nullptr, 10);
    if (flag == "--projects") spec.projects = static_cast<int>(value);
    else if (flag == "--tasks") spec.tasks = static_cast<int>(value);
    else if (flag == "--folders") spec.folders = static_cast<int>(value);
    else if (flag == "--large") spec.largeDocuments = static_cast<int>(value);
    else if (flag == "--seed") spec.seed = static_cast<uint32_t>(value);
    else {
      std::fprintf(stderr, "unknown option %s\n", flag.c_str());
      return 2;
    }
  }
  // Tasks and folders may be zero, projects may not.
  if (spec.projects < 1 || spec.tasks < 0 || spec.folders < 0) {
    std::fprintf(stderr, "counts must be positive\n");
    return 2;
  }
  auto s = velmora::bench::makeDataset(argv[1], spec);
  if (!s.ok()) {
    std::fprintf(stderr, "make_dataset: %s\n", s.message().c_str());
    return 1;
  }
  std::printf("%s: %d projects, %d tasks, %d folders\n", argv[1], spec.projects, spec.tasks, spec.folders);
  return 0;
}
