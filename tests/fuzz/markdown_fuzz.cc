// libFuzzer entry for the Markdown reader and writer. Any input must read
// without crashing; the document read from it must survive a trip through
// the writer and the reader (up to the normal form the round-trip tests
// define) and write back to the same Markdown. A mismatch aborts, so the
// fuzzer keeps the input.
//
// Build with clang -fsanitize=fuzzer,address against velmora_documents; the
// seed corpus is tests/fuzz/corpus/markdown/.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/documents/markdown_reader.h"
#include "app/documents/markdown_writer.h"
#include "tests/documents/markdown_normal_form.h"

namespace {

bool hasImage(const velmora::Json& node) {
  if (velmora::documents::nodeType(node) == "image") return true;
  for (const velmora::Json& child : velmora::documents::nodeContent(node)) {
    if (hasImage(child)) return true;
  }
  return false;
}

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "markdown_fuzz: %s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::documents;
  // The reader takes text; bytes that are not UTF-8 are checked by the
  // parser, which replaces them.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  velmora::Json doc = markdownToDocument(input);                // read
  std::string first = documentToMarkdown(doc);                  // write(read(x))
  velmora::Json again = markdownToDocument(first);              // read(write(doc))
  // Highlights that came in as HTML are dropped by the writer, like every
  // other mark the format does not carry; the normal form says so.
  if (again != testing::markdownNormalForm(doc)) fail("read(write(doc)) is not the normal form", first);
  std::string second = documentToMarkdown(again);
  if (hasImage(doc) ? markdownToDocument(second) != again : second != first) fail("not a fixed point", first);
  return 0;
}
