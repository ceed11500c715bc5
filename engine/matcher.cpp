// The pattern matcher: regexec runs a compiled program over a NUL-terminated
// text with a recursive backtracking interpreter and reports the leftmost
// match, taking the first way through the program (alternatives in order,
// repetitions greedy), with the span of the whole match and of every group.
// re_search does the same from an offset and, when asked, records what the
// search did in a separate instantiation of the interpreter (kStats).
// Candidate starts come from character searches and a set of possible first
// bytes; a memo of failed (node, position) pairs keeps a search that
// backtracks heavily linear in the text. FENNICK_NO_MEMO builds it without;
// FENNICK_PLAIN_SCAN makes every attempt and every descent of the plain
// algorithm, for tests that compare the two.
#include <cstdint>
#include <cstring>

#include "engine/program.h"

// Where SSE2 is at hand, first-byte sets of a few ranges are searched sixteen
// bytes at a time, in aligned blocks: a block never crosses a page, so the rest
// of the block that holds the terminating NUL can be read. Sanitizers would
// take that read for an overrun, so their builds search a byte at a time.
#if defined(__SSE2__) && defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__)
#if !defined(__has_feature)
#define RE_BLOCK_SCAN 1
#elif !__has_feature(address_sanitizer)
#define RE_BLOCK_SCAN 1
#endif
#endif
#ifdef RE_BLOCK_SCAN
#include <emmintrin.h>
#endif

namespace {

// Deepest nesting of re_match_nodes calls that a search may reach. Groups,
// alternations with several ways and every length a STAR or PLUS tries each
// add a level, and a loop over a group adds three or four per pass, so depth
// grows with the text. The bound keeps the deepest search inside the stack
// that every build can count on: the 8 MiB main-thread stack on Linux, and the
// 16 MiB reserve that the Windows executables link with. Measured per level
// (stack pointer at the deepest level, '(ab)*' and '(a|b)*c'): 117 bytes
// optimised on x86-64, 128 in the 32-bit Windows build, 181 unoptimised and
// 416 under AddressSanitizer. Both bounds keep the deepest search near 6 MiB;
// '(ab)*' then matches up to 31,998 characters optimised, 10,665 otherwise.
// With the failure memo active its own paths add frames: measured at the
// bound with loops of repeats, groups and alternatives, such a search takes at
// most a quarter more stack (4.6 MiB optimised, 3.5 MiB under the sanitizers),
// and a search without memo no more than before.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RE_SANITIZED_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define RE_SANITIZED_BUILD 1
#endif
#if defined(__OPTIMIZE__) && !defined(RE_SANITIZED_BUILD)
constexpr int RE_MAX_DEPTH = 48000;
#else
constexpr int RE_MAX_DEPTH = 16000;
#endif

// Work done off the recursive path stays out of its frames. RE_OFF_PATH does
// so only where the bound is the low one: unoptimised and sanitized builds,
// whose frames keep every temporary; optimised builds inline it for speed.
#if defined(__GNUC__)
#define RE_OUT_OF_LINE __attribute__((noinline))
#else
#define RE_OUT_OF_LINE
#endif
#if defined(__OPTIMIZE__) && !defined(RE_SANITIZED_BUILD)
#define RE_OFF_PATH inline
#else
#define RE_OFF_PATH RE_OUT_OF_LINE
#endif

#ifdef FENNICK_NO_MEMO
constexpr bool RE_MEMO_BUILT = false;
#else
constexpr bool RE_MEMO_BUILT = true;
#endif

// A search allocates its memo only once it has made more recursive calls than
// the text is long, plus this margin: ordinary searches stay far below it and
// allocate nothing, and one that backtracks heavily has already done more work
// than measuring the text and clearing the memo cost. FENNICK_MEMO_AT_ONCE,
// for tests, gives every search its memo at its first recursive call.
constexpr int64_t RE_MEMO_MIN_STEPS = 4096;
#ifdef FENNICK_MEMO_AT_ONCE
constexpr bool RE_MEMO_AT_ONCE = true;
#else
constexpr bool RE_MEMO_AT_ONCE = false;
#endif

#ifdef FENNICK_PLAIN_SCAN
constexpr bool RE_START_PLAN_BUILT = false;
#else
constexpr bool RE_START_PLAN_BUILT = true;
#endif

// Memo rows per search, one per node that has one (an ALT with several ways,
// a STAR, a PLUS), found by hashing the node into a table of 2^bits rows.
// Nodes beyond it go without memo: the search stays right, only slower there.
constexpr int RE_MEMO_ROW_BITS = 6;
constexpr int RE_MEMO_ROWS = 1 << RE_MEMO_ROW_BITS;

// The rows' bits together (one per node and text position) take at most this
// much: 16 MiB holds 8 rows over a 16 MB text, and all 64 up to 2 MB. A row
// that does not fit keeps only its interval and run (below), not its bits.
constexpr std::size_t RE_MEMO_MAX_BYTES = std::size_t{16} << 20;

// Sets met in one search that keep a bit table, built on first use. Searches
// meet few distinct sets; a set beyond these takes over a slot in turn.
constexpr int RE_SET_TABLE_SLOTS = 8;

// Nodes that the first-byte walk may visit before it gives up and lets every
// position be a candidate; far below RE_MAX_DEPTH, so an attempt that the walk
// rules out could never have ended the search by reaching the bound.
constexpr int RE_FIRST_WALK_NODES = 256;

// Above this many possible first bytes, searching for them costs more than an
// attempt at every position.
constexpr int RE_FIRST_SET_WORTH = 200;

// Top-level alternatives that all begin with a literal: that many are
// compared at a candidate before an attempt is made there.
constexpr int RE_LITERAL_CHOICES_MAX = 8;

// First-byte sets this small are searched with strcspn, which the C library
// does many bytes at a time; larger ones made of at most RE_FIRST_RANGES_MAX
// ranges of bytes sixteen at a time where SSE2 is at hand (each range costs a
// compare per block); any other with a table, a byte at a time.
constexpr int RE_FIRST_LIST_MAX = 16;
constexpr int RE_FIRST_RANGES_MAX = 4;

struct re_byte_set {
  uint64_t bits[4];
};

bool set_has(const re_byte_set& set, unsigned char c) { return (set.bits[c >> 6] >> (c & 63)) & 1; }
void set_add(re_byte_set* set, unsigned char c) { set->bits[c >> 6] |= uint64_t{1} << (c & 63); }

struct re_set_table {
  const unsigned char* list;  // the member list it was built from
  re_byte_set members;
};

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
  int32_t length;          // the text's length: positions 0 to length
  std::size_t row_bytes;   // bytes of one row's bits
  std::size_t bytes_used;  // by all rows' bits
  re_memo_row rows[RE_MEMO_ROWS];
};

// The working state of one search, shared by every attempt and level.
struct re_match_state {
  const unsigned char* input;       // the next character to examine
  const unsigned char* text_start;  // offsets count from here
  re_span* spans;                   // the caller's array, or null
  int nspans;                       // its length
  int depth;                        // re_match_nodes calls now nested
  int64_t steps;                    // recursive calls made in this search
  int64_t memo_check_at;            // steps at which to consider the memo again
  re_memo* memo;                    // null until a search has earned one
  int set_tables_used;              // slots of set_tables filled
  int set_table_next;               // the slot a new set takes once all are full
  re_set_table set_tables[RE_SET_TABLE_SLOTS];
  const unsigned char* search_from;  // the first position a search may start at
  // Read and written only by a search that keeps statistics (kStats below).
  re_search_stats* stats;            // the caller's record
  const unsigned char* attempt_at;   // where the current attempt started
  const unsigned char* failed_node;  // the node of the furthest counted failure, or null
  const unsigned char* failed_at;    // the position at which it failed
};

// The interpreter and the scans come in two instantiations: kStats false is
// regexec's, with no trace of the statistics; kStats true also counts what
// the search does and where attempts fail, and makes every attempt that a
// literal pre-check would spare, so that its failures are seen.
template <bool kStats>
int re_match_nodes(re_match_state* state, const unsigned char* node);

// A node rejected the text at `at`. Only a failure past the attempt's start
// tells how far the text matched; the latest one at the furthest position wins.
RE_OUT_OF_LINE void note_failure(re_match_state* state, const unsigned char* node,
                                 const unsigned char* at) {
  if (at > state->attempt_at && (state->failed_node == nullptr || at >= state->failed_at)) {
    state->failed_node = node;
    state->failed_at = at;
  }
}

// Where a literal's operand first differs from the text at p.
const unsigned char* literal_mismatch(const unsigned char* p, const unsigned char* operand) {
  while (*operand != '\0' && *p == *operand) {
    ++p;
    ++operand;
  }
  return p;
}

// The LITERAL whose first character the lookahead of a repetition compares.
const unsigned char* literal_after_groups(const unsigned char* next) {
  while (next != nullptr && re_opcode_of(next) != LITERAL) {
    next = re_next_node(next);
  }
  return next;
}

bool is_group_open(int opcode) {
  return opcode == GROUP_OPEN || (opcode >= GROUP_OPEN_1 && opcode <= GROUP_OPEN_9);
}
bool is_group_close(int opcode) {
  return opcode == GROUP_CLOSE || (opcode >= GROUP_CLOSE_1 && opcode <= GROUP_CLOSE_9);
}

int group_number(const unsigned char* node, int opcode) {
  if (opcode == GROUP_OPEN || opcode == GROUP_CLOSE) {
    return static_cast<signed char>(*re_operand(node));
  }
  return is_group_open(opcode) ? opcode - (GROUP_OPEN_1 - 1) : opcode - (GROUP_CLOSE_1 - 1);
}

int32_t offset_of(const re_match_state* state, const unsigned char* p) {
  return static_cast<int32_t>(p - state->text_start);
}

// ---- membership tables --------------------------------------------------------

// The classes as bit tables, and their complements: built once from the class
// tests, so that they cannot disagree with re_class_accepts.
struct re_class_tables {
  re_byte_set accepted[2 * re_class_count + 1];  // the last one is empty
};

re_class_tables build_class_tables() {
  re_class_tables tables{};
  for (int index = 0; index < re_class_count; ++index) {
    for (int c = 1; c < 256; ++c) {
      const auto byte = static_cast<unsigned char>(c);
      if (re_class_accepts(static_cast<signed char>(index), byte)) {
        set_add(&tables.accepted[index], byte);
      }
      if (re_class_accepts(static_cast<signed char>(~index), byte)) {
        set_add(&tables.accepted[re_class_count + index], byte);
      }
    }
  }
  return tables;
}

// The table of a CLASS operand; an operand that names no class accepts nothing.
const re_byte_set& class_table(unsigned char operand) {
  static const re_class_tables tables = build_class_tables();
  const auto index = static_cast<signed char>(operand);
  if (index >= 0) {
    return tables.accepted[index < re_class_count ? index : 2 * re_class_count];
  }
  const int complement = ~index;
  return tables
      .accepted[complement < re_class_count ? re_class_count + complement : 2 * re_class_count];
}

void add_list(re_byte_set* set, const unsigned char* list) {
  for (; *list != '\0'; ++list) {
    set_add(set, *list);
  }
}

RE_OUT_OF_LINE const re_byte_set& build_set_table(re_match_state* state,
                                                  const unsigned char* list) {
  int slot = state->set_tables_used;
  if (slot < RE_SET_TABLE_SLOTS) {
    ++state->set_tables_used;
  } else {
    slot = state->set_table_next;
    state->set_table_next = (slot + 1) % RE_SET_TABLE_SLOTS;
  }
  re_set_table& table = state->set_tables[slot];
  table.list = list;
  table.members = re_byte_set{};
  add_list(&table.members, list);
  return table.members;
}

// The members of an IN_SET or NOT_IN_SET list as a table; NUL is never one.
const re_byte_set& set_table(re_match_state* state, const unsigned char* list) {
  for (int i = 0; i < state->set_tables_used; ++i) {
    if (state->set_tables[i].list == list) {
      return state->set_tables[i].members;
    }
  }
  return build_set_table(state, list);
}

RE_OFF_PATH bool in_set(re_match_state* state, const unsigned char* list, unsigned char c) {
  return set_has(set_table(state, list), c);
}

RE_OFF_PATH bool in_class(unsigned char operand, unsigned char c) {
  return set_has(class_table(operand), c);
}

// ---- the memo -----------------------------------------------------------------

bool row_failed(const re_memo_row* row, int32_t at) {
  return row->failed != nullptr && ((row->failed[at >> 6] >> (at & 63)) & 1) != 0;
}

void row_mark_failed(re_memo_row* row, int32_t at) {
  if (row->failed != nullptr) {
    row->failed[at >> 6] |= uint64_t{1} << (at & 63);
  }
}

// Gives a new row its bits if they fit in the budget and can be had.
void claim_row(re_memo* memo, re_memo_row* row, const unsigned char* node) {
  row->node = node;
  row->failed = nullptr;
  row->fail_from = 1;
  row->fail_to = 0;
  row->run_from = -1;
  row->run_end = -1;
  if (memo->bytes_used + memo->row_bytes > RE_MEMO_MAX_BYTES) {
    return;
  }
  void* bits = re_mem_alloc(memo->row_bytes);
  if (bits != nullptr) {
    std::memset(bits, 0, memo->row_bytes);
    row->failed = static_cast<uint64_t*>(bits);
    memo->bytes_used += memo->row_bytes;
  }
}

// The node's row, claimed on first use; null without a memo or a free row.
RE_OUT_OF_LINE re_memo_row* memo_row(re_match_state* state, const unsigned char* node) {
  re_memo* memo = state->memo;
  if (memo == nullptr) {
    return nullptr;
  }
  const auto key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(node));
  uint32_t slot = (key * 2654435761u) >> (32 - RE_MEMO_ROW_BITS);
  for (int probe = 0; probe < RE_MEMO_ROWS; ++probe, slot = (slot + 1) % RE_MEMO_ROWS) {
    re_memo_row* row = &memo->rows[slot];
    if (row->node == node) {
      return row;
    }
    if (row->node == nullptr) {
      claim_row(memo, row, node);
      return row;
    }
  }
  return nullptr;
}

// Once the search has made more recursive calls than the text is long, gives
// it a memo. The text is measured with a bound equal to the work done, so no
// search reads further for this than it has already paid for.
RE_OUT_OF_LINE void consider_memo(re_match_state* state) {
  if (!RE_MEMO_BUILT || state->memo != nullptr) {
    state->memo_check_at = INT64_MAX;
    return;
  }
  std::size_t measured = 0;
  if (RE_MEMO_AT_ONCE) {
    measured = std::strlen(reinterpret_cast<const char*>(state->text_start));
  } else {
    const int64_t budget = state->memo_check_at - RE_MEMO_MIN_STEPS;
    const void* end = std::memchr(state->text_start, '\0', static_cast<std::size_t>(budget));
    if (end == nullptr) {
      state->memo_check_at = RE_MEMO_MIN_STEPS + 2 * budget;
      return;
    }
    measured = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - state->text_start);
  }
  state->memo_check_at = INT64_MAX;
  if (measured > static_cast<std::size_t>(INT32_MAX)) {
    return;  // its positions are 32-bit offsets, as the spans are
  }
  void* block = re_mem_alloc(sizeof(re_memo));
  if (block == nullptr) {
    return;  // a search without memo is still right
  }
  re_memo* memo = static_cast<re_memo*>(block);
  std::memset(memo, 0, sizeof *memo);
  memo->length = static_cast<int32_t>(measured);
  memo->row_bytes = (measured / 64 + 1) * sizeof(uint64_t);
  state->memo = memo;
}

void release_memo(re_match_state* state) {
  re_memo* memo = state->memo;
  if (memo == nullptr) {
    return;
  }
  for (re_memo_row& row : memo->rows) {
    re_mem_free(row.failed);
  }
  re_mem_free(memo);
  state->memo = nullptr;
}

// ---- the interpreter ------------------------------------------------------------

RE_OFF_PATH void count_step(re_match_state* state) {
  if (++state->steps >= state->memo_check_at) {
    consider_memo(state);
  }
}

// Every recursive call goes through here. Reaching the bound ends the whole
// search with RE_ENOMEM, which no level may take for a failed way.
template <bool kStats>
int descend(re_match_state* state, const unsigned char* node) {
  if (state->depth >= RE_MAX_DEPTH) {
    re_diagnose("recursion too deep");
    return RE_ENOMEM;
  }
  count_step(state);
  ++state->depth;
  if constexpr (kStats) {
    if (state->depth > state->stats->deepest_backtrack) {
      state->stats->deepest_backtrack = state->depth;
    }
  }
  const int result = re_match_nodes<kStats>(state, node);
  --state->depth;
  return result;
}

// What a level makes of a recursive call's answer: 1 succeeds, RE_ENOMEM
// aborts the search, and anything else (0 or RE_EINTERNAL) is a failed way.
bool is_abort(int result) { return result == RE_ENOMEM; }

int run_of(const unsigned char* p, const re_byte_set& accepted) {
  const unsigned char* q = p;
  while (set_has(accepted, *q)) {
    ++q;
  }
  return static_cast<int>(q - p);
}

// How many characters in a row from input the single-character node accepts;
// never counts the terminating NUL (no table holds it).
int regrepeat(re_match_state* state, const unsigned char* node) {
  const unsigned char* p = state->input;
  const unsigned char* operand = re_operand(node);
  switch (re_opcode_of(node)) {
    case ANY:
      return static_cast<int>(std::strlen(reinterpret_cast<const char*>(p)));
    case IN_SET:
      return run_of(p, set_table(state, operand));
    case NOT_IN_SET: {
      const re_byte_set& members = set_table(state, operand);
      const unsigned char* q = p;
      while (*q != '\0' && !set_has(members, *q)) {
        ++q;
      }
      return static_cast<int>(q - p);
    }
    case LITERAL: {
      const unsigned char c = operand[0];
      while (*p == c && c != '\0') {
        ++p;
      }
      return static_cast<int>(p - state->input);
    }
    case CLASS:
      return run_of(p, class_table(operand[0]));
    default:
      re_diagnose("internal error: bad call of regrepeat");
      return 0;
  }
}

bool is_single_character(const unsigned char* node);

// Whether the single-character node accepts c, as regrepeat counts.
bool repeat_accepts(re_match_state* state, const unsigned char* node, unsigned char c) {
  const unsigned char* operand = re_operand(node);
  switch (re_opcode_of(node)) {
    case ANY:
      return c != '\0';
    case IN_SET:
      return set_has(set_table(state, operand), c);
    case NOT_IN_SET:
      return c != '\0' && !set_has(set_table(state, operand), c);
    case LITERAL:
      return c != '\0' && c == operand[0];
    case CLASS:
      return set_has(class_table(operand[0]), c);
    default:
      return false;
  }
}

// The run from `from` (where input stands), taken from the row's last run
// where it can be: a run that starts inside that one ends where it ends, and
// one that starts before it and reaches its start ends there as well. So
// starts met right to left cost only the stretch up to the last one.
int counted_run(re_match_state* state, re_memo_row* row, const unsigned char* operand,
                int32_t from) {
  if (from >= row->run_from && from <= row->run_end) {
    return row->run_end - from;
  }
  if (from < row->run_from && is_single_character(operand)) {
    const unsigned char* p = state->input;
    const unsigned char* known = state->text_start + row->run_from;
    while (p < known && repeat_accepts(state, operand, *p)) {
      ++p;
    }
    if (p == known) {
      row->run_from = from;
      return row->run_end - from;
    }
    const int count = static_cast<int>(p - state->input);
    row->run_from = from;
    row->run_end = from + count;
    return count;
  }
  const int count = regrepeat(state, operand);
  row->run_from = from;
  row->run_end = from + count;
  return count;
}

// Joins from..to to the row's interval of failed continuations, or keeps the
// longer of the two when they neither touch nor overlap.
void widen_failed_interval(re_memo_row* row, int32_t from, int32_t to) {
  const bool empty = row->fail_from > row->fail_to;
  if (!empty && from <= row->fail_to + 1 && to >= row->fail_from - 1) {
    row->fail_from = from < row->fail_from ? from : row->fail_from;
    row->fail_to = to > row->fail_to ? to : row->fail_to;
  } else if (empty || to - from > row->fail_to - row->fail_from) {
    row->fail_from = from;
    row->fail_to = to;
  }
}

// Group nodes that the lookahead may look through: each adds a level, which
// the descent would pass on its way to the literal.
constexpr int RE_LOOKAHEAD_GROUPS = 8;

// The character that must stand after a repetition for its continuation to
// have a chance: the first of a literal that follows, or -1. Group nodes
// between them only record on success, so a length after which the literal
// cannot begin fails through them as well, unless the levels they add would
// reach the bound; then the lookahead stops at them, as the plain one does.
RE_OFF_PATH int lookahead_of(const re_match_state* state, const unsigned char* next) {
  for (int groups = 0; next != nullptr; ++groups) {
    const int opcode = re_opcode_of(next);
    if (opcode == LITERAL) {
      return *re_operand(next);
    }
    if (!RE_START_PLAN_BUILT || groups == RE_LOOKAHEAD_GROUPS ||
        state->depth + groups + 1 >= RE_MAX_DEPTH ||
        !(is_group_open(opcode) || is_group_close(opcode))) {
      return -1;
    }
    next = re_next_node(next);
  }
  return -1;
}

// STAR and PLUS: count the run once, then try the lengths longest first,
// skipping those after which the following literal cannot begin.
template <bool kStats>
int match_repeat(re_match_state* state, const unsigned char* node, const unsigned char* next) {
  const int minimum = re_opcode_of(node) == PLUS ? 1 : 0;
  const int lookahead = lookahead_of(state, next);
  const unsigned char* start = state->input;
  const int count = regrepeat(state, re_operand(node));
  if constexpr (kStats) {
    note_failure(state, re_operand(node), start + count);
  }
  for (int k = count; k >= minimum; --k) {
    state->input = start + k;
    if (lookahead >= 0 && *state->input != lookahead) {
      if constexpr (kStats) {
        note_failure(state, literal_after_groups(next), state->input);
      }
      continue;
    }
    const int result = descend<kStats>(state, next);
    if (result > 0 || is_abort(result)) {
      return result;
    }
  }
  return 0;
}

// The same with a memo: the same lengths in the same order, but those after
// which the continuation is known to fail are passed over, whole intervals
// of them at once. Without a row to be had it is the plain repeat.
template <bool kStats>
RE_OUT_OF_LINE int match_repeat_remembering(re_match_state* state, const unsigned char* node,
                                            const unsigned char* next) {
  re_memo_row* row = memo_row(state, node);
  if (row == nullptr) {
    return match_repeat<kStats>(state, node, next);
  }
  const int minimum = re_opcode_of(node) == PLUS ? 1 : 0;
  const int lookahead = lookahead_of(state, next);
  const unsigned char* start = state->input;
  const int32_t from = offset_of(state, start);
  const int count = counted_run(state, row, re_operand(node), from);
  if constexpr (kStats) {
    note_failure(state, re_operand(node), start + count);
  }
  for (int k = count; k >= minimum; --k) {
    const int32_t at = from + k;
    if (at >= row->fail_from && at <= row->fail_to) {
      k = row->fail_from - from;  // the loop steps below the interval
      continue;
    }
    state->input = start + k;
    if (lookahead >= 0 && *state->input != lookahead) {
      if constexpr (kStats) {
        note_failure(state, literal_after_groups(next), state->input);
      }
      continue;
    }
    if (row_failed(row, at)) {
      continue;
    }
    const int result = descend<kStats>(state, next);
    if (result > 0 || is_abort(result)) {
      return result;
    }
    row_mark_failed(row, at);
  }
  if (count >= minimum) {
    widen_failed_interval(row, from + minimum, from + count);
  }
  return 0;
}

RE_OUT_OF_LINE bool known_to_fail(re_match_state* state, const unsigned char* node) {
  const re_memo_row* row = memo_row(state, node);
  return row != nullptr && row_failed(row, offset_of(state, state->input));
}

RE_OUT_OF_LINE void remember_failure(re_match_state* state, const unsigned char* node,
                                     const unsigned char* at) {
  re_memo_row* row = memo_row(state, node);
  if (row != nullptr) {
    row_mark_failed(row, offset_of(state, at));
  }
}

// An alternative that begins with a literal whose first character is not
// the one at input would fail on its first node; below the bound, passing it
// over answers exactly what descending would.
RE_OFF_PATH bool fails_at_once(const re_match_state* state, const unsigned char* first) {
  return RE_START_PLAN_BUILT && state->depth < RE_MAX_DEPTH && re_opcode_of(first) == LITERAL &&
         *re_operand(first) != *state->input;
}

// An ALT followed by further ALTs: try each alternative in order.
template <bool kStats>
int match_alternatives(re_match_state* state, const unsigned char* node) {
  const unsigned char* saved = state->input;
  for (; node != nullptr && re_opcode_of(node) == ALT; node = re_next_node(node)) {
    if (!kStats && fails_at_once(state, re_operand(node))) {
      continue;
    }
    const int result = descend<kStats>(state, re_operand(node));
    if (result > 0 || is_abort(result)) {
      return result;
    }
    state->input = saved;
  }
  return 0;
}

// The same with a memo. Whatever the alternatives answer short of success or
// abort, the ALT answers 0, and would again at this position: the memo keeps
// that. After a failure input stands where it stood on entry.
template <bool kStats>
RE_OUT_OF_LINE int match_alternatives_remembering(re_match_state* state,
                                                  const unsigned char* node) {
  if (known_to_fail(state, node)) {
    return 0;
  }
  const int result = match_alternatives<kStats>(state, node);
  if (result == 0) {
    remember_failure(state, node, state->input);
  }
  return result;
}

// Group nodes record their position on the way back, only if the rest of the
// program succeeded and only into a field still unset: the latest pass wins.
template <bool kStats>
int match_group(re_match_state* state, const unsigned char* node, int opcode,
                const unsigned char* next) {
  const unsigned char* saved = state->input;
  const int result = descend<kStats>(state, next);
  if (result <= 0) {
    return is_abort(result) ? result : 0;
  }
  const int n = group_number(node, opcode);
  if (state->spans != nullptr && n > 0 && n < state->nspans) {
    const int32_t offset = offset_of(state, saved);
    int32_t& field = is_group_open(opcode) ? state->spans[n].start : state->spans[n].end;
    if (field == -1) {
      field = offset;
    }
  }
  return 1;
}

bool match_literal(re_match_state* state, const unsigned char* operand) {
  const unsigned char* p = state->input;
  if (*p != operand[0]) {
    return false;
  }
  for (++p, ++operand; *operand != '\0'; ++p, ++operand) {
    if (*p != *operand) {
      return false;
    }
  }
  state->input = p;
  return true;
}

// A node's failure: 0, and in a search with statistics, noted at `at`.
template <bool kStats>
int reject(re_match_state* state, const unsigned char* node, const unsigned char* at) {
  if constexpr (kStats) {
    note_failure(state, node, at);
  }
  return 0;
}

template <bool kStats>
int re_match_nodes(re_match_state* state, const unsigned char* node) {
  for (;;) {
    if (node == nullptr) {
      re_diagnose("corrupted pointers");
      return RE_EINTERNAL;
    }
    if constexpr (kStats) {
      ++state->stats->steps;
    }
    const unsigned char* next = re_next_node(node);
    const int opcode = re_opcode_of(node);
    const unsigned char c = *state->input;
    switch (opcode) {
      case END:
        return 1;
      case LINE_START:
        if (state->input != state->text_start) {
          return reject<kStats>(state, node, state->input);
        }
        break;
      case LINE_END:
        if (c != '\0') {
          return reject<kStats>(state, node, state->input);
        }
        break;
      case ANY:
        if (c == '\0') {
          return reject<kStats>(state, node, state->input);
        }
        ++state->input;
        break;
      case IN_SET:
        if (!in_set(state, re_operand(node), c)) {
          return reject<kStats>(state, node, state->input);
        }
        ++state->input;
        break;
      case NOT_IN_SET:
        if (c == '\0' || in_set(state, re_operand(node), c)) {
          return reject<kStats>(state, node, state->input);
        }
        ++state->input;
        break;
      case ALT:
        if (next == nullptr || re_opcode_of(next) != ALT) {
          next = re_operand(node);  // a single alternative needs no recursion
          break;
        }
        if (state->memo != nullptr) {
          return match_alternatives_remembering<kStats>(state, node);
        }
        return match_alternatives<kStats>(state, node);
      case LOOP_BACK:
      case EMPTY:
        break;
      case LITERAL:
        if (!match_literal(state, re_operand(node))) {
          return reject<kStats>(state, node, literal_mismatch(state->input, re_operand(node)));
        }
        break;
      case STAR:
      case PLUS:
        if (state->memo != nullptr) {
          return match_repeat_remembering<kStats>(state, node, next);
        }
        return match_repeat<kStats>(state, node, next);
      case CLASS:
        if (!in_class(*re_operand(node), c)) {
          return reject<kStats>(state, node, state->input);
        }
        ++state->input;
        break;
      case WORD_START:
        if (!re_is_word(c) || (state->input != state->text_start && re_is_word(state->input[-1]))) {
          return reject<kStats>(state, node, state->input);
        }
        break;
      case WORD_END:
        if (re_is_word(c)) {
          return reject<kStats>(state, node, state->input);
        }
        break;
      default:
        if (is_group_open(opcode) || is_group_close(opcode)) {
          return match_group<kStats>(state, node, opcode, next);
        }
        re_diagnose("regexp corruption");
        return RE_EINTERNAL;
    }
    node = next;
  }
}

template <bool kStats>
int re_try_at(re_match_state* state, const re_program* prog, const unsigned char* position,
              int32_t offset) {
  state->input = position;
  state->depth = 0;
  if constexpr (kStats) {
    ++state->stats->attempts;
    state->attempt_at = position;
  }
  if (state->spans != nullptr) {
    for (int i = 0; i < state->nspans; ++i) {
      state->spans[i].start = -1;
      state->spans[i].end = -1;
    }
  }
  const int result = re_match_nodes<kStats>(state, prog->code + 1);
  if (result <= 0) {
    return result;
  }
  if (state->spans != nullptr && state->nspans >= 1) {
    state->spans[0].start = offset;
    state->spans[0].end = offset + static_cast<int32_t>(state->input - position);
  }
  return 1;
}

// ---- choosing start positions ---------------------------------------------------

// The only alternative of the top-level ALT, or null when there are several
// or the first node is no ALT.
const unsigned char* only_branch(const re_program* prog) {
  const unsigned char* first = prog->code + 1;
  if (re_opcode_of(first) != ALT) {
    return nullptr;
  }
  const unsigned char* next = re_next_node(first);
  return next != nullptr && re_opcode_of(next) != ALT ? re_operand(first) : nullptr;
}

bool is_single_character(const unsigned char* node) {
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

// Adds the bytes that a single-character node accepts.
void add_accepted(re_byte_set* set, const unsigned char* node) {
  const unsigned char* operand = re_operand(node);
  switch (re_opcode_of(node)) {
    case ANY:
    case NOT_IN_SET: {
      re_byte_set members{};
      members.bits[0] = 1;  // NUL: never accepted
      if (re_opcode_of(node) == NOT_IN_SET) {
        add_list(&members, operand);
      }
      for (int i = 0; i < 4; ++i) {
        set->bits[i] |= ~members.bits[i];
      }
      break;
    }
    case IN_SET:
      add_list(set, operand);
      break;
    case LITERAL:
      if (operand[0] != '\0') {
        set_add(set, operand[0]);
      }
      break;
    case CLASS: {
      const re_byte_set& accepted = class_table(operand[0]);
      for (int i = 0; i < 4; ++i) {
        set->bits[i] |= accepted.bits[i];
      }
      break;
    }
    default:
      break;
  }
}

// Adds to set every byte with which a way from node can consume its first
// character. False when a way could succeed without consuming one, or the walk
// meets a node it cannot vouch for (damage, too many nodes): then any position
// may start a match, or end the search with a code, and each must be tried.
// Ways that hold only at position 0 or only at the terminating NUL add
// nothing, since the scan always tries both of those positions.
bool add_first_bytes(const unsigned char* node, re_byte_set* set, int* budget) {
  for (;;) {
    if (node == nullptr || --*budget < 0) {
      return false;
    }
    const int opcode = re_opcode_of(node);
    const unsigned char* next = re_next_node(node);
    switch (opcode) {
      case END:
        return false;
      case LINE_START:
      case LINE_END:
        return true;
      case ANY:
      case IN_SET:
      case NOT_IN_SET:
      case LITERAL:
      case CLASS:
        add_accepted(set, node);
        return true;
      case EMPTY:
      case LOOP_BACK:
      case WORD_START:
      case WORD_END:
        node = next;
        break;
      case ALT:
        if (next == nullptr || re_opcode_of(next) != ALT) {
          node = re_operand(node);
          break;
        }
        for (const unsigned char* alt = node; alt != nullptr && re_opcode_of(alt) == ALT;
             alt = re_next_node(alt)) {
          if (!add_first_bytes(re_operand(alt), set, budget)) {
            return false;
          }
        }
        return true;
      case STAR:
      case PLUS:
        add_accepted(set, re_operand(node));  // nothing when it cannot be counted
        if (opcode == PLUS) {
          return true;
        }
        node = next;
        break;
      default:
        if (!is_group_open(opcode) && !is_group_close(opcode)) {
          return false;
        }
        node = next;
        break;
    }
  }
}

// What the general scan learns from the program before its first attempt.
struct re_start_plan {
  bool use_first;     // only positions whose byte is in first can start a match
  re_byte_set first;  // with NUL added, so that a search for it stops at the end
  char first_list[RE_FIRST_LIST_MAX + 1];  // first as a string, when it is that small
  int first_count;                         // bytes in first, NUL not counted
  int range_count;                         // first as ranges low..high, when few
  unsigned char range_low[RE_FIRST_RANGES_MAX];
  unsigned char range_high[RE_FIRST_RANGES_MAX];
  const unsigned char* lead;  // the STAR or PLUS that begins every way, or null
  const char* lead_literal;   // the must-text, when it is the lead's continuation
  re_byte_set lead_accepts;   // then what the lead's operand accepts
  int lead_minimum;           // and its least count: 0 for STAR, 1 for PLUS
  int literal_count;          // top-level alternatives, when each begins
  const char* literals[RE_LITERAL_CHOICES_MAX];  // with a literal: those literals
};

// A program whose top-level ALT has several alternatives, each beginning with
// a literal: an attempt where none of them stands fails at them, each in its
// own descent, whatever follows.
void plan_literal_choices(const re_program* prog, re_start_plan* plan) {
  const unsigned char* first = prog->code + 1;
  const unsigned char* next = re_next_node(first);
  if (re_opcode_of(first) != ALT || next == nullptr || re_opcode_of(next) != ALT) {
    return;
  }
  int count = 0;
  for (const unsigned char* alt = first; alt != nullptr && re_opcode_of(alt) == ALT;
       alt = re_next_node(alt)) {
    const unsigned char* operand = re_operand(alt);
    if (count == RE_LITERAL_CHOICES_MAX || re_opcode_of(operand) != LITERAL) {
      return;
    }
    plan->literals[count++] = reinterpret_cast<const char*>(re_operand(operand));
  }
  plan->literal_count = count;
}

bool literal_at(const char* literal, const unsigned char* p) {
  int i = 0;
  while (literal[i] != '\0' && static_cast<unsigned char>(literal[i]) == p[i]) {
    ++i;
  }
  return literal[i] == '\0';
}

// Whether an attempt at p can do more than fail at the literals it begins with.
bool worth_attempt(const re_start_plan& plan, const unsigned char* p) {
  if (plan.literal_count == 0) {
    return true;
  }
  for (int i = 0; i < plan.literal_count; ++i) {
    if (literal_at(plan.literals[i], p)) {
      return true;
    }
  }
  return false;
}

int lowest_bit(uint64_t word) {
#if defined(__GNUC__)
  return __builtin_ctzll(word);
#else
  int bit = 0;
  for (; (word & 1) == 0; word >>= 1) {
    ++bit;
  }
  return bit;
#endif
}

// The set's members in order, a 64-bit word at a time: calls visit(c) for each.
template <typename Visit>
void for_each_member(const re_byte_set& set, Visit visit) {
  for (int w = 0; w < 4; ++w) {
    for (uint64_t word = set.bits[w]; word != 0; word &= word - 1) {
      visit(w * 64 + lowest_bit(word));
    }
  }
}

// Runs per search, so it works a word or a member at a time, never a byte
// value at a time.
void plan_first_bytes(const re_program* prog, re_start_plan* plan) {
  re_byte_set set{};
  int budget = RE_FIRST_WALK_NODES;
  if (!add_first_bytes(prog->code + 1, &set, &budget)) {
    return;
  }
  int count = 0;
  int previous = -2;
  for_each_member(set, [&](int c) {
    if (count < RE_FIRST_LIST_MAX) {
      plan->first_list[count] = static_cast<char>(c);
    }
    ++count;
    if (c != previous + 1) {
      if (plan->range_count < RE_FIRST_RANGES_MAX) {
        plan->range_low[plan->range_count] = static_cast<unsigned char>(c);
      }
      ++plan->range_count;
    }
    if (plan->range_count <= RE_FIRST_RANGES_MAX) {
      plan->range_high[plan->range_count - 1] = static_cast<unsigned char>(c);
    }
    previous = c;
  });
  if (count > RE_FIRST_SET_WORTH) {
    return;
  }
  set_add(&set, '\0');
  plan->use_first = true;
  plan->first = set;
  plan->first_count = count;
  plan->first_list[count <= RE_FIRST_LIST_MAX ? count : 0] = '\0';
}

// A program whose only branch begins with a countable STAR or PLUS: when its
// attempt at p fails, so do the attempts inside the run it counted at p, since
// their continuations start at positions that the attempt at p already tried.
const unsigned char* leading_repeat(const re_program* prog) {
  const unsigned char* branch = only_branch(prog);
  if (branch == nullptr) {
    return nullptr;
  }
  const int opcode = re_opcode_of(branch);
  const bool countable = (opcode == STAR || opcode == PLUS) &&
                         is_single_character(re_operand(branch)) && re_next_node(branch) != nullptr;
  return countable ? branch : nullptr;
}

// A search with statistics attempts at every candidate of the first-byte
// scan: no literal choices compared beforehand, no runs of the lead skipped.
re_start_plan plan_general_scan(const re_program* prog, bool every_candidate) {
  re_start_plan plan;
  plan.use_first = false;
  plan.first_count = 0;
  plan.range_count = 0;
  plan.first_list[0] = '\0';
  plan.lead = nullptr;
  plan.lead_literal = nullptr;
  plan.literal_count = 0;
  if (RE_START_PLAN_BUILT && !every_candidate) {
    plan_literal_choices(prog, &plan);
    plan.lead = leading_repeat(prog);
  }
  if (plan.lead != nullptr) {
    const unsigned char* next = re_next_node(plan.lead);
    if (prog->must_text != nullptr && re_opcode_of(next) == LITERAL &&
        reinterpret_cast<const char*>(re_operand(next)) == prog->must_text) {
      plan.lead_literal = prog->must_text;
      plan.lead_accepts = re_byte_set{};
      add_accepted(&plan.lead_accepts, re_operand(plan.lead));
      plan.lead_minimum = re_opcode_of(plan.lead) == PLUS ? 1 : 0;
    }
  }
  if (RE_START_PLAN_BUILT && plan.lead_literal == nullptr) {
    plan_first_bytes(prog, &plan);
  }
  return plan;
}

#ifdef RE_BLOCK_SCAN
// A bit per byte of the block that lies in one of the ranges or is NUL.
unsigned block_hits(const re_start_plan& plan, __m128i block) {
  __m128i hits = _mm_cmpeq_epi8(block, _mm_setzero_si128());
  for (int i = 0; i < plan.range_count; ++i) {
    const __m128i above = _mm_sub_epi8(block, _mm_set1_epi8(static_cast<char>(plan.range_low[i])));
    const __m128i width = _mm_set1_epi8(static_cast<char>(plan.range_high[i] - plan.range_low[i]));
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(_mm_min_epu8(above, width), above));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

const unsigned char* next_in_ranges(const re_start_plan& plan, const unsigned char* p) {
  const auto misalign = static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & 15);
  const auto* block = reinterpret_cast<const __m128i*>(p - misalign);
  unsigned hits = block_hits(plan, _mm_load_si128(block)) & (0xFFFFu << misalign);
  while (hits == 0) {
    ++block;
    hits = block_hits(plan, _mm_load_si128(block));
  }
  return reinterpret_cast<const unsigned char*>(block) + __builtin_ctz(hits);
}
#endif

// The first position from p on whose byte may start a match, or the
// terminating NUL.
const unsigned char* next_candidate(const re_start_plan& plan, const unsigned char* p) {
  if (plan.first_count <= RE_FIRST_LIST_MAX) {
    return p + std::strcspn(reinterpret_cast<const char*>(p), plan.first_list);
  }
#ifdef RE_BLOCK_SCAN
  if (plan.range_count <= RE_FIRST_RANGES_MAX) {
    return next_in_ranges(plan, p);
  }
#endif
  while (!set_has(plan.first, p[0])) {
    if (set_has(plan.first, p[1])) {
      return p + 1;
    }
    if (set_has(plan.first, p[2])) {
      return p + 2;
    }
    if (set_has(plan.first, p[3])) {
      return p + 3;
    }
    p += 4;
  }
  return p;
}

// The next position from `from` that holds `wanted`, and all of `prefix`
// when there is one (compared before any attempt: it is the literal that the
// attempt would compare first); null when there is none.
const unsigned char* next_first_char(const char* from, char wanted, const char* prefix) {
  for (const char* p = std::strchr(from, wanted); p != nullptr; p = std::strchr(p + 1, wanted)) {
    int i = 1;
    while (prefix != nullptr && prefix[i] != '\0' && p[i] == prefix[i]) {
      ++i;
    }
    if (prefix == nullptr || prefix[i] == '\0') {
      return reinterpret_cast<const unsigned char*>(p);
    }
  }
  return nullptr;
}

// The first position, then only the positions that hold first_char; when the only
// branch begins with a longer literal, only those where all of it stands. A
// damaged attempt is dropped here, but an aborted search is not.
template <bool kStats>
int scan_first_char(re_match_state* state, const re_program* prog) {
  const char wanted = prog->first_char;
  const unsigned char* branch = only_branch(prog);
  const char* prefix = nullptr;
  if (RE_START_PLAN_BUILT && !kStats && branch != nullptr && re_opcode_of(branch) == LITERAL) {
    const char* literal = reinterpret_cast<const char*>(re_operand(branch));
    prefix = literal[0] == wanted && literal[1] != '\0' ? literal : nullptr;
  }
  const unsigned char* p = state->search_from;
  for (;;) {
    const int result = re_try_at<kStats>(state, prog, p, offset_of(state, p));
    if (result > 0 || is_abort(result)) {
      return result;
    }
    if (*p == '\0') {
      return 0;
    }
    p = next_first_char(reinterpret_cast<const char*>(p + 1), wanted, prefix);
    if (p == nullptr) {
      return 0;
    }
  }
}

// When the lead's continuation is the must-text, a match at p has that text
// right after the lead's run from p. So from the next place q where the text
// stands (at least the lead's minimum past s), the only start worth trying is
// where the run that ends at q begins: an attempt before it finds no such
// text inside its run, and fails at the literal; one after it is tried later.
// Null when the text stands nowhere further: every attempt left would fail.
const unsigned char* next_before_literal(const re_start_plan& plan, const unsigned char* s) {
  for (;;) {
    if (*s == '\0') {
      return s;
    }
    const char* found =
        std::strstr(reinterpret_cast<const char*>(s + plan.lead_minimum), plan.lead_literal);
    if (found == nullptr) {
      return nullptr;
    }
    const auto* q = reinterpret_cast<const unsigned char*>(found);
    const unsigned char* start = q;
    while (start > s && set_has(plan.lead_accepts, start[-1])) {
      --start;
    }
    if (start <= q - plan.lead_minimum) {
      return start;
    }
    s = q;  // the run cannot reach q: no start before q uses it
  }
}

// Every position up to and including the terminating NUL that may start a
// match; any code ends it. The first position and the NUL's are always tried.
template <bool kStats>
int scan_general(re_match_state* state, const re_program* prog) {
  const re_start_plan plan = plan_general_scan(prog, kStats);
  for (const unsigned char* p = state->search_from;;) {
    if (p == state->search_from || worth_attempt(plan, p)) {
      const int result = re_try_at<kStats>(state, prog, p, offset_of(state, p));
      if (result != 0) {
        return result;
      }
    }
    if (*p == '\0') {
      return 0;
    }
    int skip = 1;
    if (plan.lead != nullptr) {
      state->input = p;
      const int run = regrepeat(state, re_operand(plan.lead));
      skip = run > 1 ? run : 1;
    }
    p += skip;
    if (plan.lead_literal != nullptr) {
      p = next_before_literal(plan, p);
      if (p == nullptr) {
        return 0;
      }
    } else if (plan.use_first) {
      p = next_candidate(plan, p);
    }
  }
}

// offset: where attempts begin; text_start stays the text's start, which ^
// and \< look at and spans count from.
void start_search(re_match_state* state, const char* text, int32_t offset, int nspans,
                  re_span* spans, re_search_stats* stats) {
  state->text_start = reinterpret_cast<const unsigned char*>(text);
  state->search_from = state->text_start + offset;
  state->input = state->search_from;
  state->spans = spans;
  state->nspans = nspans;
  state->depth = 0;
  state->steps = 0;
  state->memo_check_at = !RE_MEMO_BUILT ? INT64_MAX : RE_MEMO_AT_ONCE ? 1 : 2 * RE_MEMO_MIN_STEPS;
  state->memo = nullptr;
  state->set_tables_used = 0;
  state->set_table_next = 0;
  state->stats = stats;
  state->attempt_at = state->search_from;
  state->failed_node = nullptr;
  state->failed_at = nullptr;
}

// What the memo held, and why a search without a match found none.
void finish_stats(const re_match_state* state, const re_program* prog, int result) {
  re_search_stats* stats = state->stats;
  if (state->memo != nullptr) {
    stats->memo_used = 1;
    stats->memo_bytes = sizeof(re_memo) + state->memo->bytes_used;
  }
  if (result != 0) {
    return;
  }
  if (state->failed_node == nullptr) {
    stats->why = RE_WHY_NO_START;
    return;
  }
  stats->why = RE_WHY_FURTHEST;
  stats->furthest_offset = offset_of(state, state->failed_at);
  stats->furthest_node = static_cast<int32_t>(state->failed_node - prog->code);
}

// One search of a checked program and text from offset; stats, when kStats,
// is zeroed and says "none" until here.
template <bool kStats>
int run_search(const re_program* prog, const char* text, int32_t offset, int nspans, re_span* spans,
               re_search_stats* stats) {
  if (prog->must_text != nullptr && std::strstr(text + offset, prog->must_text) == nullptr) {
    if constexpr (kStats) {
      stats->why = RE_WHY_MUST_TEXT;
    }
    return 0;
  }
  re_match_state state;
  start_search(&state, text, offset, nspans, spans, stats);
  int result = 0;
  if (prog->anchored) {
    result = re_try_at<kStats>(&state, prog, state.search_from, offset);
  } else if (prog->first_char != '\0') {
    result = scan_first_char<kStats>(&state, prog);
  } else {
    result = scan_general<kStats>(&state, prog);
  }
  if constexpr (kStats) {
    finish_stats(&state, prog, result);
  }
  release_memo(&state);
  return result;
}

bool is_valid_program(const re_program* prog, const char* text, const char* caller) {
  if (prog == nullptr || text == nullptr) {
    re_diagnose(caller);
    return false;
  }
  if (prog->code[0] != RE_MAGIC) {
    re_diagnose("corrupted regexp");
    return false;
  }
  return true;
}

void clear_stats(re_search_stats* stats) {
  *stats = re_search_stats{};
  stats->why = RE_WHY_NONE;
  stats->furthest_offset = -1;
  stats->furthest_node = -1;
}

}  // namespace

int regexec(const re_program* prog, const char* text, int nspans, re_span* spans) {
  if (!is_valid_program(prog, text, "NULL argument to regexec")) {
    return RE_EINVAL;
  }
  return run_search<false>(prog, text, 0, nspans, spans, nullptr);
}

int re_search(const re_program* prog, const char* text, int32_t length, int32_t offset, int nspans,
              re_span* spans, re_search_stats* stats) {
  if (stats != nullptr) {
    clear_stats(stats);
  }
  if (!is_valid_program(prog, text, "NULL argument to re_search")) {
    return RE_EINVAL;
  }
  const std::size_t measured =
      length == -1 ? std::strlen(text) : static_cast<std::size_t>(length < 0 ? 0 : length);
  if (length < -1 || offset < 0 || static_cast<std::size_t>(offset) > measured) {
    re_diagnose("offset outside the text");
    return RE_EINVAL;
  }
  if (stats == nullptr) {
    return run_search<false>(prog, text, offset, nspans, spans, nullptr);
  }
  const int result = run_search<true>(prog, text, offset, nspans, spans, stats);
  if (result != 0) {
    stats->why = RE_WHY_NONE;  // a match, or a code: nothing to explain
  }
  return result;
}
