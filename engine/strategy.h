// The prepared matcher's inside, private to the engine: the matcher record,
// the strategy interface that every way of finding a program's leftmost match
// plugs into, the interpreter as their one confirming path, and the per-scratch
// cache memory a strategy may keep between searches.
//
// How a search runs: re_find checks its arguments and rules the text out by
// the must-text; then a plain search calls the matcher's strategy's find, and
// a statistics search runs the interpreter's scans with their statistics plan,
// so that what it counts is what re_search counts, whatever the strategy.
// re_search runs the same scans, planned for its one call.
//
// Adding a strategy: define a const re_strategy in its own file, declare it
// below beside the others, and put it in the table in strategy.cpp, before the
// first strategy that would take its programs (re_prepare takes the first one
// whose prepare says yes; the general scan, last, serves every program).
#ifndef FENNICK_ENGINE_STRATEGY_H
#define FENNICK_ENGINE_STRATEGY_H

#include <cstddef>
#include <cstdint>

#include "engine/start_plan.h"

struct re_strategy;

// A program's search plan, written only by re_prepare; after it any number of
// threads read it at once.
struct re_matcher {
  const re_program* prog;
  re_match_options options;
  const re_strategy* strategy;
  void* strategy_data;  // the strategy's own plan, or null; released with the matcher
  uint64_t serial;      // unique among the matchers of the process: keys the scratch caches
  const unsigned char* first_node;  // where attempts begin (see first_node)
  re_leading_literal lead;          // the literal every match begins with, if any
  std::size_t lead_length;
  bool starts_at_must;              // that literal is the must-text: the first attempt
                                    // goes where the must-text stands first
  const char* anchored_literal;     // see anchored_literal; null when none or not anchored
  std::size_t anchored_length;      // its length when it is the whole program, else 0
  const char* first_prefix;         // see first_char_prefix
  std::size_t first_prefix_length;
  bool plain_planned;   // plain holds the general scan's plan for plain searches
  bool stats_planned;   // stats holds its plan for statistics searches
  re_start_plan plain;
  re_start_plan stats;
  re_set_cache sets;  // the set tables the planning built, copied into each search
};

// One plain search as a strategy receives it: the arguments are checked (the
// offset lies within the text) and the must-text was looked for.
struct re_find_call {
  const re_matcher* matcher;
  re_scratch* scratch;  // the caller's, or null: a call without one keeps no caches
  const char* text;     // NUL-terminated
  int32_t length;       // the text's length, or -1 when not measured
  int32_t offset;       // where the search begins
  int nspans;
  re_span* spans;       // may be null
  const char* must_at;  // where the program's must-text first stands from offset on;
                        // null when the program has none (a missing one ended the call)
};

// A strategy: a candidate scan and its confirmation through the interpreter.
struct re_strategy {
  const char* name;  // what re_matcher_strategy and --stats show: a few plain words
  // Whether the strategy serves the matcher's program: 1 yes, 0 no, RE_ENOMEM.
  // Called by re_prepare with every field of the matcher above strategy set
  // except strategy and strategy_data; may keep its own plan through *data
  // (storage from re_mem_alloc), which release then returns. On 0 or a code
  // it holds nothing.
  int (*prepare)(const re_matcher& matcher, void** data);
  // The search: exactly what re_search returns for the same arguments (1 match,
  // 0 none, a negative code) and the same span entries written: on a match
  // every entry, the groups a match leaves unset as -1; on no match every
  // entry -1 (re_attempts::no_match). Never sees stats, nor an anchored
  // program searched from an offset above 0 (which leaves the spans as they
  // were: no attempt is made).
  int (*find)(const re_find_call& call);
  void (*release)(void* data);  // null when prepare keeps nothing
  // Reads the general scan's plan (the matcher's plain), or scans with
  // re_attempts::scan_from: re_prepare plans it before calling prepare.
  bool uses_plan;
};

// Every strategy, in the order re_prepare tries them; null past the last.
const re_strategy* strategy_at(int index);

// Prepares a matcher in place. forced: the strategy to use, or null to
// choose; RE_EINVAL when it cannot serve the program. Release with
// matcher_finish.
int matcher_init(re_matcher* m, const re_program* prog, const re_match_options& options,
                 const re_strategy* forced);
void matcher_finish(re_matcher* m);

// A test hook: re_prepare with the named strategy instead of the one it would
// choose (the names as strategy_at lists them). RE_EINVAL when no strategy has
// that name or it cannot serve the program.
int re_prepare_with_strategy(re_matcher** out, const re_program* prog, const char* name,
                             const re_match_options& options = re_match_options{});

// Sets up the working state of one search of m, and returns what it holds.
void start_search(re_match_state* state, const re_matcher& m, const char* text, int32_t length,
                  int nspans, re_span* spans, re_search_stats* stats);
void finish_search(re_match_state* state);

// No match: every span entry unset (-1), as an attempt leaves them when it
// starts; 0. For the answers given without an attempt.
int no_match(int nspans, re_span* spans);

// A program that is one literal, found at at: the whole match's span, every
// other entry unset; 1. RE_ETOOLONG when the match ends past INT32_MAX.
int literal_match(const char* text, const char* at, std::size_t literal_length, int nspans,
                  re_span* spans);

// Runs a search on a prepared matcher: what re_find does once its matcher is
// known. The arguments are checked here.
int matcher_search(const re_matcher& m, re_scratch* scratch, const char* text, int32_t length,
                   int32_t offset, int nspans, re_span* spans, re_search_stats* stats);

// ---- the interpreter as the confirming path -----------------------------------

// The working state of one search for a strategy that confirms candidates:
// set up on construction, its memo and stack returned on destruction. The
// attempts of one search share it (the memo learns across them).
class re_attempts {
 public:
  explicit re_attempts(const re_find_call& call);
  ~re_attempts();
  re_attempts(const re_attempts&) = delete;
  re_attempts& operator=(const re_attempts&) = delete;

  // One attempt at p (within the text, its NUL included): as re_try_at.
  int at(const unsigned char* p) { return re_try_at<false>(&state, p); }
  // The general scan from p on: the leftmost match starting at p or later,
  // with the spans as a search from p would leave them.
  int scan_from(const unsigned char* p);
  // The first-character scan from p on, as scan_from.
  int scan_first_char_from(const unsigned char* p);
  // No match: every span unset, 0.
  int no_match();
  // Where the call's text begins, as the interpreter's positions count.
  const unsigned char* text() const { return state.text_start; }

  re_match_state state;

 private:
  const re_matcher* matcher_;
};

// ---- per-scratch cache memory ----------------------------------------------------

// A block of at least bytes bytes that the scratch keeps for this matcher
// between searches, or null when it cannot be had (no scratch, more than
// RE_SCRATCH_MAX_BYTES, or no storage): the strategy then searches without
// it. *fresh is true when the block is new to this matcher (allocated, or
// taken over from another matcher): its contents are then undefined and the
// strategy must set them up. One block per matcher; a scratch keeps blocks for
// RE_SCRATCH_SLOTS matchers at once, the least recently used giving way.
void* scratch_cache(re_scratch* scratch, const re_matcher& m, std::size_t bytes, bool* fresh);

// Matchers whose cache blocks one scratch keeps at once.
constexpr int RE_SCRATCH_SLOTS = 4;

struct re_scratch_slot {
  uint64_t owner;  // the matcher's serial; 0: free
  uint64_t used;   // the scratch's clock at its last use
  void* block;
  std::size_t bytes;
};

struct re_scratch {
  uint64_t clock;
  std::size_t held;  // bytes held by all blocks, at most RE_SCRATCH_MAX_BYTES
  re_scratch_slot slots[RE_SCRATCH_SLOTS];
};

// Returns every block; the scratch record itself stays (for one on the stack).
void scratch_clear(re_scratch* scratch);

// ---- the strategies --------------------------------------------------------------

// The built-in strategies (strategies.cpp), in the order they are tried.
extern const re_strategy re_strategy_anchored;       // "anchored start"
extern const re_strategy re_strategy_literal;        // "literal"
extern const re_strategy re_strategy_first_byte;     // "first byte"
extern const re_strategy re_strategy_class_run;      // "class run"
extern const re_strategy re_strategy_run_before_literal;  // "repeat before literal"
extern const re_strategy re_strategy_literal_choice; // "literal choice"
extern const re_strategy re_strategy_first_bytes;    // "first-byte set"
extern const re_strategy re_strategy_general;        // "general scan"
// The lazy DFA's (dfa_strategy.cpp): a program whose matches all end at the
// text's end; one whose backtracking can grow with the text; and any program
// the DFA takes, never chosen (after the general scan), for forcing by name.
extern const re_strategy re_strategy_dfa_from_end;   // "reverse DFA from the end"
extern const re_strategy re_strategy_dfa_inner_literal;  // "reverse DFA from a literal"
extern const re_strategy re_strategy_dfa;            // "lazy DFA"
extern const re_strategy re_strategy_dfa_any;        // "lazy DFA, any program"
extern const re_strategy re_strategy_dfa_inner_literal_any;  // by tests alone: any lead

// Strategies that answer most searches without the interpreter
// (literal_strategies.cpp): a set of literals every match begins with, a
// case-insensitive word, a literal head and tail around a run of one class,
// groups found in one pass.
extern const re_strategy re_strategy_literal_set;           // "literal set"
extern const re_strategy re_strategy_folded_literal;        // "folded literal"
extern const re_strategy re_strategy_run_between_literals;  // "run between literals"
extern const re_strategy re_strategy_one_pass;              // "groups in one pass"

#endif
