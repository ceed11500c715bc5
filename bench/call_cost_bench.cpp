// What one search costs before it reads the text: one search of a short text
// per iteration, through re_search (which plans the program on every call),
// through re_find on a prepared matcher (planned once), and through the peers'
// own single searches, for patterns of each strategy.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/peers.h"
#include "engine/engine.h"

namespace {

// Short, so that the cost of the call, not of reading, is what is measured.
const char kText[] = "The quick brown Holmes of 1895 met Sherlock";

const char* const kPatterns[] = {
    "Sherlock",
    "H[a-z]*s",
    "[0-9]+",
    "[Ss]herlock|[Hh]olmes|[Ww]atson",
    "Sherlock|Holmes|Watson|Irene|Adler|Lestrade|Moriarty|Hudson|Mycroft|Baker|Street|London",
    "([A-Z][a-z]+) ([A-Z][a-z]+)",
    "^The ",
    "zqj",
    "(\\w+\\s?)*$",  // the reverse DFA from the end
    "(a|aa)*c",       // the lazy DFA
};

void OursSearch(benchmark::State& state, const char* pattern) {
  re_program* prog = nullptr;
  if (re_compile(&prog, pattern) != RE_OK) {
    state.SkipWithError("pattern refused");
    return;
  }
  re_span spans[4];
  const int nspans = re_nsubexp(prog) < 4 ? re_nsubexp(prog) : 4;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        re_search(prog, kText, static_cast<int32_t>(sizeof kText - 1), 0, nspans, spans, nullptr));
  }
  re_release(prog);
}

#ifndef FENNICK_BENCH_NO_PREPARED
void OursFind(benchmark::State& state, const char* pattern) {
  re_program* prog = nullptr;
  re_matcher* matcher = nullptr;
  re_scratch* scratch = nullptr;
  if (re_compile(&prog, pattern) != RE_OK || re_prepare(&matcher, prog) != RE_OK ||
      re_scratch_new(&scratch) != RE_OK) {
    state.SkipWithError("pattern refused");
    return;
  }
  re_span spans[4];
  const int nspans = re_nsubexp(prog) < 4 ? re_nsubexp(prog) : 4;
  for (auto _ : state) {
    benchmark::DoNotOptimize(re_find(matcher, scratch, kText, static_cast<int32_t>(sizeof kText - 1),
                                     0, nspans, spans, nullptr));
  }
  state.SetLabel(re_matcher_strategy(matcher));
  re_scratch_release(scratch);
  re_matcher_release(matcher);
  re_release(prog);
}
#endif

std::vector<std::unique_ptr<bench::Engine>>& Peers() {
  static std::vector<std::unique_ptr<bench::Engine>> peers = bench::MakePeers();
  return peers;
}

void PeerSearch(benchmark::State& state, bench::Engine* engine, const char* pattern) {
  if (!engine->Available() || !engine->Compile(pattern)) {
    state.SkipWithError("n/a");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine->Search(kText, sizeof kText - 1));
  }
}

int RegisterAll() {
  for (const char* pattern : kPatterns) {
    const std::string name = std::string("call/") + pattern + "/";
    benchmark::RegisterBenchmark((name + "fennick re_search").c_str(), OursSearch, pattern);
#ifndef FENNICK_BENCH_NO_PREPARED
    benchmark::RegisterBenchmark((name + "fennick re_find").c_str(), OursFind, pattern);
#endif
    for (auto& peer : Peers()) {
      benchmark::RegisterBenchmark((name + peer->Name()).c_str(), PeerSearch, peer.get(), pattern);
    }
  }
  return 0;
}

const int registered = RegisterAll();

}  // namespace

BENCHMARK_MAIN();
