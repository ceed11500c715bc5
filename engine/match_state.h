// What the matcher's parts share, private to the engine: byte sets, the
// backtracking stack's frames, the failure memo's rows, the working state of
// one search, and the one internal entry point whose options tests and the
// bench's plain build use to reach the matcher's variants.
#ifndef FENNICK_ENGINE_MATCH_STATE_H
#define FENNICK_ENGINE_MATCH_STATE_H

#include <cstddef>
#include <cstdint>

#include "engine/program.h"

// ---- byte sets ----------------------------------------------------------------

struct re_byte_set {
  uint64_t bits[4];
};

inline bool set_has(const re_byte_set& set, unsigned char c) {
  return (set.bits[c >> 6] >> (c & 63)) & 1;
}
inline void set_add(re_byte_set* set, unsigned char c) {
  set->bits[c >> 6] |= uint64_t{1} << (c & 63);
}

// The classes as bit tables and their complements, constants built at
// compile time (byte_sets.cpp).
// The last one is empty: an operand that names no class accepts nothing.
struct re_class_set_table {
  re_byte_set sets[2 * re_class_count + 1];
};
extern const re_class_set_table re_class_sets;

// The table of a CLASS operand.
inline const re_byte_set& class_table(unsigned char operand) {
  const auto index = static_cast<signed char>(operand);
  if (index >= 0) {
    return re_class_sets.sets[index < re_class_count ? index : 2 * re_class_count];
  }
  const int complement = ~index;
  return re_class_sets
      .sets[complement < re_class_count ? re_class_count + complement : 2 * re_class_count];
}

void add_list(re_byte_set* set, const unsigned char* list);

// Adds the bytes that a single-character node accepts.
void add_accepted(re_byte_set* set, const unsigned char* node);

// Whether all of a NUL-terminated literal stands at p; the text's own NUL
// never matches a literal byte, so the comparison stops inside the text.
inline bool literal_stands_at(const char* literal, const unsigned char* p) {
  int i = 0;
  while (literal[i] != '\0' && static_cast<unsigned char>(literal[i]) == p[i]) {
    ++i;
  }
  return literal[i] == '\0';
}

inline bool is_single_character(const unsigned char* node) {
  switch (re_opcode_of(node)) {
    case ANY:
    case IN_SET:
    case NOT_IN_SET:
    case LITERAL:
    case CLASS:
      return true;
    default:
      return false;
  }
}

inline bool is_group_open(int opcode) {
  return opcode == GROUP_OPEN || (opcode >= GROUP_OPEN_1 && opcode <= GROUP_OPEN_9);
}
inline bool is_group_close(int opcode) {
  return opcode == GROUP_CLOSE || (opcode >= GROUP_CLOSE_1 && opcode <= GROUP_CLOSE_9);
}

struct re_set_cache;
// The same, taking the tables of sets from the search's cache, so that
// planning and attempts build each set once.
void add_accepted(re_set_cache* cache, re_byte_set* set, const unsigned char* node);

// Sets met in one search that keep a bit table, built on first use. Searches
// meet few distinct sets; a set beyond these takes over a slot in turn.
constexpr int RE_SET_TABLE_SLOTS = 8;

struct re_set_table {
  const unsigned char* list;  // the member list it was built from
  re_byte_set members;
};

struct re_set_cache {
  int used;  // slots filled
  int next;  // the slot a new set takes once all are full
  re_set_table slots[RE_SET_TABLE_SLOTS];
};

const re_byte_set& build_set_table(re_set_cache* cache, const unsigned char* list);

// The members of an IN_SET or NOT_IN_SET list as a table; NUL is never one.
inline const re_byte_set& set_table(re_set_cache* cache, const unsigned char* list) {
  for (int i = 0; i < cache->used; ++i) {
    if (cache->slots[i].list == list) {
      return cache->slots[i].members;
    }
  }
  return build_set_table(cache, list);
}

// ---- the prefix filter -----------------------------------------------------------

// The bytes that every way of a program needs at a candidate's first
// positions (planned per search, start_plan.cpp); an attempt where one is
// missing fails there, having chosen nothing. Three sets reject most
// candidates of ordinary expressions, and each costs a lookup per candidate.
constexpr int RE_PREFIX_SETS = 3;
// Sets of at most this many members are also kept as lists, for the block
// scan: each member costs a compare per block.
constexpr int RE_PREFIX_LIST_MAX = 8;

struct re_prefix_filter {
  int count;                         // positions checked: 0, or 2 up to RE_PREFIX_SETS
  re_byte_set sets[RE_PREFIX_SETS];  // never holding NUL
  bool listed;                       // every set has its list
  int list_count[RE_PREFIX_SETS];
  unsigned char lists[RE_PREFIX_SETS][RE_PREFIX_LIST_MAX];
};

// No set holds NUL, so no byte past the text's end is read.
inline bool prefix_holds(const re_prefix_filter& filter, const unsigned char* p) {
  for (int i = 0; i < filter.count; ++i) {
    if (!set_has(filter.sets[i], p[i])) {
      return false;
    }
  }
  return true;
}

// Fills the lists from the sets (prefix_scan.cpp).
void prefix_lists(re_prefix_filter* filter);
// Whether next_prefix_match tests blocks of positions for this filter.
bool prefix_scan_in_blocks(const re_prefix_filter& filter);
// The first position from p on where the filter holds, or the NUL's;
// next_prefix_match tests blocks where it can, the plain scan gives the same
// answers byte by byte.
const unsigned char* next_prefix_match(const re_prefix_filter& filter, const unsigned char* p);
const unsigned char* next_prefix_match_plain(const re_prefix_filter& filter,
                                             const unsigned char* p);

// ---- the backtracking stack -----------------------------------------------------

// The pending choices of a search, on the heap: a way still to try at an ALT,
// the lengths still to try at a STAR or PLUS, and a group node passed whose
// span the caller takes (its position is recorded once the rest of the
// program succeeds). Each frame is one 64-bit word, a STAR or PLUS two;
// positions are 31-bit offsets from the text's start and nodes 15-bit offsets
// into the code. Measured per pass with every span taken: '(ab)*' 24 bytes
// (an ALT and two group frames), '(a|b)*c' 32 (with the inner ALT's); with
// the whole match only, 8 and 16. The same in the 32-bit build.
using re_frame_word = uint64_t;

enum re_frame_kind : unsigned { FRAME_ALT = 0, FRAME_GROUP = 1, FRAME_REPEAT = 2 };

// Words in the block inside the match state: ordinary searches need a few
// dozen frames, so they never allocate one (4 KiB of machine stack).
constexpr std::size_t RE_STACK_FIRST_WORDS = 512;

// Blocks on the heap double from the first block's size up to this one, so
// growth costs few allocations and nothing is ever copied.
constexpr std::size_t RE_STACK_BLOCK_MAX_WORDS = std::size_t{1} << 21;  // 16 MiB

// The most the stack's heap blocks may take. A deeper search ends with
// RE_ENOMEM. 64-bit: 4 GiB, so '(ab)*' matches about 350 MB of text; 32-bit:
// 1 GiB of the 2 GiB address space, about 85 MB, leaving room for the text
// and its copies.
constexpr std::size_t RE_STACK_MAX_BYTES =
    sizeof(void*) >= 8 ? std::size_t{4} << 30 : std::size_t{1} << 30;

struct re_stack_block {
  re_stack_block* older;  // null for the block inside the match state
  re_stack_block* newer;  // a block kept for reuse after the search stepped back
  re_frame_word* words;
  std::size_t capacity;  // words
  std::size_t used;      // words in use, kept while a newer block is current
};

struct re_backtrack_stack {
  re_frame_word* top;    // the next free word of the current block
  re_frame_word* floor;  // its first word
  re_frame_word* limit;  // one past its last word
  re_stack_block* block;
  std::size_t heap_bytes;  // held by blocks on the heap
  std::size_t max_bytes;   // the most they may hold
  re_stack_block first;
  re_frame_word first_words[RE_STACK_FIRST_WORDS];
};

// The cheap operations are inline: a find-all loop of short matches runs
// them once per search, and calls would cost more than they do.
inline void stack_make_current(re_backtrack_stack* stack, re_stack_block* block, std::size_t used) {
  stack->block = block;
  stack->floor = block->words;
  stack->limit = block->words + block->capacity;
  stack->top = block->words + used;
}

inline void stack_init(re_backtrack_stack* stack, std::size_t max_bytes) {
  stack->first.older = nullptr;
  stack->first.newer = nullptr;
  stack->first.words = stack->first_words;
  stack->first.capacity = RE_STACK_FIRST_WORDS;
  stack->first.used = 0;
  stack->heap_bytes = 0;
  stack->max_bytes = max_bytes;
  stack_make_current(stack, &stack->first, 0);
}

// Empties the stack for the next attempt; its heap blocks stay for reuse.
inline void stack_reset(re_backtrack_stack* stack) {
  // From constants, not from the first block's fields: those were just
  // stored, and reading them back would wait for the stores.
  stack->block = &stack->first;
  stack->floor = stack->first_words;
  stack->limit = stack->first_words + RE_STACK_FIRST_WORDS;
  stack->top = stack->first_words;
}

// Makes room for two more words; false when no block can be had (the hook
// says why), which ends the search with RE_ENOMEM.
bool stack_grow(re_backtrack_stack* stack);

bool stack_step_back_block(re_backtrack_stack* stack);

// Makes the newest used word current, stepping back into older blocks;
// false when the stack is empty.
inline bool stack_step_back(re_backtrack_stack* stack) {
  return stack->block->older != nullptr && stack_step_back_block(stack);
}

void stack_release_blocks(re_backtrack_stack* stack);
inline void stack_release(re_backtrack_stack* stack) {
  if (stack->first.newer != nullptr) {
    stack_release_blocks(stack);
  }
}

// ---- options ----------------------------------------------------------------

// The variants of one matcher. Every combination gives the same results;
// they differ in the work done, which is what tests and benchmarks compare.
struct re_match_options {
  bool memo = true;           // a failure memo once a search earns one
  bool memo_at_once = false;  // the memo from the first step of every search
  bool start_plan = true;     // start positions and lookaheads planned from the program;
                              // false: every attempt and every way of the plain algorithm
  std::size_t stack_max_bytes = RE_STACK_MAX_BYTES;  // lower only to test the cap
};

// re_search with a choice of variant: the one place where a search begins.
int re_search_with(const re_program* prog, const char* text, int32_t length, int32_t offset,
                   int nspans, re_span* spans, re_search_stats* stats,
                   const re_match_options& options);
// The same, recording its steps into trace (which needs stats).
int re_search_traced_with(const re_program* prog, const char* text, int32_t length, int32_t offset,
                          int nspans, re_span* spans, re_search_stats* stats, re_trace* trace,
                          const re_match_options& options);

// ---- the failure memo -------------------------------------------------------------

// Memo rows per search, one per node that has one (an ALT with several ways,
// a STAR, a PLUS), found by hashing the node into a table of 2^bits rows.
// Nodes beyond it go without memo: the search stays right, only slower there.
constexpr int RE_MEMO_ROW_BITS = 6;
constexpr int RE_MEMO_ROWS = 1 << RE_MEMO_ROW_BITS;

// One row of the memo. A bit for position p says: from this node at p (an ALT)
// or from this node's continuation at p (a STAR or PLUS), no way succeeds.
// That holds whatever the spans hold, and for every attempt of the search.
struct re_memo_row {
  const unsigned char* node;  // null: a free row
  uint64_t* failed;           // a bit per position; null when it did not fit
  int32_t fail_from;          // STAR, PLUS: the continuation fails at every
  int32_t fail_to;            //   position from..to (empty when from > to)
  int32_t run_from;           // and the last run counted: the operand accepts
  int32_t run_end;            //   every character from run_from to run_end
};

struct re_memo {
  std::size_t row_bytes;   // bytes of one row's bits
  std::size_t bytes_used;  // by all rows' bits
  re_memo_row rows[RE_MEMO_ROWS];
};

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

// Positions are 32-bit offsets, as the spans' are: a search that would pass
// INT32_MAX (only a measured text can be that long) ends with RE_ETOOLONG.
inline bool fits_offset(const unsigned char* text, const unsigned char* p) {
  return static_cast<uint64_t>(p - text) <= static_cast<uint64_t>(INT32_MAX);
}

// The memo's parts (failure_memo.cpp).
int64_t memo_first_check(const re_match_options& options);  // the first memo_check_at
void consider_memo(re_match_state* state);
std::size_t memo_bytes(const re_match_state* state);
void release_memo(re_match_state* state);
re_memo_row* memo_row(re_match_state* state, const unsigned char* node);
inline bool row_failed(const re_memo_row* row, int32_t at) {
  return row->failed != nullptr && ((row->failed[at >> 6] >> (at & 63)) & 1) != 0;
}
inline void row_mark_failed(re_memo_row* row, int32_t at) {
  if (row->failed != nullptr) {
    row->failed[at >> 6] |= uint64_t{1} << (at & 63);
  }
}
int counted_run(re_match_state* state, re_memo_row* row, const unsigned char* operand,
                int32_t from);
void widen_failed_interval(re_memo_row* row, int32_t from, int32_t to);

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

// The first place from `from` on where the literal (length bytes, no NUL
// among them) stands in the NUL-terminated text, or null (literal_search.cpp).
// find_literal tests blocks of positions where the machine can; the plain
// search gives the same answers.
const char* find_literal(const char* from, const char* literal, std::size_t length);
const char* find_literal_plain(const char* from, const char* literal, std::size_t length);
// The same for a folded literal: lowered holds its letters in lower case, and
// each matches either case of itself.
const char* find_literal_folded(const char* from, const char* lowered, std::size_t length);
const char* find_literal_folded_plain(const char* from, const char* lowered, std::size_t length);

// How common a byte is in ordinary text, roughly: 4 (rare) to 40 (the space).
int byte_commonness(unsigned char c);
// From this commonness on, a byte starts so many candidates that a scan for
// the first bytes alone stops too often.
constexpr int RE_COMMON_BYTE = 20;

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

#endif
