// Our engine behind the benchmarks' Engine interface: re_find on a matcher
// prepared once, with the offset and the text's length, or the plain matcher
// without its failure memo (the engine's internal entry point with that
// option), for the scaling run's comparison.
#ifndef FENNICK_BENCH_OURS_H
#define FENNICK_BENCH_OURS_H

#include <string>

#include "bench/peers.h"
#include "engine/engine.h"
#include "engine/match_state.h"

namespace bench {

class OursEngine final : public Engine {
 public:
  // Spans read per match: the workloads have at most a few groups.
  static constexpr int kMaxSpans = 16;

  explicit OursEngine(bool memo = true) : memo_(memo) {}
  ~OursEngine() override { Release(); }
  const char* Name() const override { return "fennick"; }

  bool Compile(const std::string& pattern) override {
    Release();
    if (re_compile(&prog_, pattern.c_str()) != RE_OK || re_prepare(&matcher_, prog_) != RE_OK ||
        re_scratch_new(&scratch_) != RE_OK) {
      return false;
    }
    const int groups = re_nsubexp(prog_);
    groups_ = groups < kMaxSpans ? groups : kMaxSpans;
    return true;
  }

  // The text is searched on from each match's end with re_find, given the
  // offset and the length, so no search measures the rest of the text.
  long CountAll(const char* text, std::size_t len, bool read_groups) override {
    const int nspans = read_groups ? groups_ : 1;
    long count = 0;
    std::size_t offset = 0;
    while (offset <= len) {
      const int rc = Exec(text, len, offset, nspans);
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
    const int rc = Exec(text, len, 0, 1);
    return rc == 1 ? Outcome::kMatch : rc == 0 ? Outcome::kNoMatch : Outcome::kGaveUp;
  }

 private:
  int Exec(const char* text, std::size_t len, std::size_t offset, int nspans) {
    const auto length = static_cast<int32_t>(len);
    const auto from = static_cast<int32_t>(offset);
    if (memo_) {
      return re_find(matcher_, scratch_, text, length, from, nspans, spans_, nullptr);
    }
    re_match_options plain;
    plain.memo = false;
    return re_search_with(prog_, text, length, from, nspans, spans_, nullptr, plain);
  }

  void Release() {
    re_scratch_release(scratch_);
    re_matcher_release(matcher_);
    re_release(prog_);
    scratch_ = nullptr;
    matcher_ = nullptr;
    prog_ = nullptr;
  }

  bool memo_;
  re_program* prog_ = nullptr;
  re_matcher* matcher_ = nullptr;
  re_scratch* scratch_ = nullptr;
  int groups_ = 1;
  re_span spans_[kMaxSpans] = {};
};

}  // namespace bench

#endif
