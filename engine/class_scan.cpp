// The class scans (engine/class_scan.h): the plain loops, and the AVX2 test
// of 32 bytes at once through two row lookups and a bit per high nibble.
#include "engine/class_scan.h"

#include "engine/vector_code.h"

// The vector paths read only inside the text they are given (see vector_code.h).
#ifdef RE_VECTOR_BOUNDED
#include <immintrin.h>
#endif

// Sorts each member c into the row of its low nibble and sets bit (c >> 4) & 7 there. 'a' (0x61)
// sets bit 6 of low_rows[1]; 0xE1 sets the same bit of high_rows[1], so two tables keep the
// sixteen high nibbles apart.
re_class_scan class_scan_of(const uint64_t bits[4]) {
  re_class_scan scan{};
  for (int w = 0; w < 4; ++w) {
    scan.bits[w] = bits[w];
  }
  // With NUL never a member, first_outside stops at an early end of the text without a test of its
  // own.
  scan.bits[0] &= ~uint64_t{1};
  for (int c = 1; c < 256; ++c) {
    if (scan.has(static_cast<unsigned char>(c))) {
      uint8_t* rows = c < 128 ? scan.low_rows : scan.high_rows;
      rows[c & 15] = static_cast<uint8_t>(rows[c & 15] | 1u << ((c >> 4) & 7));
    }
  }
  return scan;
}

re_class_ranges class_ranges_of(const uint64_t bits[4]) {
  re_class_ranges ranges{};
#ifdef RE_VECTOR_BOUNDED
  // The bounds let the loops ask about c - 1 and last + 1 freely: 0 counts as no member, and 256
  // ends a range before bits[4] would be read.
  const auto member = [&](int c) { return c > 0 && c < 256 && ((bits[c >> 6] >> (c & 63)) & 1); };
  for (int c = 1; c < 256; ++c) {
    if (!member(c) || member(c - 1)) {
      continue;
    }
    // A fifth range gives up the whole answer: a mask made from only four would report members of
    // the fifth as outside.
    if (ranges.count == RE_CLASS_RANGES_MAX) {
      return re_class_ranges{};
    }
    int last = c;
    while (member(last + 1)) {
      ++last;
    }
    // For the digits, low is 0x30 and width 9, repeated so that class_ranges_mask can load each as
    // one vector.
    for (int i = 0; i < 16; ++i) {
      ranges.low[ranges.count][i] = static_cast<uint8_t>(c);
      ranges.width[ranges.count][i] = static_cast<uint8_t>(last - c);
    }
    ++ranges.count;
  }
#else
  (void)bits;
#endif
  return ranges;
}

namespace {

std::size_t first_outside_plain(const re_class_scan& scan, const char* text, std::size_t p,
                                std::size_t length) {
  while (p < length && scan.has(static_cast<unsigned char>(text[p]))) {
    ++p;
  }
  return p;
}

std::size_t first_inside_plain(const re_class_scan& scan, const char* text, std::size_t p,
                               std::size_t length) {
  // NUL needs its own test here: it is not in the class, so the membership test alone would walk
  // past it.
  while (p < length && text[p] != '\0' && !scan.has(static_cast<unsigned char>(text[p]))) {
    ++p;
  }
  return p;
}

}  // namespace

#ifdef RE_VECTOR_BOUNDED
namespace {

// The mask of the block's bytes that are not members: each byte's row,
// chosen by its top bit, AND-ed with the bit of its high nibble.
__attribute__((target("avx2"))) uint32_t outsiders(__m256i bytes, __m256i low_rows,
                                                   __m256i high_rows) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  // Entry h is 1 << (h & 7), with -128 standing for 0x80 in a signed char. The eight values repeat
  // because high nibbles 8 to 15 use the same bits in high_rows, and again because the shuffle
  // looks up within each 128-bit lane.
  const __m256i bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128,
                                        1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m256i low = _mm256_and_si256(bytes, nibble);
  // The shift works on 16-bit units, so bits of the neighbouring byte slide in; the mask removes
  // them.
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
  const __m256i row = _mm256_blendv_epi8(_mm256_shuffle_epi8(low_rows, low),
                                         _mm256_shuffle_epi8(high_rows, low), bytes);
  const __m256i member = _mm256_and_si256(row, _mm256_shuffle_epi8(bits, high));
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(member, _mm256_setzero_si256())));
}

// Blocks while the block's last byte is at most text[length]; the position
// found, or the first one not tested (*p) with found false.
template <bool Inside>
__attribute__((target("avx2"))) std::size_t scan_blocks(const re_class_scan& scan, const char* text,
                                                        std::size_t* p, std::size_t length,
                                                        bool* found) {
  const __m256i lows =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(scan.low_rows)));
  const __m256i highs =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(scan.high_rows)));
  const __m256i zero = _mm256_setzero_si256();
  // The block may take in text[length], so that byte must be readable. With length 31, one block
  // covers text[0] to text[31].
  for (; *p + 31 <= length; *p += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + *p));
    uint32_t hits = outsiders(bytes, lows, highs);
    // Inverting turns outsiders into members; NUL is an outsider, so it has to be added back as a
    // stop.
    if (Inside) {
      hits = ~hits | static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, zero)));
    }
    if (hits != 0) {
      *found = true;
      // The lowest set bit is the earliest byte in the block.
      const std::size_t at = *p + static_cast<std::size_t>(__builtin_ctz(hits));
      return at < length ? at : length;
    }
  }
  *found = false;
  return *p;
}

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

}  // namespace

bool class_scan_vectors() { return has_avx2(); }

std::size_t first_outside(const re_class_scan& scan, bool vectors, const char* text, std::size_t p,
                          std::size_t length) {
  if (vectors && has_avx2()) {
    bool found = false;
    // scan_blocks moves p past the blocks it has tested, so the plain loop sees at most 30 bytes:
    // with length 100 and p 0, it starts at 96.
    const std::size_t at = scan_blocks<false>(scan, text, &p, length, &found);
    if (found) {
      return at;
    }
  }
  return first_outside_plain(scan, text, p, length);
}

// The position returned may hold a NUL rather than a member, so a caller has to look at the byte,
// as re_lone_run::find does.
std::size_t first_inside(const re_class_scan& scan, bool vectors, const char* text, std::size_t p,
                         std::size_t length) {
  if (vectors && has_avx2()) {
    bool found = false;
    const std::size_t at = scan_blocks<true>(scan, text, &p, length, &found);
    if (found) {
      return at;
    }
  }
  return first_inside_plain(scan, text, p, length);
}
#else
bool class_scan_vectors() { return false; }

std::size_t first_outside(const re_class_scan& scan, bool /*vectors*/, const char* text,
                          std::size_t p, std::size_t length) {
  return first_outside_plain(scan, text, p, length);
}

std::size_t first_inside(const re_class_scan& scan, bool /*vectors*/, const char* text,
                         std::size_t p, std::size_t length) {
  return first_inside_plain(scan, text, p, length);
}
#endif
