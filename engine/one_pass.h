// Programs whose match at a position is found in one pass, groups included:
// one way of literals, single-byte nodes, groups and repeats of one byte
// node, where each repeat's longest run is the only one that can succeed
// (what follows it cannot begin with a byte the repeat takes, or can match
// nothing). The backtracker would try shorter runs only after the longest
// failed, and they fail too, so one pass gives its answer. Internal to the
// engine, its tests and benchmarks.
//
// The text is text[0, length), ending earlier at its first NUL, and
// text[length] is a NUL, as for re_search.
#ifndef FENNICK_ENGINE_ONE_PASS_H
#define FENNICK_ENGINE_ONE_PASS_H

#include <cstddef>
#include <cstdint>

#include "engine/class_scan.h"
#include "engine/engine.h"
#include "engine/program.h"

// Steps a program may have: a few dozen nodes cover the shapes that capture
// words and numbers; longer programs stay with the interpreter.
constexpr int RE_ONE_PASS_MAX_STEPS = 32;
// Bytes of all its literals together.
constexpr int RE_ONE_PASS_MAX_BYTES = 128;
// Groups it tracks, the whole match included: a span array on the machine stack.
constexpr int RE_ONE_PASS_MAX_GROUPS = 16;

class re_one_pass {
 public:
  // True when prog has that shape, at least one group, and cannot match the
  // empty text (so every match begins with a byte of first_bytes).
  bool assign(const re_program* prog);

  // The match beginning at s: true with spans[0, nspans) written as the
  // matcher writes them (groups beyond the program's unset), or false with
  // spans untouched. *work grows by the bytes examined. vectors: runs are
  // measured sixteen bytes at a time where the machine can.
  bool match_at(const char* text, std::size_t length, std::size_t s, int nspans, re_span* spans,
                std::size_t* work, bool vectors = true) const {
    return vectors ? match_from<true>(text, length, s, nspans, spans, work)
                   : match_from<false>(text, length, s, nspans, spans, work);
  }

  // The leftmost match from `from` on, trying each position whose byte may
  // begin one: 1 with spans as match_at writes them, 0 none (spans
  // untouched), -1 when the bytes examined pass budget before an answer:
  // *resume is then the position from which the search was not done.
  // vectors: the candidates are found 32 bytes at a time where the machine can.
  int find(const char* text, std::size_t length, std::size_t from, int nspans, re_span* spans,
           std::size_t budget, std::size_t* resume, bool vectors = true) const;

  // Whether a match can begin with byte c.
  bool may_begin(unsigned char c) const { return first_.has(c); }

  int group_count() const { return group_count_; }

 private:
  enum kind : uint8_t { kBytes, kOne, kRun };
  struct step {
    kind what;
    uint8_t minimum;  // kRun: 0 or 1
    uint8_t length;   // kBytes: how many
    uint16_t offset;  // kBytes: where in bytes_; kOne, kRun: the set's index
  };
  struct byte_set {
    uint64_t bits[4];
  };
  template <bool kVectors>
  bool match_from(const char* text, std::size_t length, std::size_t s, int nspans, re_span* spans,
                  std::size_t* work) const;
  template <bool kVectors>
  int find_from(const char* text, std::size_t length, std::size_t from, int nspans, re_span* spans,
                std::size_t budget, std::size_t* resume) const;
  std::size_t next_candidate(const char* text, std::size_t length, std::size_t p,
                             bool vectors) const;
  static bool has(const byte_set& set, unsigned char c) {
    return (set.bits[c >> 6] >> (c & 63)) & 1;
  }

  int count_ = 0;
  int group_count_ = 0;
  step steps_[RE_ONE_PASS_MAX_STEPS] = {};
  byte_set sets_[RE_ONE_PASS_MAX_STEPS] = {};
  char bytes_[RE_ONE_PASS_MAX_BYTES] = {};
  re_class_ranges ranges_[RE_ONE_PASS_MAX_STEPS] = {};  // kOne, kRun: the set's ranges
  re_class_scan first_ = {};
  re_class_ranges first_ranges_ = {};
  int lead_ = -1;  // the step of the literal every match begins with, or -1
  // Each group's open and close node as the number of steps before it: its
  // span runs between the places reached there. -1 until the node is met.
  int8_t open_at_[RE_ONE_PASS_MAX_GROUPS] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                             -1, -1, -1, -1, -1, -1, -1, -1};
  int8_t close_at_[RE_ONE_PASS_MAX_GROUPS] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                              -1, -1, -1, -1, -1, -1, -1, -1};
};

#endif
