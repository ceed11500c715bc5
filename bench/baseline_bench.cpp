// The baseline: our engine alone on a generated 1 MB text, finding every
// match of a literal, a pattern with a first-character hint, digits and a
// group loop. A quick reference for any change to the matcher.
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

void FindAll(benchmark::State& state, const char* pattern) {
  re_program* prog = nullptr;
  if (re_compile(&prog, pattern) != RE_OK) {
    state.SkipWithError("pattern refused");
    return;
  }
  long count = 0;
  for (auto _ : state) {
    count = CountMatches(prog, Text());
    benchmark::DoNotOptimize(count);
  }
  state.counters["matches"] = static_cast<double>(count);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Text().size()));
  re_release(prog);
}

}  // namespace

BENCHMARK_CAPTURE(FindAll, literal, "Moriarty")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FindAll, must_text, "[a-z]*Moriarty")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FindAll, first_char, "w[a-z]*ing")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FindAll, digits, "\\d+")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FindAll, group_loop, "((the|of|and) )+[a-z]+")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
