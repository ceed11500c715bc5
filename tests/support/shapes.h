// The shapes answered without the interpreter, set up for one program: its
// expansion into literals (when whole) as a literal set, the class run, a run
// before a tail, one repeat alone and the one-pass groups; and how their answers from an offset differ from
// re_search's; and a literal set of given words. Header-only, so that the
// fuzz targets use it as the tests do.
#ifndef FENNICK_TESTS_SUPPORT_SHAPES_H
#define FENNICK_TESTS_SUPPORT_SHAPES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/class_run.h"
#include "engine/engine.h"
#include "engine/literal_set.h"
#include "engine/one_pass.h"

namespace shapes {

// Assigns words (any bytes) to set: what re_literal_set::assign answers.
// folds: none, or one per word (bit j: its byte j is a letter in either case).
inline bool AssignWords(re_literal_set* set, const std::vector<std::string>& words,
                        const std::vector<uint64_t>& folds = {}) {
  std::vector<const char*> pointers;
  std::vector<int> lengths;
  for (const std::string& w : words) {
    pointers.push_back(w.data());
    lengths.push_back(static_cast<int>(w.size()));
  }
  return set->assign(pointers.data(), lengths.data(), static_cast<int>(words.size()),
                     folds.empty() ? nullptr : folds.data());
}

// Span entries compared for the one-pass groups: its bound and one entry past it.
constexpr int kSpans = RE_ONE_PASS_MAX_GROUPS + 1;

class Shapes {
 public:
  explicit Shapes(const re_program* prog) {
    expanded_ = re_expand_literals(prog, &expansion_) && expansion_.whole;
    if (expanded_) {
      const char* pointers[RE_LITSET_MAX];
      for (int i = 0; i < expansion_.count; ++i) {
        pointers[i] = expansion_.bytes[i];
      }
      expanded_ = set_.assign(pointers, expansion_.lengths, expansion_.count, expansion_.folds);
    }
    ran_ = run_.assign(prog);
    tailed_ = tail_.assign(prog);
    alone_ = lone_.assign(prog);
    passed_ = pass_.assign(prog);
  }

  bool expanded() const { return expanded_; }  // the literal set takes the program
  bool ran() const { return ran_; }            // the class run takes it
  bool passed() const { return passed_; }      // the one-pass groups take it
  bool tailed() const { return tailed_; }      // the run before a tail takes it
  bool alone() const { return alone_; }        // the lone repeat takes it
  bool any() const { return expanded_ || ran_ || passed_ || tailed_ || alone_; }

  // Every shape that takes the program searches text[0, length) from from;
  // matched and want[kSpans] are re_search's answer there. The first shape
  // that answers otherwise, named, with what it found; empty when none does.
  std::string Disagreement(const char* text, std::size_t length, std::size_t from, int matched,
                           const re_span* want) const {
    if (expanded_) {
      re_litset_hit hit{};
      const bool found = set_.find(text, length, from, &hit);
      const auto start = static_cast<int32_t>(hit.start);
      if (found != (matched == 1) ||
          (found && (start != want[0].start ||
                     start + expansion_.lengths[hit.literal] != want[0].end))) {
        return "literal set: " + Found(found, start, start + expansion_.lengths[hit.literal]);
      }
    }
    if (ran_) {
      std::size_t start = 0;
      std::size_t end = 0;
      const bool found = run_.find(text, length, from, &start, &end);
      if (found != (matched == 1) ||
          (found && (static_cast<int32_t>(start) != want[0].start ||
                     static_cast<int32_t>(end) != want[0].end))) {
        return "class run: " +
               Found(found, static_cast<int32_t>(start), static_cast<int32_t>(end));
      }
    }
    for (const bool vectors : {false, true}) {
      std::size_t start = 0;
      std::size_t end = 0;
      const char* name = tailed_ ? "run before a tail: " : "lone repeat: ";
      if (!tailed_ && !alone_) {
        break;
      }
      const bool found = tailed_ ? tail_.find(text, length, from, &start, &end, vectors)
                                 : lone_.find(text, length, from, &start, &end, vectors);
      if (found != (matched == 1) ||
          (found && (static_cast<int32_t>(start) != want[0].start ||
                     static_cast<int32_t>(end) != want[0].end))) {
        return name + Found(found, static_cast<int32_t>(start), static_cast<int32_t>(end)) +
               (vectors ? " (vectors)" : "");
      }
    }
    if (passed_) {
      re_span got[kSpans];
      std::size_t resume = 0;
      const int found = pass_.find(text, length, from, kSpans, got, ~std::size_t{0}, &resume);
      if (found != matched) {
        return "one pass: result " + std::to_string(found);
      }
      for (int i = 0; found == 1 && i < kSpans; ++i) {
        if (got[i].start != want[i].start || got[i].end != want[i].end) {
          return "one pass: span " + std::to_string(i) + " " +
                 Found(true, got[i].start, got[i].end);
        }
      }
    }
    return "";
  }

 private:
  static std::string Found(bool found, int32_t start, int32_t end) {
    return found ? "found (" + std::to_string(start) + "," + std::to_string(end) + ")"
                 : "found nothing";
  }

  re_literal_expansion expansion_{};
  re_literal_set set_;
  bool expanded_ = false;
  re_class_run run_;
  bool ran_ = false;
  re_run_tail tail_;
  bool tailed_ = false;
  re_lone_run lone_;
  bool alone_ = false;
  re_one_pass pass_;
  bool passed_ = false;
};

}  // namespace shapes

#endif
