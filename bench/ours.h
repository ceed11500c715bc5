// Our engine behind the benchmarks' Engine interface: OursAdapter holds the
// compiled program and counts or searches through a searcher, one for each
// way our engine searches. OursEngine: re_find on a matcher prepared once,
// with the offset and the text's length, or the plain matcher without its
// failure memo (the engine's internal entry point with that option), for the
// scaling run's comparison. The lazy DFA's searcher is in ours_dfa.h.
#ifndef FENNICK_BENCH_OURS_H
#define FENNICK_BENCH_OURS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/peers.h"
#include "engine/engine.h"
#include "engine/match_state.h"

namespace bench {

// Searcher: static constexpr const char* kName; bool Prepare(const re_program*)
// (false when it cannot serve the program); int Find(prog, text, length,
// offset, nspans, spans), as re_search answers; void Release(), after which
// Prepare may be called again.
template <class Searcher>
class OursAdapter final : public Engine {
 public:
  // Spans read per match: the workloads have at most a few groups.
  static constexpr int kMaxSpans = 16;

  template <class... Args>
  explicit OursAdapter(Args&&... args) : searcher_(static_cast<Args&&>(args)...) {}
  ~OursAdapter() override { Release(); }
  OursAdapter(const OursAdapter&) = delete;
  OursAdapter& operator=(const OursAdapter&) = delete;
  const char* Name() const override { return Searcher::kName; }

  bool Compile(const std::string& pattern) override {
    Release();
    if (re_compile(&prog_, pattern.c_str()) != RE_OK || !searcher_.Prepare(prog_)) {
      Release();
      return false;
    }
    const int groups = re_nsubexp(prog_);
    groups_ = groups < kMaxSpans ? groups : kMaxSpans;
    return true;
  }

  // The text is searched on from each match's end, given the offset and the
  // length, so no search measures the rest of the text.
  long CountAll(const char* text, std::size_t len, bool read_groups) override {
    const int nspans = read_groups ? groups_ : 1;
    return CountMatches(len, [&](std::size_t offset, std::size_t* start, std::size_t* end) {
      const int rc = Find(text, len, offset, nspans);
      if (rc != 1) {
        return rc;
      }
      if (read_groups) {
        for (int i = 0; i < nspans; ++i) {
          g_group_sink = g_group_sink + spans_[i].start + spans_[i].end;
        }
      }
      *start = static_cast<std::size_t>(spans_[0].start);
      *end = static_cast<std::size_t>(spans_[0].end);
      return 1;
    });
  }

  Outcome Search(const char* text, std::size_t len) override {
    const int rc = Find(text, len, 0, 1);
    return rc == 1 ? Outcome::kMatch : rc == 0 ? Outcome::kNoMatch : Outcome::kGaveUp;
  }

 private:
  int Find(const char* text, std::size_t len, std::size_t offset, int nspans) {
    return searcher_.Find(prog_, text, static_cast<int32_t>(len), static_cast<int32_t>(offset),
                          nspans, spans_);
  }

  void Release() {
    searcher_.Release();
    re_release(prog_);
    prog_ = nullptr;
  }

  Searcher searcher_;
  re_program* prog_ = nullptr;
  int groups_ = 1;
  re_span spans_[kMaxSpans] = {};
};

// re_find on a matcher prepared once, with a scratch of its own; without the
// memo, re_search_with the memo turned off.
class PreparedSearcher {
 public:
  static constexpr const char* kName = "fennick";

  explicit PreparedSearcher(bool memo = true) : memo_(memo) {}
  ~PreparedSearcher() { Release(); }
  PreparedSearcher(const PreparedSearcher&) = delete;
  PreparedSearcher& operator=(const PreparedSearcher&) = delete;

  bool Prepare(const re_program* prog) {
    return re_prepare(&matcher_, prog) == RE_OK && re_scratch_new(&scratch_) == RE_OK;
  }

  int Find(const re_program* prog, const char* text, int32_t length, int32_t offset, int nspans,
           re_span* spans) {
    if (memo_) {
      return re_find(matcher_, scratch_, text, length, offset, nspans, spans, nullptr);
    }
    re_match_options plain;
    plain.memo = false;
    return re_search_with(prog, text, length, offset, nspans, spans, nullptr, plain);
  }

  void Release() {
    re_scratch_release(scratch_);
    re_matcher_release(matcher_);
    scratch_ = nullptr;
    matcher_ = nullptr;
  }

 private:
  bool memo_;
  re_matcher* matcher_ = nullptr;
  re_scratch* scratch_ = nullptr;
};

using OursEngine = OursAdapter<PreparedSearcher>;

}  // namespace bench

#endif
