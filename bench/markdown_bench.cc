// Markdown conversion throughput on generated 1 MB and 50 MB files, in both
// directions (bytes processed = the Markdown text's size), and the time the
// reader takes on inputs built to make a parser slow.
#include <benchmark/benchmark.h>

#include <string>

#include "app/documents/markdown_reader.h"
#include "app/documents/markdown_writer.h"

namespace {

// Times the Markdown reader and writer on text repeated to a wanted size, and the reader alone on
// inputs with extreme nesting or unclosed markers. Each benchmark builds its input before the
// timed loop, so only the conversion is measured. DoNotOptimize keeps the compiler from dropping a
// result nobody reads. The byte count set after the loop turns the time into a throughput, which
// makes inputs of different sizes comparable.
std::string markdownOfSize(size_t bytes);

std::string oneMegabyteOfMarkdown() { return markdownOfSize(1u << 20); }

std::string markdownOfSize(size_t bytes) {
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
  // Whole sections are appended, so no construct is cut off at the end. The text may therefore
  // pass the wanted size by less than one section, and the extra reserve covers that without a
  // reallocation.
  out.reserve(bytes + section.size());
  while (out.size() < bytes) out += section;
  return out;
}

void BM_MarkdownToDocument50MB(benchmark::State& state) {
  const std::string md = markdownOfSize(50u << 20);
  for (auto _ : state) {
    benchmark::DoNotOptimize(velmora::documents::markdownToDocument(md));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(md.size()));
}
// The iteration count is fixed at one, since the library would otherwise choose how often to
// repeat a 50 MB conversion.
BENCHMARK(BM_MarkdownToDocument50MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DocumentToMarkdown50MB(benchmark::State& state) {
  // The document is parsed outside the loop, so the reader's time does not count here.
  const velmora::Json doc = velmora::documents::markdownToDocument(markdownOfSize(50u << 20));
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = velmora::documents::documentToMarkdown(doc);
    // The size comes from the text written, not from the generated input, because the writer need
    // not reproduce that input byte for byte.
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_DocumentToMarkdown50MB)->Unit(benchmark::kMillisecond)->Iterations(2);

// Inputs that make naive parsers quadratic or deep: the reader must stay
// linear and bounded.
std::string pathological(int which) {
  switch (which) {
    case 0: return std::string(100000, '>') + " deep quote\n";
    case 1: {
      std::string lists;
      // Item i is indented by 2 * i spaces, one level deeper than the item before it. The last has
      // 9,998 spaces, and the whole text comes to about 25 MB, nearly all of it indentation.
      for (int i = 0; i < 5000; ++i) lists += std::string(static_cast<size_t>(i) * 2, ' ') + "- item\n";
      return lists;
    }
    case 2: return std::string(100000, '`');
    case 3: return std::string(1u << 20, '[');
    case 4: {
      std::string runs;
      // Runs of 1 to 1,999 backticks, about 2 MB in all. A code span closes only at a run of equal
      // length, and no two runs here are equal, so a search for the closing run fails each time.
      for (int i = 1; i < 2000; ++i) runs += std::string(static_cast<size_t>(i), '`') + "x";
      return runs;
    }
    case 5: {
      std::string emphasis;
      // Each marker follows a space or the start of the text and precedes a letter, so it can open
      // emphasis but not close it. That leaves 200,000 openers pending.
      for (int i = 0; i < 100000; ++i) emphasis += "*a _b ";
      return emphasis;
    }
    default: {
      std::string html;
      for (int i = 0; i < 20000; ++i) html += "<div>";
      return html + "x";
    }
  }
}

void BM_MarkdownPathological(benchmark::State& state) {
  const std::string md = pathological(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(velmora::documents::markdownToDocument(md));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(md.size()));
}
// 0 nested quotes, 1 nested lists, 2 100,000 backticks, 3 1 MB of "[",
// 4 growing backtick runs, 5 unclosed emphasis, 6 unclosed HTML elements.
BENCHMARK(BM_MarkdownPathological)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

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
