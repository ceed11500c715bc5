// The literal set alone over the haystack and the haystack repeated to about
// 16 MB, through each of its paths: every hit counted, each search going on
// past the last hit's start. Sets from the comparison's workloads, expanded
// from their programs, and one word ignoring case (64 literals); memchr for
// an absent byte as the ceiling of reading the text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/haystack.h"
#include "engine/class_run.h"
#include "engine/engine.h"
#include "engine/literal_set.h"

namespace {

// Times the literal-set and class-run searches on each path reported as available, over the
// haystack and its repetition. A set is made by compiling an expression, expanding the program
// into literals and assigning those to the set. main loads the texts and builds the sets first,
// because the benchmarks are registered with pointers to them and run only near its end. A missing
// haystack, or an expression that yields no set or class run, ends the program with status 1
// before anything is timed.
struct SetCase {
  const char* name;
  const char* expr;
};

const SetCase kSets[] = {
    {"five names", "Sherlock|Holmes|Watson|Irene|Adler"},
    {"twelve words",
     "Sherlock|Holmes|Watson|Irene|Adler|Lestrade|Moriarty|Hudson|Mycroft|Baker|Street|London"},
    {"case-varied words", "[Ss]herlock|[Hh]olmes|[Ww]atson"},
    {"holmes in any case", "[Hh][Oo][Ll][Mm][Ee][Ss]"},
};

const std::pair<re_litset_path, const char*> kPaths[] = {
    {re_litset_path::plain, "plain"},
    {re_litset_path::rare_bytes, "rare_bytes"},
    {re_litset_path::ssse3, "ssse3"},
    {re_litset_path::avx2, "avx2"},
};

std::string g_small;
std::string g_large;
std::vector<re_literal_set> g_sets;

bool BuildSet(const char* expr, re_literal_set* set) {
  re_program* prog = nullptr;
  if (re_compile(&prog, expr) != RE_OK) {
    return false;
  }
  re_literal_expansion expansion{};
  const bool expanded = re_expand_literals(prog, &expansion);
  // Released ahead of the check, so that a refused expansion frees the program too; from here on
  // only expansion is read.
  re_release(prog);
  if (!expanded) {
    return false;
  }
  // assign takes an array of pointers, so the start of each literal is gathered here, in the same
  // order as the lengths.
  const char* pointers[RE_LITSET_MAX];
  for (int i = 0; i < expansion.count; ++i) {
    pointers[i] = expansion.bytes[i];
  }
  return set->assign(pointers, expansion.lengths, expansion.count, expansion.folds);
}

void RunSet(benchmark::State& state, const re_literal_set* set, re_litset_path path,
            const std::string* text) {
  long hits = 0;
  for (auto _ : state) {
    // Reset in each iteration, so the counter reports the hits of one pass and not a total that
    // grows with the iteration count.
    hits = 0;
    re_litset_hit hit{};
    std::size_t from = 0;
    while (set->find_with(path, text->data(), text->size(), from, &hit)) {
      ++hits;
      // Going on from start + 1 and not from the hit's end lets overlapping hits count: a literal
      // "aa" in "aaaa" would be hit at 0, 1 and 2, where resuming at the end would give 0 and 2.
      from = hit.start + 1;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text->size()));
}

// Every match of a class-run program, each search from the last match's end.
void RunClassRun(benchmark::State& state, const re_class_run* run, re_class_run_path path,
                 const std::string* text) {
  long matches = 0;
  for (auto _ : state) {
    matches = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    // end is both the offset to search from and the place for the new match's end. The loop
    // advances only if matches are not empty; H[a-z]*s takes at least two bytes, so end moves on
    // each time.
    while (run->find_with(path, text->data(), text->size(), end, &start, &end)) {
      ++matches;
    }
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text->size()));
}

void RunMemchr(benchmark::State& state, const std::string* text) {
  for (auto _ : state) {
    // memchr stops at the first hit while the byte count below assumes the whole text, so the
    // throughput is right only for a text without this byte.
    benchmark::DoNotOptimize(std::memchr(text->data(), '\x01', text->size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text->size()));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string haystack = bench::LoadHaystack();
  if (haystack.empty()) {
    std::fprintf(stderr, "literal_set_bench: no haystack (set %s)\n", bench::kHaystackEnv);
    return 1;
  }
  g_small = haystack;
  g_large = bench::Repeat(haystack, bench::kLargeHaystackBytes);
  // The sizes are fixed labels for the benchmark names; the throughput is computed from the real
  // text lengths.
  const std::pair<const std::string*, const char*> texts[] = {{&g_small, "594 KB"},
                                                              {&g_large, "17 MB"}};
  for (const auto& [text, size] : texts) {
    benchmark::RegisterBenchmark((std::string("memchr/") + size).c_str(), RunMemchr, text)
        ->Unit(benchmark::kMillisecond);
  }
  // Sized once, before any address is taken: growing the vector later could move the sets and
  // leave the registered pointers dangling.
  g_sets.resize(sizeof kSets / sizeof kSets[0]);
  for (std::size_t i = 0; i < g_sets.size(); ++i) {
    if (!BuildSet(kSets[i].expr, &g_sets[i])) {
      std::fprintf(stderr, "literal_set_bench: %s expands into no set\n", kSets[i].name);
      return 1;
    }
    for (const auto& [path, name] : kPaths) {
      // An unavailable path is left out of the list, so the registered names can differ from one
      // machine to another.
      if (!re_literal_set::path_available(path)) {
        continue;
      }
      for (const auto& [text, size] : texts) {
        const std::string id = std::string(kSets[i].name) + "/" + name + "/" + size;
        benchmark::RegisterBenchmark(id.c_str(), RunSet, &g_sets[i], path, text)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  static re_class_run run;
  re_program* prog = nullptr;
  // The order matters: assign runs only once prog holds a compiled program.
  if (re_compile(&prog, "H[a-z]*s") != RE_OK || !run.assign(prog)) {
    std::fprintf(stderr, "literal_set_bench: H[a-z]*s is no class run\n");
    return 1;
  }
  for (const auto& [path, name] :
       {std::pair{re_class_run_path::plain, "plain"}, std::pair{re_class_run_path::avx2, "avx2"}}) {
    for (const auto& [text, size] : texts) {
      if (re_class_run::path_available(path)) {
        const std::string id = std::string("H[a-z]*s class run/") + name + "/" + size;
        benchmark::RegisterBenchmark(id.c_str(), RunClassRun, &run, path, text)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  // Registration has to be complete by now, since the run picks from the benchmarks registered so
  // far.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  re_release(prog);
  return 0;
}
