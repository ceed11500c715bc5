// The set of literals searched together (engine/literal_set.h): the plain
// first-byte search, the SSSE3 and AVX2 searches through nibble masks, the
// rarest-byte search for large sets, and the expansion of a program's ways
// into literals.
#include "engine/literal_set.h"

#include <algorithm>
#include <cstring>

#include "engine/match_state.h"
#include "engine/program.h"
#include "engine/vector_code.h"

// The vector paths read only inside the text they are given (see vector_code.h).
#ifdef RE_VECTOR_BOUNDED
#include <immintrin.h>
#endif

namespace {

unsigned char byte_at(const char* text, std::size_t p) {
  return static_cast<unsigned char>(text[p]);
}

// A literal's leading probe bytes as one number, for ordering prefixes.
uint32_t prefix_key(const char* literal, int probe) {
  uint32_t key = 0;
  for (int j = 0; j < probe; ++j) {
    key = key << 8 | static_cast<unsigned char>(literal[j]);
  }
  return key;
}

}  // namespace

bool re_literal_set::assign(const char* const literals[], const int lengths[], int count,
                            const uint64_t folds[]) {
  *this = re_literal_set();
  if (count <= 0 || count > RE_LITSET_MAX) {
    return false;
  }
  for (int i = 0; i < count; ++i) {
    const int n = lengths[i];
    if (n <= 0 || n > RE_LITSET_MAX_LENGTH || std::memchr(literals[i], '\0', n) != nullptr) {
      *this = re_literal_set();
      return false;
    }
    const uint64_t fold = folds != nullptr ? folds[i] : 0;
    for (int j = 0; j < n; ++j) {
      const unsigned char c = byte_at(literals[i], static_cast<std::size_t>(j));
      const bool folded = (fold >> j & 1) != 0;
      if (folded && !re_is_alpha(c)) {
        *this = re_literal_set();
        return false;
      }
      bytes_[i][j] = static_cast<char>(folded ? c | 0x20 : c);
      fold_bits_[i][j] = static_cast<char>(folded ? 0x20 : 0);
    }
    folds_[i] = n < 64 ? fold & ((uint64_t{1} << n) - 1) : fold;
    length_[i] = static_cast<uint8_t>(n);
  }
  count_ = count;
  shortest_ = *std::min_element(length_, length_ + count);
  build_tables();
  build_buckets();
  path_ = choose_path();
  return true;
}

namespace {

uint64_t load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Whether text's n bytes are the literal's, each text byte with its fold bits
// set first: eight at a time, the last eight overlapping.
bool equal_folded(const char* text, const char* literal, const char* fold, std::size_t n) {
  if (n < 8) {
    for (std::size_t j = 0; j < n; ++j) {
      if ((text[j] | fold[j]) != literal[j]) {
        return false;
      }
    }
    return true;
  }
  std::size_t j = 0;
  for (; j + 8 < n; j += 8) {
    if ((load8(text + j) | load8(fold + j)) != load8(literal + j)) {
      return false;
    }
  }
  j = n - 8;
  return (load8(text + j) | load8(fold + j)) == load8(literal + j);
}

// How common a literal byte is as the search meets it: a folded letter
// stands wherever either of its cases does.
int commonness_of(unsigned char c, bool folded) {
  return folded ? std::max(byte_commonness(c), byte_commonness(c ^ 0x20)) : byte_commonness(c);
}

}  // namespace

bool re_literal_set::stands_at(int i, const char* text, std::size_t length, std::size_t p) const {
  return p <= length && length - p >= length_[i] &&
         equal_folded(text + p, bytes_[i], fold_bits_[i], length_[i]);
}

// Both tables list the literals grouped by one byte (counting sort), each
// group in the order given; a folded letter puts its literal in the groups
// of both cases.
void re_literal_set::build_tables() {
  int first_count[257] = {};
  int rare_count[257] = {};
  uint64_t rare[4] = {};
  const auto cases = [this](int i, int j, unsigned char out[2]) {
    out[0] = static_cast<unsigned char>(bytes_[i][j]);
    out[1] = static_cast<unsigned char>(out[0] ^ 0x20);
    return (folds_[i] >> j & 1) != 0 ? 2 : 1;
  };
  for (int i = 0; i < count_; ++i) {
    int best = 0;
    const auto common = [this, i](int j) {
      return commonness_of(static_cast<unsigned char>(bytes_[i][j]), (folds_[i] >> j & 1) != 0);
    };
    for (int j = 1; j < length_[i]; ++j) {
      if (common(j) < common(best)) {
        best = j;
      }
    }
    rare_offset_[i] = static_cast<uint8_t>(best);
    max_rare_offset_ = std::max(max_rare_offset_, best);
    unsigned char c[2];
    for (int k = 0, n = cases(i, 0, c); k < n; ++k) {
      ++first_count[c[k] + 1];
    }
    for (int k = 0, n = cases(i, best, c); k < n; ++k) {
      ++rare_count[c[k] + 1];
      rare[c[k] >> 6] |= uint64_t{1} << (c[k] & 63);
    }
  }
  rare_bytes_ = class_scan_of(rare);
  for (int c = 0; c < 256; ++c) {
    first_count[c + 1] += first_count[c];
    rare_count[c + 1] += rare_count[c];
  }
  for (int c = 0; c < 257; ++c) {
    first_begin_[c] = static_cast<uint8_t>(first_count[c]);
    rare_begin_[c] = static_cast<uint8_t>(rare_count[c]);
  }
  int first_fill[256];
  int rare_fill[256];
  std::copy(first_count, first_count + 256, first_fill);
  std::copy(rare_count, rare_count + 256, rare_fill);
  for (int i = 0; i < count_; ++i) {
    unsigned char c[2];
    for (int k = 0, n = cases(i, 0, c); k < n; ++k) {
      by_first_[first_fill[c[k]]++] = static_cast<uint8_t>(i);
    }
    for (int k = 0, n = cases(i, rare_offset_[i], c); k < n; ++k) {
      by_rare_[rare_fill[c[k]]++] = static_cast<uint8_t>(i);
    }
  }
}

// Literals sharing their leading bytes share a bucket. With more distinct
// prefixes than buckets, neighbours in byte order go together, so that a
// bucket's masks accept few byte combinations beyond its own. A folded
// letter's bucket accepts both its cases: they differ in the high nibble only.
void re_literal_set::build_buckets() {
  probe_ = std::min(RE_LITSET_PROBE, shortest_);
  uint32_t keys[RE_LITSET_MAX];
  for (int i = 0; i < count_; ++i) {
    keys[i] = prefix_key(bytes_[i], probe_);
  }
  uint32_t distinct[RE_LITSET_MAX];
  std::copy(keys, keys + count_, distinct);
  std::sort(distinct, distinct + count_);
  const int kinds = static_cast<int>(std::unique(distinct, distinct + count_) - distinct);
  vector_fits_ = count_ <= RE_LITSET_VECTOR_MAX || kinds <= RE_LITSET_BUCKETS;
  const int per_bucket = (kinds + RE_LITSET_BUCKETS - 1) / RE_LITSET_BUCKETS;
  for (int i = 0; i < count_; ++i) {
    const int kind =
        static_cast<int>(std::lower_bound(distinct, distinct + kinds, keys[i]) - distinct);
    const int b = kind / per_bucket;
    bucket_[b][bucket_size_[b]++] = static_cast<uint8_t>(i);
    const auto bit = static_cast<uint8_t>(1u << b);
    for (int j = 0; j < probe_; ++j) {
      const auto c = static_cast<unsigned char>(bytes_[i][j]);
      low_nibbles_[j][c & 15] |= bit;
      high_nibbles_[j][c >> 4] |= bit;
      if ((folds_[i] >> j & 1) != 0) {
        high_nibbles_[j][(c ^ 0x20) >> 4] |= bit;
      }
    }
  }
}

int re_literal_set::verify(unsigned buckets, const char* text, std::size_t length,
                           std::size_t p) const {
  int best = -1;
  for (; buckets != 0; buckets &= buckets - 1) {
    const int b = __builtin_ctz(buckets);
    for (int k = 0; k < bucket_size_[b]; ++k) {
      const int i = bucket_[b][k];
      if (best >= 0 && i >= best) {
        break;
      }
      if (stands_at(i, text, length, p)) {
        best = i;
        break;
      }
    }
  }
  return best;
}

bool re_literal_set::find_plain(const char* text, std::size_t length, std::size_t from,
                                re_litset_hit* hit) const {
  for (std::size_t p = from; p < length; ++p) {
    const unsigned char c = byte_at(text, p);
    if (c == 0) {
      return false;
    }
    for (int k = first_begin_[c]; k < first_begin_[c + 1]; ++k) {
      if (stands_at(by_first_[k], text, length, p)) {
        *hit = {p, by_first_[k]};
        return true;
      }
    }
  }
  return false;
}

// Each place q of some literal's rarest byte proposes that literal at q minus
// the byte's offset. A start found is the answer once every place that could
// propose an earlier start, up to max_rare_offset_ bytes on, has been seen.
bool re_literal_set::find_rare(const char* text, std::size_t length, std::size_t from,
                               re_litset_hit* hit) const {
  bool found = false;
  re_litset_hit best{0, 0};
  for (std::size_t q = first_inside(rare_bytes_, true, text, from, length); q < length;
       q = first_inside(rare_bytes_, true, text, q + 1, length)) {
    if (found && q > best.start + static_cast<std::size_t>(max_rare_offset_)) {
      break;
    }
    const unsigned char c = byte_at(text, q);
    if (c == 0) {
      break;
    }
    for (int k = rare_begin_[c]; k < rare_begin_[c + 1]; ++k) {
      const int i = by_rare_[k];
      const std::size_t offset = rare_offset_[i];
      if (q - from < offset) {
        continue;
      }
      const std::size_t start = q - offset;
      if (found && (start > best.start || (start == best.start && i > best.literal))) {
        continue;
      }
      if (stands_at(i, text, length, start)) {
        best = {start, i};
        found = true;
      }
    }
  }
  if (found) {
    *hit = best;
  }
  return found;
}

#ifdef RE_VECTOR_BOUNDED
namespace {

bool has_ssse3() {
  static const bool has = __builtin_cpu_supports("ssse3") != 0;
  return has;
}
bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

}  // namespace

// The vector searches, friends of the set. Per block of positions: the
// buckets whose masks accept every probe byte at each position, AND-ed over
// the probe bytes, then the candidates verified in order. A block is loaded
// only while its last probe byte lies at or before text[length]; where the
// text has a NUL, positions from it on are dropped and the search ends.
struct re_litset_kernels {
  // One block's candidates in order (bit k: a literal's last probe byte at
  // p + k, lanes[k] its buckets), up to the block's first NUL if nuls holds
  // one: 1 found, 0 the text ended, -1 the search goes on. A candidate at
  // bit k begins probe - 1 bytes before it.
  static int settle(const re_literal_set& set, uint32_t candidates, uint32_t nuls,
                    const uint8_t* lanes, int probe, const char* text, std::size_t length,
                    std::size_t p, re_litset_hit* hit) {
    std::size_t end = length;
    if (nuls != 0) {
      // The text ends at the NUL: a literal ending at or past it would cover it.
      const int at = __builtin_ctz(nuls);
      candidates &= (uint32_t{1} << at) - 1;
      end = p + static_cast<std::size_t>(at);
    }
    for (; candidates != 0; candidates &= candidates - 1) {
      const int k = __builtin_ctz(candidates);
      const std::size_t start = p + static_cast<std::size_t>(k) - static_cast<std::size_t>(probe - 1);
      const int i = set.verify(lanes[k], text, end, start);
      if (i >= 0) {
        *hit = {start, i};
        return 1;
      }
    }
    return nuls != 0 ? 0 : -1;
  }

  // 1: found; 0: the text ended at a NUL; -1: the plain search goes on from
  // *rest. As the AVX2 search below, 16 positions a block, one block a round.
  template <int Probe>
  __attribute__((target("ssse3"))) static int blocks16(const re_literal_set& set, const char* text,
                                                       std::size_t length, std::size_t from,
                                                       std::size_t* rest, re_litset_hit* hit) {
    constexpr std::size_t kWidth = 16;
    __m128i low[Probe];
    __m128i high[Probe];
    __m128i results[Probe];
    for (int j = 0; j < Probe; ++j) {
      low[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(set.low_nibbles_[j]));
      high[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(set.high_nibbles_[j]));
      results[j] = _mm_setzero_si128();
    }
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i zero = _mm_setzero_si128();
    std::size_t p = from;
    for (; p + kWidth - 1 <= length; p += kWidth) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p));
      const __m128i lows = _mm_and_si128(bytes, nibble);
      const __m128i highs = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
      __m128i fresh[Probe];
      for (int j = 0; j < Probe; ++j) {
        fresh[j] = _mm_and_si128(_mm_shuffle_epi8(low[j], lows), _mm_shuffle_epi8(high[j], highs));
      }
      __m128i buckets = fresh[Probe - 1];
      if (Probe >= 2) {
        buckets = _mm_and_si128(buckets, _mm_alignr_epi8(fresh[Probe - 2], results[Probe - 2], 15));
      }
      if (Probe >= 3) {
        buckets = _mm_and_si128(buckets, _mm_alignr_epi8(fresh[Probe - 3], results[Probe - 3], 14));
      }
      for (int j = 0; j < Probe; ++j) {
        results[j] = fresh[j];
      }
      const auto candidates =
          static_cast<uint32_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(buckets, zero))) & 0xFFFFu;
      const auto nuls = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
      if ((candidates | nuls) != 0) {
        alignas(16) uint8_t lanes[kWidth];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), buckets);
        const int settled = settle(set, candidates, nuls, lanes, Probe, text, length, p, hit);
        if (settled >= 0) {
          return settled;
        }
      }
    }
    *rest = p - from >= Probe - 1 ? p - (Probe - 1) : from;
    return -1;
  }

  // The 32 bytes from p each read once: per probe byte j, the buckets that
  // accept each byte as the literals' byte j. A literal's candidacy is told
  // at its last probe byte, from the earlier probe bytes' results moved on
  // by their distance (carried over from the block before).
  template <int Shift>
  __attribute__((target("avx2"), always_inline)) static inline __m256i carry32(__m256i before,
                                                                               __m256i here) {
    return _mm256_alignr_epi8(here, _mm256_permute2x128_si256(before, here, 0x21), 16 - Shift);
  }

  struct probes32 {
    __m256i low[RE_LITSET_PROBE];
    __m256i high[RE_LITSET_PROBE];
  };

  // The buckets of the literals whose last probe byte stands at each
  // position of the block. carry1 and carry2 hold the results of the probe
  // bytes one and two before the last for the block before, and take this
  // block's for the next.
  template <int Probe>
  __attribute__((target("avx2"), always_inline)) static inline __m256i buckets32(
      const probes32& probes, __m256i bytes, __m256i& carry1, __m256i& carry2) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_and_si256(bytes, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
    __m256i buckets = _mm256_and_si256(_mm256_shuffle_epi8(probes.low[Probe - 1], low),
                                       _mm256_shuffle_epi8(probes.high[Probe - 1], high));
    if constexpr (Probe >= 2) {
      const __m256i fresh = _mm256_and_si256(_mm256_shuffle_epi8(probes.low[Probe - 2], low),
                                             _mm256_shuffle_epi8(probes.high[Probe - 2], high));
      buckets = _mm256_and_si256(buckets, carry32<1>(carry1, fresh));
      carry1 = fresh;
    }
    if constexpr (Probe >= 3) {
      const __m256i fresh = _mm256_and_si256(_mm256_shuffle_epi8(probes.low[Probe - 3], low),
                                             _mm256_shuffle_epi8(probes.high[Probe - 3], high));
      buckets = _mm256_and_si256(buckets, carry32<2>(carry2, fresh));
      carry2 = fresh;
    }
    return buckets;
  }

  // 0xFF at each position of the block that neither ends a candidate nor holds a NUL.
  __attribute__((target("avx2"), always_inline)) static inline __m256i quiet32(__m256i buckets,
                                                                               __m256i bytes) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_andnot_si256(_mm256_cmpeq_epi8(bytes, zero), _mm256_cmpeq_epi8(buckets, zero));
  }

  // One block's candidates settled, as settle does.
  template <int Probe>
  __attribute__((target("avx2"))) static int settle32(const re_literal_set& set, __m256i buckets,
                                                      __m256i bytes, const char* text,
                                                      std::size_t length, std::size_t p,
                                                      re_litset_hit* hit) {
    const __m256i zero = _mm256_setzero_si256();
    const auto candidates =
        ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(buckets, zero)));
    const auto nuls = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, zero)));
    if ((candidates | nuls) == 0) {
      return -1;
    }
    alignas(32) uint8_t lanes[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), buckets);
    return settle(set, candidates, nuls, lanes, Probe, text, length, p, hit);
  }

  // Two blocks a round, settled one by one only when either has a candidate
  // or a NUL. The first block has no block before it: no candidate there
  // begins before from.
  template <int Probe>
  __attribute__((target("avx2"))) static int blocks32(const re_literal_set& set, const char* text,
                                                      std::size_t length, std::size_t from,
                                                      std::size_t* rest, re_litset_hit* hit) {
    constexpr std::size_t kWidth = 32;
    probes32 probes;
    for (int j = 0; j < Probe; ++j) {
      probes.low[j] = _mm256_broadcastsi128_si256(
          _mm_load_si128(reinterpret_cast<const __m128i*>(set.low_nibbles_[j])));
      probes.high[j] = _mm256_broadcastsi128_si256(
          _mm_load_si128(reinterpret_cast<const __m128i*>(set.high_nibbles_[j])));
    }
    __m256i carry1 = _mm256_setzero_si256();
    __m256i carry2 = _mm256_setzero_si256();
    std::size_t p = from;
    for (; p + 2 * kWidth - 1 <= length; p += 2 * kWidth) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + p));
      const __m256i next_bytes =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + p + kWidth));
      const __m256i here = buckets32<Probe>(probes, bytes, carry1, carry2);
      const __m256i next = buckets32<Probe>(probes, next_bytes, carry1, carry2);
      const __m256i quiet = _mm256_and_si256(quiet32(here, bytes), quiet32(next, next_bytes));
      if (_mm256_movemask_epi8(quiet) == -1) {
        continue;
      }
      int settled = settle32<Probe>(set, here, bytes, text, length, p, hit);
      if (settled < 0) {
        settled = settle32<Probe>(set, next, next_bytes, text, length, p + kWidth, hit);
      }
      if (settled >= 0) {
        return settled;
      }
    }
    for (; p + kWidth - 1 <= length; p += kWidth) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + p));
      const int settled = settle32<Probe>(set, buckets32<Probe>(probes, bytes, carry1, carry2),
                                          bytes, text, length, p, hit);
      if (settled >= 0) {
        return settled;
      }
    }
    // Literals beginning in the last Probe - 1 positions read end in the
    // block not read: the plain search takes them over.
    *rest = p - from >= Probe - 1 ? p - (Probe - 1) : from;
    return -1;
  }

  using blocks_fn = int (*)(const re_literal_set&, const char*, std::size_t, std::size_t,
                            std::size_t*, re_litset_hit*);

  static bool run(blocks_fn blocks, const re_literal_set& set, const char* text, std::size_t length,
                  std::size_t from, re_litset_hit* hit) {
    std::size_t rest = from;
    const int found = blocks(set, text, length, from, &rest, hit);
    if (found >= 0) {
      return found == 1;
    }
    return set.find_plain(text, length, rest, hit);
  }
};

bool re_literal_set::find_ssse3(const char* text, std::size_t length, std::size_t from,
                                re_litset_hit* hit) const {
  using k = re_litset_kernels;
  return k::run(probe_ == 1   ? &k::blocks16<1>
                : probe_ == 2 ? &k::blocks16<2>
                              : &k::blocks16<3>,
                *this, text, length, from, hit);
}

bool re_literal_set::find_avx2(const char* text, std::size_t length, std::size_t from,
                               re_litset_hit* hit) const {
  using k = re_litset_kernels;
  return k::run(probe_ == 1   ? &k::blocks32<1>
                : probe_ == 2 ? &k::blocks32<2>
                              : &k::blocks32<3>,
                *this, text, length, from, hit);
}
#else
bool re_literal_set::find_ssse3(const char* text, std::size_t length, std::size_t from,
                                re_litset_hit* hit) const {
  return find_plain(text, length, from, hit);
}
bool re_literal_set::find_avx2(const char* text, std::size_t length, std::size_t from,
                               re_litset_hit* hit) const {
  return find_plain(text, length, from, hit);
}
#endif

bool re_literal_set::path_available(re_litset_path path) {
  switch (path) {
    case re_litset_path::automatic:
    case re_litset_path::plain:
    case re_litset_path::rare_bytes:
      return true;
#ifdef RE_VECTOR_BOUNDED
    case re_litset_path::ssse3:
      return has_ssse3();
    case re_litset_path::avx2:
      return has_avx2();
#endif
    default:
      return false;
  }
}

re_litset_path re_literal_set::chosen_path() const { return path_; }

re_litset_path re_literal_set::choose_path() const {
  if (vector_fits_ && path_available(re_litset_path::avx2)) {
    return re_litset_path::avx2;
  }
  if (vector_fits_ && path_available(re_litset_path::ssse3)) {
    return re_litset_path::ssse3;
  }
  return count_ > RE_LITSET_VECTOR_MAX ? re_litset_path::rare_bytes : re_litset_path::plain;
}

bool re_literal_set::find_with(re_litset_path path, const char* text, std::size_t length,
                               std::size_t from, re_litset_hit* hit) const {
  if (count_ == 0 || from >= length) {
    return false;
  }
  if (path == re_litset_path::automatic) {
    path = chosen_path();
  }
  if (!path_available(path)) {
    path = re_litset_path::plain;
  }
  switch (path) {
    case re_litset_path::ssse3:
      return find_ssse3(text, length, from, hit);
    case re_litset_path::avx2:
      return find_avx2(text, length, from, hit);
    case re_litset_path::rare_bytes:
      return find_rare(text, length, from, hit);
    default:
      return find_plain(text, length, from, hit);
  }
}

// ---- the expansion of a program ----------------------------------------------

namespace {

// One walk over a program's ways. A set splits a way only while the way has
// split fewer than split_limit times; the caller lowers the limit until the
// ways fit the set.
struct re_expander {
  re_literal_expansion* out;
  int split_limit;
  bool failed;
  bool too_many;  // failed for the number of ways only: a lower limit may fit
  char prefix[RE_LITSET_MAX_LENGTH];
  uint64_t folds;  // bit j: prefix[j] is a folded letter
};

// Writes the way's byte at position at.
void put_byte(re_expander* e, int at, unsigned char c, bool folded) {
  e->prefix[at] = static_cast<char>(c);
  const uint64_t bit = uint64_t{1} << at;
  e->folds = folded ? e->folds | bit : e->folds & ~bit;
}

// The distinct members of a small set, or 0 when it has more.
int small_set_members(const unsigned char* list, unsigned char members[RE_EXPAND_SET_MAX]) {
  int count = 0;
  for (; *list != '\0'; ++list) {
    if (std::find(members, members + count, *list) != members + count) {
      continue;
    }
    if (count == RE_EXPAND_SET_MAX) {
      return 0;
    }
    members[count++] = *list;
  }
  return count;
}

void add_way(re_expander* e, int length, bool whole) {
  re_literal_expansion* out = e->out;
  if (length == 0) {
    e->failed = true;  // a way that may begin with anything
    return;
  }
  const uint64_t folds = length < 64 ? e->folds & ((uint64_t{1} << length) - 1) : e->folds;
  for (int i = 0; i < out->count; ++i) {
    if (out->lengths[i] == length && out->folds[i] == folds &&
        std::memcmp(out->bytes[i], e->prefix, length) == 0) {
      // An earlier way with the same literal stands wherever this one does.
      out->whole = out->whole && whole;
      return;
    }
  }
  if (out->count == RE_LITSET_MAX) {
    e->failed = true;
    e->too_many = true;
    return;
  }
  std::memcpy(out->bytes[out->count], e->prefix, static_cast<std::size_t>(length));
  out->folds[out->count] = folds;
  out->lengths[out->count++] = length;
  out->whole = out->whole && whole;
}

void walk(re_expander* e, const unsigned char* node, int length, int splits) {
  while (!e->failed) {
    if (node == nullptr) {
      e->failed = true;
      return;
    }
    const int opcode = re_opcode_of(node);
    if (opcode == END) {
      add_way(e, length, true);
      return;
    }
    if (opcode == EMPTY || is_group_open(opcode) || is_group_close(opcode)) {
      node = re_next_node(node);
      continue;
    }
    if (opcode == LITERAL) {
      for (const unsigned char* c = re_operand(node); *c != '\0'; ++c) {
        if (length == RE_LITSET_MAX_LENGTH) {
          add_way(e, length, false);
          return;
        }
        put_byte(e, length++, *c, false);
      }
      node = re_next_node(node);
      continue;
    }
    if (re_is_letter_pair(node)) {
      if (length == RE_LITSET_MAX_LENGTH) {
        add_way(e, length, false);
        return;
      }
      put_byte(e, length++, re_operand(node)[0] | 0x20, true);
      node = re_next_node(node);
      continue;
    }
    if (opcode == ALT) {
      const unsigned char* next = re_next_node(node);
      if (next == nullptr || re_opcode_of(next) != ALT) {
        node = re_operand(node);
        continue;
      }
      for (const unsigned char* way = node;
           way != nullptr && re_opcode_of(way) == ALT && !e->failed; way = re_next_node(way)) {
        walk(e, re_operand(way), length, splits);
      }
      return;
    }
    unsigned char members[RE_EXPAND_SET_MAX];
    const int count = opcode == IN_SET && length < RE_LITSET_MAX_LENGTH && splits < e->split_limit
                          ? small_set_members(re_operand(node), members)
                          : 0;
    if (count == 0) {
      add_way(e, length, false);  // any other node: the literal so far is a prefix
      return;
    }
    for (int m = 0; m < count && !e->failed; ++m) {
      put_byte(e, length, members[m], false);
      walk(e, re_next_node(node), length + 1, count > 1 ? splits + 1 : splits);
    }
    return;
  }
}

}  // namespace

bool re_expand_literals(const re_program* prog, re_literal_expansion* out) {
  if (prog == nullptr || prog->code[0] != RE_MAGIC) {
    return false;
  }
  // Most ways split at most once per byte of the longest literal; each lower
  // limit leaves one split fewer per way.
  for (int limit = RE_LITSET_MAX_LENGTH; limit >= 0; --limit) {
    re_expander e{out, limit, false, false, {}, 0};
    out->count = 0;
    out->whole = true;
    walk(&e, prog->code + 1, 0, 0);
    if (!e.failed) {
      return true;
    }
    if (!e.too_many) {
      break;
    }
  }
  out->count = 0;
  return false;
}
