// The failure memo: rows of failed (node, position) pairs that keep a search
// which backtracks heavily linear in the text. A search earns its memo once it
// has done more work than the text is long; every row holds facts true for
// every attempt of the search, whatever the spans hold.
#include <cstring>

#include "engine/match_state.h"

namespace {

// A search allocates its memo only once it has entered more ways than the
// text is long, plus this margin: ordinary searches stay far below it and
// allocate nothing, and one that backtracks heavily has already done more work
// than measuring the text and clearing the memo cost.
constexpr int64_t RE_MEMO_MIN_STEPS = 4096;

// The rows' bits together (one per node and text position) take at most this
// much: 16 MiB holds 8 rows over a 16 MB text, and all 64 up to 2 MB. A row
// that does not fit keeps only its interval and run (below), not its bits.
constexpr std::size_t RE_MEMO_MAX_BYTES = std::size_t{16} << 20;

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

// Whether the single-character node accepts c, as regrepeat counts.
bool repeat_accepts(re_match_state* state, const unsigned char* node, unsigned char c) {
  return node_accepts(&state->sets, node, c);
}

}  // namespace

int64_t memo_first_check(const re_match_options& options) {
  if (!options.memo) {
    return INT64_MAX;
  }
  return options.memo_at_once ? 1 : 2 * RE_MEMO_MIN_STEPS;
}

re_memo_row* memo_row(re_match_state* state, const unsigned char* node) {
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

// The text is measured with a bound equal to the work done, so no search
// reads further for this than it has already paid for.
void consider_memo(re_match_state* state) {
  if (!state->memo_allowed || state->memo != nullptr) {
    state->memo_check_at = INT64_MAX;
    return;
  }
  std::size_t measured = 0;
  const int64_t budget = state->memo_check_at - RE_MEMO_MIN_STEPS;
  if (state->memo_at_once) {
    measured = state->length >= 0 ? static_cast<std::size_t>(state->length)
                                  : std::strlen(reinterpret_cast<const char*>(state->text_start));
  } else if (state->length >= 0) {
    // The same rule with the length given: not before the work done passes it.
    if (state->length >= budget) {
      state->memo_check_at = RE_MEMO_MIN_STEPS + 2 * budget;
      return;
    }
    measured = static_cast<std::size_t>(state->length);
  } else {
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
  memo->row_bytes = (measured / 64 + 1) * sizeof(uint64_t);
  state->memo = memo;
}

std::size_t memo_bytes(const re_match_state* state) {
  return state->memo == nullptr ? 0 : sizeof(re_memo) + state->memo->bytes_used;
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
