// The prefix filter (prefix_scan.cpp): the bytes every way needs at a
// candidate's first positions, and the scan for the next position where they
// stand.
#ifndef FENNICK_ENGINE_PREFIX_SCAN_H
#define FENNICK_ENGINE_PREFIX_SCAN_H

#include "engine/byte_sets.h"
#include "engine/literal_search.h"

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

#endif
