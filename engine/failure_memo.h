// The failure memo (failure_memo.cpp): the rows that remember where a node
// failed, and the parts of a search that earn, consult and release one.
#ifndef FENNICK_ENGINE_FAILURE_MEMO_H
#define FENNICK_ENGINE_FAILURE_MEMO_H

#include <cstddef>
#include <cstdint>

struct re_match_state;
struct re_match_options;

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

#endif
