// The prefix filter's scan: the next position whose first bytes lie in the
// sets that every way needs there, or the terminating NUL. Where SSE2 is at
// hand and every set is a short list, it tests sixteen positions at a time,
// all sets together; the plain scan gives the same answers, byte by byte.
#include "engine/prefix_scan.h"

// The block scan where vector_code.h allows SSE2; elsewhere byte by byte.
#include "engine/vector_code.h"
#ifdef RE_VECTOR_SSE2
#define RE_PREFIX_BLOCKS 1
#endif
#ifdef RE_PREFIX_BLOCKS
#include <emmintrin.h>
#endif

namespace {

int members(const re_byte_set& set) {
  int count = 0;
  for (const uint64_t word : set.bits) {
#if defined(__GNUC__)
    count += __builtin_popcountll(word);
#else
    for (uint64_t w = word; w != 0; w &= w - 1) {
      ++count;
    }
#endif
  }
  return count;
}

}  // namespace

// Runs per search: a word of the set at a time, a member at a time.
void prefix_lists(re_prefix_filter* filter) {
  filter->listed = filter->count >= 2;
  for (int i = 0; i < filter->count && filter->listed; ++i) {
    const int count = members(filter->sets[i]);
    filter->listed = count <= RE_PREFIX_LIST_MAX;
    filter->list_count[i] = count;
    if (i == 0 && filter->listed) {
      // Where no first byte is common, the first-byte scan stops seldom
      // and runs faster than testing every set.
      bool common = false;
      for (int w = 0; w < 4; ++w) {
        for (uint64_t word = filter->sets[0].bits[w]; word != 0; word &= word - 1) {
          int bit = 0;
          while (((word >> bit) & 1) == 0) {
            ++bit;
          }
          common =
              common || byte_commonness(static_cast<unsigned char>(w * 64 + bit)) >= RE_COMMON_BYTE;
        }
      }
      filter->listed = common;
    }
    int n = 0;
    for (int w = 0; w < 4 && filter->listed; ++w) {
      for (uint64_t word = filter->sets[i].bits[w]; word != 0; word &= word - 1) {
        int bit = 0;
        while (((word >> bit) & 1) == 0) {
          ++bit;
        }
        filter->lists[i][n++] = static_cast<unsigned char>(w * 64 + bit);
      }
    }
  }
}

const unsigned char* next_prefix_match_plain(const re_prefix_filter& filter,
                                             const unsigned char* p) {
  while (*p != '\0' && !prefix_holds(filter, p)) {
    ++p;
  }
  return p;
}

#ifdef RE_PREFIX_BLOCKS
namespace {

__m128i in_list(__m128i block, const unsigned char* list, int count) {
  __m128i hits = _mm_setzero_si128();
  for (int i = 0; i < count; ++i) {
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(list[i]))));
  }
  return hits;
}

}  // namespace

bool prefix_scan_in_blocks(const re_prefix_filter& filter) { return filter.listed; }

// The bytes at +1 and +2 come from this block and the next, both read
// aligned (so within the page) and shifted together: no load reads past the
// next aligned block, and a block is tested only once it is free of the NUL.
template <int kShift>
__m128i shifted(__m128i here, __m128i next) {
  return _mm_or_si128(_mm_srli_si128(here, kShift), _mm_slli_si128(next, 16 - kShift));
}

const unsigned char* next_prefix_match(const re_prefix_filter& filter, const unsigned char* p) {
  if (!filter.listed) {
    return next_prefix_match_plain(filter, p);
  }
  const auto misalign = static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & 15);
  const unsigned char* block = p - misalign;
  unsigned keep = 0xFFFFu << misalign;  // positions before p are no candidates
  __m128i here = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
  for (;;) {
    // Only the kept positions decide: bytes before p may be unset.
    if ((static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, _mm_setzero_si128()))) &
         keep) != 0) {
      break;  // the end is in this block: the plain scan finishes
    }
    const __m128i next = _mm_load_si128(reinterpret_cast<const __m128i*>(block + 16));
    __m128i hits = in_list(here, filter.lists[0], filter.list_count[0]);
    hits =
        _mm_and_si128(hits, in_list(shifted<1>(here, next), filter.lists[1], filter.list_count[1]));
    if (filter.count > 2) {
      hits = _mm_and_si128(hits,
                           in_list(shifted<2>(here, next), filter.lists[2], filter.list_count[2]));
    }
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(hits)) & keep;
    if (found != 0) {
      return block + __builtin_ctz(found);
    }
    keep = 0xFFFFu;
    block += 16;
    here = next;
  }
  return next_prefix_match_plain(filter, block > p ? block : p);
}
#else
bool prefix_scan_in_blocks(const re_prefix_filter& /*filter*/) { return false; }

const unsigned char* next_prefix_match(const re_prefix_filter& filter, const unsigned char* p) {
  return next_prefix_match_plain(filter, p);
}
#endif
