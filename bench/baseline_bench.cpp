// The baseline: our engine alone on a generated 1 MB text, finding every
// match of a literal, a pattern with a first-character hint, digits and a
// group loop. A quick reference for any change to the matcher. The same
// find-all through re_search from each offset, without and with its record,
// shows what the statistics cost a search that asks for them.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "bench/haystack.h"
#include "engine/engine.h"

namespace {

// Large enough to leave the caches of a small machine; small to generate.
constexpr std::size_t kTextBytes = 1u << 20;

const std::string& Text() {
  static const std::string text = bench::GenerateText(kTextBytes);
  return text;
}

// Every non-overlapping match, searching on from each match's end.
long CountMatches(const re_program* prog, const std::string& text) {
  re_span span[1] = {};
  long count = 0;
  std::size_t offset = 0;
  while (offset <= text.size() && regexec(prog, text.c_str() + offset, 1, span) == 1) {
    ++count;
    const std::size_t end = offset + static_cast<std::size_t>(span[0].end);
    offset = span[0].end == span[0].start ? end + 1 : end;
  }
  return count;
}

// The same through the offset search, with a record when stats is set.
long CountMatchesFromOffsets(const re_program* prog, const std::string& text,
                             re_search_stats* stats) {
  re_span span[1] = {};
  long count = 0;
  const auto length = static_cast<int32_t>(text.size());
  int32_t offset = 0;
  while (offset <= length && re_search(prog, text.c_str(), length, offset, 1, span, stats) == 1) {
    ++count;
    offset = span[0].end == span[0].start ? span[0].end + 1 : span[0].end;
  }
  return count;
}

enum class Entry { kRegexec, kSearch, kSearchWithStats };

void FindAllBy(benchmark::State& state, const char* pattern, Entry entry) {
  re_program* prog = nullptr;
  if (re_compile(&prog, pattern) != RE_OK) {
    state.SkipWithError("pattern refused");
    return;
  }
  long count = 0;
  re_search_stats stats;
  for (auto _ : state) {
    count = entry == Entry::kRegexec
                ? CountMatches(prog, Text())
                : CountMatchesFromOffsets(prog, Text(),
                                          entry == Entry::kSearchWithStats ? &stats : nullptr);
    benchmark::DoNotOptimize(count);
  }
  state.counters["matches"] = static_cast<double>(count);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Text().size()));
  re_release(prog);
}

void FindAll(benchmark::State& state, const char* pattern) {
  FindAllBy(state, pattern, Entry::kRegexec);
}
void FindAllSearch(benchmark::State& state, const char* pattern) {
  FindAllBy(state, pattern, Entry::kSearch);
}
void FindAllStats(benchmark::State& state, const char* pattern) {
  FindAllBy(state, pattern, Entry::kSearchWithStats);
}

}  // namespace

BENCHMARK_CAPTURE(FindAll, literal, "Moriarty")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FindAll, must_text, "[a-z]*Moriarty")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FindAll, first_char, "w[a-z]*ing")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FindAll, digits, "\\d+")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FindAll, group_loop, "((the|of|and) )+[a-z]+")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FindAllSearch, first_char, "w[a-z]*ing")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FindAllSearch, group_loop, "((the|of|and) )+[a-z]+")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FindAllStats, first_char, "w[a-z]*ing")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FindAllStats, group_loop, "((the|of|and) )+[a-z]+")
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
