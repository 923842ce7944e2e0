// Markdown conversion throughput on a generated 1 MB file, in both
// directions (bytes processed = the Markdown text's size).
#include <benchmark/benchmark.h>

#include <string>

#include "app/documents/markdown_reader.h"
#include "app/documents/markdown_writer.h"

namespace {

std::string oneMegabyteOfMarkdown() {
  const std::string section =
      "## Release checklist\n\n"
      "Some *emphasis*, **strong text**, ~~struck~~ words, `inline code` and a "
      "[link](https://example.com/docs?page=1). Plain sentences make up most of a "
      "project description, so they come more than once in every section.\n"
      "A soft line break continues the paragraph here.\n\n"
      "- first item\n- second item with **bold**\n  - nested item\n  - another nested\n\n"
      "1. ordered one\n2. ordered two\n\n"
      "- [ ] open task\n- [x] finished task\n\n"
      "> A quoted remark with *style*.\n\n"
      "| Column | Value | Note |\n|:--|:-:|--:|\n| a | 1 | left |\n| b | 2 | right |\n\n"
      "```js\nfunction add(a, b) {\n  return a + b;\n}\n```\n\n"
      "<u>underlined</u> and <mark>marked</mark> raw HTML.\n\n---\n\n";
  std::string out;
  out.reserve((1u << 20) + section.size());
  while (out.size() < (1u << 20)) out += section;
  return out;
}

void BM_MarkdownToDocument(benchmark::State& state) {
  const std::string md = oneMegabyteOfMarkdown();
  for (auto _ : state) {
    benchmark::DoNotOptimize(velmora::documents::markdownToDocument(md));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(md.size()));
}
BENCHMARK(BM_MarkdownToDocument)->Unit(benchmark::kMillisecond);

void BM_DocumentToMarkdown(benchmark::State& state) {
  const std::string md = oneMegabyteOfMarkdown();
  const velmora::Json doc = velmora::documents::markdownToDocument(md);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = velmora::documents::documentToMarkdown(doc);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_DocumentToMarkdown)->Unit(benchmark::kMillisecond);

void BM_MarkdownToPmHtml(benchmark::State& state) {
  const std::string md = oneMegabyteOfMarkdown();
  for (auto _ : state) {
    benchmark::DoNotOptimize(velmora::documents::markdownToPmHtml(md));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(md.size()));
}
BENCHMARK(BM_MarkdownToPmHtml)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
