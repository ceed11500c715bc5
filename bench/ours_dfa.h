// Our engine searching through the lazy DFA (re_dfa_find: the span by the
// automaton, the groups by the backtracker inside it), behind the benchmarks'
// Engine interface, with a cache of the default bound.
#ifndef FENNICK_BENCH_OURS_DFA_H
#define FENNICK_BENCH_OURS_DFA_H

#include <cstdint>

#include "bench/ours.h"
#include "engine/engine.h"
#include "engine/lazy_dfa.h"

namespace bench {

class DfaSearcher {
 public:
  static constexpr const char* kName = "fennick-dfa";

  DfaSearcher() { re_dfa_cache_init(&cache_, RE_DFA_CACHE_DEFAULT_BYTES); }
  ~DfaSearcher() {
    Release();
    re_dfa_cache_release(&cache_);
  }
  DfaSearcher(const DfaSearcher&) = delete;
  DfaSearcher& operator=(const DfaSearcher&) = delete;

  bool Prepare(const re_program* prog) { return re_dfa_build(&dfa_, prog) == RE_OK; }

  int Find(const re_program* prog, const char* text, int32_t length, int32_t offset, int nspans,
           re_span* spans) {
    return re_dfa_find(prog, dfa_, &cache_, text, length, offset, nspans, spans);
  }

  void Release() {
    re_dfa_release(dfa_);
    dfa_ = nullptr;
  }

 private:
  re_dfa* dfa_ = nullptr;
  re_dfa_cache cache_{};
};

using OursDfaEngine = OursAdapter<DfaSearcher>;

}  // namespace bench

#endif
