// Code point sets for the compiler: building, folding, complementing, and
// splitting into UTF-8 byte sequences; the UTF-8 decoder and encoder; the
// fold of one code point from the generated table.
#include "engine/code_points.h"

#include <algorithm>

#include "engine/case_folding.h"

uint32_t re_simple_fold(uint32_t c) {
  const re_fold_pair* end = re_fold_pairs + re_fold_pair_count;
  const re_fold_pair* at =
      std::lower_bound(re_fold_pairs, end, c,
                       [](const re_fold_pair& pair, uint32_t key) { return pair.from < key; });
  return at != end && at->from == c ? at->to : c;
}

void cps_add(re_code_point_set* set, uint32_t low, uint32_t high) {
  if (set->count == RE_MAX_RANGES) {
    set->overflow = true;
    return;
  }
  set->ranges[set->count++] = {low, high};
}

void cps_normalise(re_code_point_set* set) {
  std::sort(set->ranges, set->ranges + set->count,
            [](const re_code_range& a, const re_code_range& b) { return a.low < b.low; });
  int kept = 0;
  for (int i = 0; i < set->count; ++i) {
    const re_code_range range = set->ranges[i];
    if (kept > 0 && range.low <= set->ranges[kept - 1].high + 1) {
      set->ranges[kept - 1].high = std::max(set->ranges[kept - 1].high, range.high);
    } else {
      set->ranges[kept++] = range;
    }
  }
  set->count = kept;
}

namespace {

// Whether c is in the first n ranges, which are sorted and merged.
bool contains_in(const re_code_point_set* set, int n, uint32_t c) {
  const re_code_range* end = set->ranges + n;
  const re_code_range* at =
      std::upper_bound(set->ranges, end, c,
                       [](uint32_t key, const re_code_range& range) { return key < range.low; });
  return at != set->ranges && c <= at[-1].high;
}

bool is_ascii_letter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Adds both ends of every folding that has an end in the set. Run twice, it
// adds every code point that folds as a member does: the first pass brings in
// the fold of each member, the second whatever else folds to it.
void add_fold_partners(re_code_point_set* set) {
  const int sorted = set->count;  // what is added is appended unsorted
  for (int i = 0; i < re_fold_pair_count; ++i) {
    const re_fold_pair pair = re_fold_pairs[i];
    if (contains_in(set, sorted, pair.from) || contains_in(set, sorted, pair.to)) {
      cps_add(set, pair.from, pair.from);
      cps_add(set, pair.to, pair.to);
    }
  }
  cps_normalise(set);
}

}  // namespace

bool cps_contains(const re_code_point_set* set, uint32_t c) {
  return contains_in(set, set->count, c);
}

void cps_close_under_folding(re_code_point_set* set, bool ascii_only) {
  if (ascii_only) {
    const int count = set->count;
    for (int i = 0; i < count; ++i) {
      const re_code_range range = set->ranges[i];
      for (uint32_t c = range.low; c <= range.high && c < 0x80; ++c) {
        if (is_ascii_letter(c)) {
          cps_add(set, c ^ 0x20, c ^ 0x20);
        }
      }
    }
    cps_normalise(set);
    return;
  }
  add_fold_partners(set);
  add_fold_partners(set);
}

void cps_complement(re_code_point_set* set) {
  // The members' gaps, from 1 (NUL ends every text) up; the ranges added
  // after the old ones are moved to the front afterwards.
  const int count = set->count;
  uint32_t next = 1;
  for (int i = 0; i < count; ++i) {
    const re_code_range range = set->ranges[i];
    if (range.low > next) {
      cps_add(set, next, range.low - 1);
    }
    next = std::max(next, range.high + 1);
  }
  if (next <= RE_MAX_CODE_POINT) {
    cps_add(set, next, RE_MAX_CODE_POINT);
  }
  std::copy(set->ranges + count, set->ranges + set->count, set->ranges);
  set->count -= count;
}

namespace {

// The encoded length of every code point from low to high, which lie in one
// of the length bands.
int encoded_length(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

struct re_sequence_sink {
  void (*emit)(void* context, const re_byte_sequence& sequence);
  void* context;
};

// Splits low..high (one length band, no surrogates) until each piece is a
// product of byte ranges: every continuation byte below the first varying one
// runs the whole 0x80..0xBF.
void split_range(const re_sequence_sink& sink, uint32_t low, uint32_t high) {
  const int length = encoded_length(low);
  for (int i = 1; i < length; ++i) {
    const uint32_t mask = (uint32_t{1} << (6 * i)) - 1;
    if ((low & ~mask) != (high & ~mask)) {
      if ((low & mask) != 0) {
        split_range(sink, low, low | mask);
        split_range(sink, (low | mask) + 1, high);
        return;
      }
      if ((high & mask) != mask) {
        split_range(sink, low, (high & ~mask) - 1);
        split_range(sink, high & ~mask, high);
        return;
      }
    }
  }
  re_byte_sequence sequence{};
  sequence.length = utf8_encode(low, sequence.low);
  utf8_encode(high, sequence.high);
  sink.emit(sink.context, sequence);
}

// Cuts low..high at the length bands and around the surrogates.
void split_bands(const re_sequence_sink& sink, uint32_t low, uint32_t high) {
  constexpr uint32_t band_ends[] = {
      0x7F, 0x7FF, RE_SURROGATES_FIRST - 1, RE_SURROGATES_LAST, 0xFFFF, RE_MAX_CODE_POINT};
  for (const uint32_t end : band_ends) {
    if (low > high) {
      return;
    }
    if (low > end) {
      continue;
    }
    const uint32_t piece_high = std::min(high, end);
    if (end != RE_SURROGATES_LAST && end != 0x7F) {
      split_range(sink, low, piece_high);
    }
    low = piece_high + 1;
  }
}

}  // namespace

void cps_utf8_sequences(const re_code_point_set* set,
                        void (*emit)(void* context, const re_byte_sequence& sequence),
                        void* context) {
  const re_sequence_sink sink{emit, context};
  for (int i = 0; i < set->count; ++i) {
    const re_code_range range = set->ranges[i];
    if (range.high >= 0x80) {
      split_bands(sink, std::max(range.low, uint32_t{0x80}), range.high);
    }
  }
}

int utf8_decode(const unsigned char* p, uint32_t* code_point) {
  const unsigned char b0 = p[0];
  if (b0 < 0x80) {
    *code_point = b0;
    return b0 == 0 ? 0 : 1;
  }
  int length;
  uint32_t c;
  uint32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      return 0;  // a NUL is no continuation either
    }
    c = (c << 6) | (p[i] & 0x3F);
  }
  if (c < min || c > RE_MAX_CODE_POINT || (c >= RE_SURROGATES_FIRST && c <= RE_SURROGATES_LAST)) {
    return 0;
  }
  *code_point = c;
  return length;
}

bool utf8_stray_at(const unsigned char* text, const unsigned char* p) {
  uint32_t c = 0;
  if (*p < 0x80) {
    return false;
  }
  if ((*p & 0xC0) != 0x80) {
    return utf8_decode(p, &c) == 0;
  }
  for (int back = 1; back <= 3 && p - back >= text; ++back) {
    const unsigned char* start = p - back;
    if ((*start & 0xC0) != 0x80) {
      return utf8_decode(start, &c) <= back;  // a sequence from there that ends before p
    }
  }
  return true;
}

int utf8_encode(uint32_t c, unsigned char* out) {
  if (c < 0x80) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  return 4;
}
