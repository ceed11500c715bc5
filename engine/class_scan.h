// Scans over a text for the first byte in or out of a byte class, 32 bytes at
// a time with AVX2 where compiled and the processor has it, else plainly;
// both give the same answers. Internal to the engine, its tests and benchmarks.
#ifndef FENNICK_ENGINE_CLASS_SCAN_H
#define FENNICK_ENGINE_CLASS_SCAN_H

#include <cstddef>
#include <cstdint>

#include "engine/vector_code.h"

#ifdef RE_VECTOR_BOUNDED
#include <emmintrin.h>
#endif

// A class of bytes (never NUL) as a bit table and as the rows the vector
// test looks bytes up in: per low nibble, the members among the bytes with
// high nibble 0-7 (low_rows) and 8-15 (high_rows), one bit per high nibble.
struct re_class_scan {
  uint64_t bits[4];
  alignas(16) uint8_t low_rows[16];
  alignas(16) uint8_t high_rows[16];

  bool has(unsigned char c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
};

// The class of the bytes set in bits, NUL left out.
re_class_scan class_scan_of(const uint64_t bits[4]);

// Whether the vector scans are compiled and the processor has AVX2.
bool class_scan_vectors();

// The first position in [p, length) whose byte is not in the class (a NUL
// among them), or length. Reads no byte past text[length].
std::size_t first_outside(const re_class_scan& scan, bool vectors, const char* text, std::size_t p,
                          std::size_t length);

// The first position in [p, length) whose byte is in the class or is a NUL,
// or length. Reads no byte past text[length].
std::size_t first_inside(const re_class_scan& scan, bool vectors, const char* text, std::size_t p,
                         std::size_t length);

// A class as a few byte ranges, for the sixteen-byte tests of short runs and
// candidates (SSE2, which every x86-64 processor has, so no dispatch): most
// classes of words and numbers are one to four ranges. count is 0 when the
// class needs more, and the plain or class scans serve it.
constexpr int RE_CLASS_RANGES_MAX = 4;
struct re_class_ranges {
  int count;
  alignas(16) uint8_t low[RE_CLASS_RANGES_MAX][16];    // each range's first byte, repeated
  alignas(16) uint8_t width[RE_CLASS_RANGES_MAX][16];  // its last byte less its first
};

// The ranges of the bytes set in bits, NUL left out; count 0 when more than
// RE_CLASS_RANGES_MAX, or when no sixteen-byte test is compiled.
re_class_ranges class_ranges_of(const uint64_t bits[4]);

#ifdef RE_VECTOR_BOUNDED
// The members among the sixteen bytes at p, one bit each (bit i: p[i]); all
// sixteen must lie inside the text, its NUL included. ranges.count > 0.
inline uint32_t class_ranges_mask(const re_class_ranges& ranges, const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i zero = _mm_setzero_si128();
  __m128i in = zero;
  for (int i = 0; i < ranges.count; ++i) {
    const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(ranges.low[i]));
    const __m128i width = _mm_load_si128(reinterpret_cast<const __m128i*>(ranges.width[i]));
    // c - low, unsigned, is at most width exactly for the range's bytes.
    const __m128i above = _mm_subs_epu8(_mm_sub_epi8(bytes, low), width);
    in = _mm_or_si128(in, _mm_cmpeq_epi8(above, zero));
  }
  return static_cast<uint32_t>(_mm_movemask_epi8(in));
}

// The NUL bytes among the sixteen at p, one bit each.
inline uint32_t nul_mask(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
}
#endif

#endif
