// The working state of one search, private to the engine, with the parts it
// is made of (each in its own header, beside its part), the interpreter's
// attempt, and the one internal entry point whose options tests and the
// bench's plain build use to reach the matcher's variants.
#ifndef FENNICK_ENGINE_MATCH_STATE_H
#define FENNICK_ENGINE_MATCH_STATE_H

#include <cstddef>
#include <cstdint>

#include "engine/backtrack_stack.h"
#include "engine/byte_sets.h"
#include "engine/failure_memo.h"
#include "engine/lazy_dfa.h"
#include "engine/literal_search.h"
#include "engine/prefix_scan.h"
#include "engine/program.h"

// ---- options ----------------------------------------------------------------

// The variants of one matcher. Every combination gives the same results;
// they differ in the work done, which is what tests and benchmarks compare.
struct re_match_options {
  bool memo = true;           // a failure memo once a search earns one
  bool memo_at_once = false;  // the memo from the first step of every search
  bool start_plan = true;     // start positions and lookaheads planned from the program;
                              // false: every attempt and every way of the plain algorithm
  std::size_t stack_max_bytes = RE_STACK_MAX_BYTES;  // lower only to test the cap
  std::size_t dfa_cache_bytes = RE_DFA_CACHE_DEFAULT_BYTES;  // the lazy DFA's states, at most
};

// re_search with a choice of variant: the one place where a search begins.
int re_search_with(const re_program* prog, const char* text, int32_t length, int32_t offset,
                   int nspans, re_span* spans, re_search_stats* stats,
                   const re_match_options& options);
// The same, recording its steps into trace (which needs stats).
int re_search_traced_with(const re_program* prog, const char* text, int32_t length, int32_t offset,
                          int nspans, re_span* spans, re_search_stats* stats, re_trace* trace,
                          const re_match_options& options);

// ---- one search ---------------------------------------------------------------------

// The working state of one search, shared by every attempt.
struct re_match_state {
  const re_program* prog;
  const unsigned char* input;       // the next character to examine
  const unsigned char* text_start;  // offsets count from here
  int32_t length;                   // the text's length, or -1 when not measured
  re_span* spans;                   // the caller's array, or null
  int nspans;                       // its length
  bool spans_unset;                 // every span set to -1 (by the first attempt): attempts
                                    // write them only when they match, which ends the search
  bool start_plan;                  // the options' start_plan
  const char* must_at;              // where the must-text stands first from the offset, or null
  const unsigned char* first_node;  // where attempts begin: the first node past the single
                                    // alternatives that open every program (see first_node)
  bool memo_allowed;                // the options' memo
  bool memo_at_once;                // and memo_at_once
  int64_t steps;                    // ways entered in this search (each would be a descent)
  int64_t memo_check_at;            // steps at which to consider the memo again
  re_memo* memo;                    // null until a search has earned one
  re_search_stats* stats;           // null unless the caller asked
  re_trace* trace;                  // null unless re_search_traced; only with stats
  const unsigned char* attempt_at;  // where the current attempt began
  int64_t frames;                   // frames held now (counted only for stats)
  re_set_cache sets;
  re_backtrack_stack stack;
};

inline int32_t offset_of(const re_match_state* state, const unsigned char* p) {
  return static_cast<int32_t>(p - state->text_start);
}

// The text's end (its NUL) when the caller gave the length, else null: what
// find_literal_within takes.
inline const char* known_end(const re_match_state* state) {
  return state->length >= 0 ? reinterpret_cast<const char*>(state->text_start) + state->length
                            : nullptr;
}

// Positions are 32-bit offsets, as the spans' are: a search that would pass
// INT32_MAX (only a measured text can be that long) ends with RE_ETOOLONG.
inline bool fits_offset(const unsigned char* text, const unsigned char* p) {
  return static_cast<uint64_t>(p - text) <= static_cast<uint64_t>(INT32_MAX);
}

// How many characters in a row from input the single-character node accepts;
// never counts the terminating NUL (no table holds it). -1 when the run
// would carry a position past INT32_MAX (see fits_offset).
int regrepeat(re_match_state* state, const unsigned char* node);

// Sets every span to -1 unless an attempt already did: what a search that
// found nothing leaves.
inline void unset_spans(re_match_state* state) {
  if (state->spans != nullptr && !state->spans_unset) {
    for (int i = 0; i < state->nspans; ++i) {
      state->spans[i].start = -1;
      state->spans[i].end = -1;
    }
    state->spans_unset = true;
  }
}

// The node an attempt without statistics starts from: past the ALTs with a
// single alternative that the program opens with, which choose nothing.
const unsigned char* first_node(const re_program* prog);

// One attempt at position (interpreter.cpp): resets the spans, runs the
// program, and on a match fills the spans. 1 match, 0 none, RE_ENOMEM when the
// stack could not grow, RE_EINTERNAL when a damaged program failed before
// any choice, repeat or group node. kStats: the state's stats is not null.
template <bool kStats>
int re_try_at(re_match_state* state, const unsigned char* position);

// What a search can settle from the program's shape before it sets up any
// state (start_plan.cpp): the literal that every match begins with (the only
// branch's first node), and whether that literal is the whole program.
struct re_leading_literal {
  const char* text;  // the LITERAL operand, or null
  bool whole;        // the literal is followed by END: a match is just it
};
re_leading_literal leading_literal(const re_program* prog);

// An anchored program whose only branch is the line start and then a
// literal: that literal, or null.
const char* anchored_literal(const re_program* prog);
// The same literal, and whether END follows it: a match is then just it.
re_leading_literal anchored_lead(const re_program* prog);

#endif
