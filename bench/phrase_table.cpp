// Phrase tables with many bad rows:
//   * ReportBadRows/N: parsing a table of N malformed rows (four kinds in turn, each reported
//     with its line and column). Goal: linear in N (the fitted complexity O(N), RMS within 20 %).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/l10n/l10n.h"

namespace {

std::string TableOfBadRows(int rows) {
  std::string text = "key,kind,English,Bulgarian\n";
  for (int i = 0; i < rows; ++i) {
    const std::string key = "K" + std::to_string(i);
    switch (i % 4) {
      case 0: text += key + ",txt,a,б\n"; break;              // unknown kind
      case 1: text += key + ",text,a\"b,в\n"; break;          // a quote inside an unquoted field
      case 2: text += key + ",text,a\n"; break;               // too few fields
      default: text += key + ",text,\"ab\"c,в\n"; break;      // text after a closing quote
    }
  }
  return text;
}

void ReportBadRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string text = TableOfBadRows(rows);
  for (auto _ : state) {
    const engine::PhraseTable table = engine::ParsePhraseTable(text, "bad.csv");
    benchmark::DoNotOptimize(table.errors.data());
    if (table.errors.size() != static_cast<std::size_t>(rows)) state.SkipWithError("not every row was reported");
  }
  state.SetComplexityN(rows);
  state.counters["us_per_row"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(ReportBadRows)->RangeMultiplier(4)->Range(1250, 80000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
