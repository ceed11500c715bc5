// Our engine searching through the lazy DFA (re_dfa_find: the span by the
// automaton, the groups by the backtracker inside it), behind the benchmarks'
// Engine interface, with a cache of the default bound.
#ifndef FENNICK_BENCH_OURS_DFA_H
#define FENNICK_BENCH_OURS_DFA_H

#include <string>

#include "bench/peers.h"
#include "engine/engine.h"
#include "engine/lazy_dfa.h"

namespace bench {

class OursDfaEngine final : public Engine {
 public:
  static constexpr int kMaxSpans = 16;  // as OursEngine

  OursDfaEngine() { re_dfa_cache_init(&cache_, RE_DFA_CACHE_DEFAULT_BYTES); }
  ~OursDfaEngine() override {
    Drop();
    re_dfa_cache_release(&cache_);
  }
  OursDfaEngine(const OursDfaEngine&) = delete;
  OursDfaEngine& operator=(const OursDfaEngine&) = delete;
  const char* Name() const override { return "fennick-dfa"; }

  bool Compile(const std::string& pattern) override {
    Drop();
    if (re_compile(&prog_, pattern.c_str()) != RE_OK) {
      return false;
    }
    if (re_dfa_build(&dfa_, prog_) != RE_OK) {
      Drop();
      return false;
    }
    const int groups = re_nsubexp(prog_);
    groups_ = groups < kMaxSpans ? groups : kMaxSpans;
    return true;
  }

  long CountAll(const char* text, std::size_t len, bool read_groups) override {
    const int nspans = read_groups ? groups_ : 1;
    long count = 0;
    std::size_t offset = 0;
    while (offset <= len) {
      const int rc = re_dfa_find(prog_, dfa_, &cache_, text, static_cast<int32_t>(len),
                                 static_cast<int32_t>(offset), nspans, spans_);
      if (rc < 0) {
        return -1;
      }
      if (rc == 0) {
        break;
      }
      ++count;
      if (read_groups) {
        for (int i = 0; i < nspans; ++i) {
          g_group_sink = g_group_sink + spans_[i].start + spans_[i].end;
        }
      }
      const auto end = static_cast<std::size_t>(spans_[0].end);
      offset = spans_[0].end == spans_[0].start ? end + 1 : end;
    }
    return count;
  }

  Outcome Search(const char* text, std::size_t len) override {
    const int rc = re_dfa_find(prog_, dfa_, &cache_, text, static_cast<int32_t>(len), 0, 1, spans_);
    return rc == 1 ? Outcome::kMatch : rc == 0 ? Outcome::kNoMatch : Outcome::kGaveUp;
  }

 private:
  void Drop() {
    re_dfa_release(dfa_);
    dfa_ = nullptr;
    re_release(prog_);
    prog_ = nullptr;
  }

  re_program* prog_ = nullptr;
  re_dfa* dfa_ = nullptr;
  re_dfa_cache cache_{};
  int groups_ = 1;
  re_span spans_[kMaxSpans] = {};
};

}  // namespace bench

#endif
