// Finding a literal in a NUL-terminated text: the place where a must-text or
// a leading literal stands first. The plain search looks for the literal's
// rarest byte with strchr, which the C library runs many bytes at a time, and
// compares the literal only where that byte stands. Where the processor has
// AVX2 (asked at run time), the block search tests the first byte and the
// rarest of the next 31 at their distance, 32 positions at a time, watching
// for the NUL in the same blocks; both give the same answers. A folded
// literal (a case-insensitive must-text) is found the same ways, its letters
// in either case.
#include <cstdint>
#include <cstring>

#include "engine/literal_search.h"
#include "engine/program.h"

// The block search where vector_code.h allows AVX2; elsewhere the plain one.
#include "engine/vector_code.h"
#ifdef RE_VECTOR_AVX2
#define RE_LITERAL_BLOCKS 1
#endif
#ifdef RE_LITERAL_BLOCKS
#include <immintrin.h>
#endif

namespace {

// How common each byte is in ordinary text, roughly: higher is more common.
// The rarer the byte searched for, the fewer places where the literal is
// compared. A table built once, since every search of a literal asks.
struct re_commonness_table {
  unsigned char of[256];
};

constexpr re_commonness_table make_commonness() {
  re_commonness_table table{};
  const char common[] = " etaoinshrdlcumwfgypbvkjxqz";
  for (int c = 0; c < 256; ++c) {
    table.of[c] = c >= 'A' && c <= 'Z' ? 8 : 4;
  }
  for (int i = 0; common[i] != '\0'; ++i) {
    table.of[static_cast<unsigned char>(common[i])] = static_cast<unsigned char>(40 - i);
  }
  return table;
}

constexpr re_commonness_table kCommonness = make_commonness();

int commonness(char c) { return kCommonness.of[static_cast<unsigned char>(c)]; }

std::size_t rarest_index(const char* literal, std::size_t length) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (commonness(literal[i]) < commonness(literal[best])) {
      best = i;
    }
  }
  return best;
}

}  // namespace

const char* find_literal_plain(const char* from, const char* literal, std::size_t length) {
  if (length == 0) {
    return from;
  }
  const std::size_t rare = rarest_index(literal, length);
  if (rare > 0 && std::memchr(from, '\0', rare) != nullptr) {
    return nullptr;  // the text ends before the rare byte's first place
  }
  // Each place of the rare byte from from + rare on is a candidate rare
  // bytes after its start; the comparison stops at the NUL, which no literal
  // holds.
  for (const char* p = std::strchr(from + rare, literal[rare]); p != nullptr;
       p = std::strchr(p + 1, literal[rare])) {
    const char* start = p - rare;
    std::size_t i = 0;
    while (i < length && start[i] == literal[i]) {
      ++i;
    }
    if (i == length) {
      return start;
    }
  }
  return nullptr;
}

int byte_commonness(unsigned char c) { return kCommonness.of[c]; }

namespace {

// A folded literal's byte matches c: its letters (lower case) in either case.
// For a letter, c | 0x20 is the lower case exactly when c is either case of it.
bool folded_equal(unsigned char c, unsigned char lower) {
  return c == lower || (re_is_lower(lower) && (c | 0x20) == lower);
}

bool folded_literal_at(const char* p, const char* lowered, std::size_t length) {
  std::size_t i = 0;
  while (i < length &&
         folded_equal(static_cast<unsigned char>(p[i]), static_cast<unsigned char>(lowered[i]))) {
    ++i;
  }
  return i == length;
}

}  // namespace

// The plain search with a folded literal: the rarest byte's places in either
// case come from two strchr runs, each resumed only once the candidates have
// passed its last hit, so the text is read about twice at most.
const char* find_literal_folded_plain(const char* from, const char* lowered, std::size_t length) {
  if (length == 0) {
    return from;
  }
  const std::size_t rare = rarest_index(lowered, length);
  if (rare > 0 && std::memchr(from, '\0', rare) != nullptr) {
    return nullptr;
  }
  const char cases[2] = {lowered[rare], static_cast<char>(lowered[rare] ^ 0x20)};
  const int case_count = re_is_lower(static_cast<unsigned char>(cases[0])) ? 2 : 1;
  const char* next[2] = {nullptr, nullptr};  // each case's next place from p on, or null: none
  bool looked[2] = {false, false};
  for (const char* p = from + rare;;) {
    const char* hit = nullptr;
    for (int k = 0; k < case_count; ++k) {
      if (!looked[k] || (next[k] != nullptr && next[k] < p)) {
        next[k] = std::strchr(p, cases[k]);
        looked[k] = true;
      }
      if (next[k] != nullptr && (hit == nullptr || next[k] < hit)) {
        hit = next[k];
      }
    }
    if (hit == nullptr) {
      return nullptr;
    }
    if (folded_literal_at(hit - rare, lowered, length)) {
      return hit - rare;
    }
    p = hit + 1;
  }
}

#ifdef RE_LITERAL_BLOCKS
namespace {

bool literal_at(const char* p, const char* literal, std::size_t length) {
  std::size_t i = 0;
  while (i < length && p[i] == literal[i]) {
    ++i;
  }
  return i == length;
}

// The second byte tested lies within this distance of the first, so that
// its load stays inside the block after the current one.
constexpr std::size_t RE_PAIR_REACH = 32;

// A mask, not a vector test: bytes past the NUL may be unset, and checkers
// follow the NUL's defined bit through a mask only.
__attribute__((target("avx2"))) bool any_nul(__m256i block) {
  return _mm256_movemask_epi8(_mm256_cmpeq_epi8(block, _mm256_setzero_si256())) != 0;
}

// The search's two kinds: the literal's bytes as they are, or a folded
// literal's (lower-case letters matching either case).
template <bool kFolded>
bool stands_at(const char* p, const char* literal, std::size_t length) {
  return kFolded ? folded_literal_at(p, literal, length) : literal_at(p, literal, length);
}

template <bool kFolded>
const char* search_plain(const char* from, const char* literal, std::size_t length) {
  return kFolded ? find_literal_folded_plain(from, literal, length)
                 : find_literal_plain(from, literal, length);
}

// A block's bytes as compared with a literal byte: a folded letter's with
// 0x20 set, which makes either case its lower case.
template <bool kFolded>
__attribute__((target("avx2"))) __m256i byte_equal(__m256i block, __m256i byte, __m256i fold) {
  return _mm256_cmpeq_epi8(kFolded ? _mm256_or_si256(block, fold) : block, byte);
}

__attribute__((target("avx2"))) __m256i fold_of(char byte) {
  return _mm256_set1_epi8(re_is_lower(static_cast<unsigned char>(byte)) ? 0x20 : 0);
}

// The candidates of a block whose bytes from bit on are kept, tested with
// stands_at (which stops at the NUL); null when none is the literal.
template <bool kFolded>
const char* first_literal_among(const char* block, uint32_t hits, const char* literal,
                                std::size_t length) {
  for (; hits != 0; hits &= hits - 1) {
    const char* p = block + __builtin_ctz(hits);
    if (stands_at<kFolded>(p, literal, length)) {
      return p;
    }
  }
  return nullptr;
}

// 32 positions at a time, each block read aligned (so within its page) and
// only once the block before it holds no NUL; a block is tested once the
// next one is found free of the NUL too, so that the load at +rare reads
// text only. The first block may begin before from: only its aligned load
// is read, its positions before from masked off, and only the first byte
// tested there. Where the NUL is near, the plain search finishes.
template <bool kFolded>
__attribute__((target("avx2"))) const char* find_pair(const char* from, const char* literal,
                                                      std::size_t length, std::size_t rare) {
  const __m256i first = _mm256_set1_epi8(literal[0]);
  const __m256i second = _mm256_set1_epi8(literal[rare]);
  const __m256i first_fold = fold_of(literal[0]);
  const __m256i second_fold = fold_of(literal[rare]);
  const auto misalign = static_cast<unsigned>(reinterpret_cast<uintptr_t>(from) & 31);
  const char* block = from - misalign;
  const uint32_t keep = ~uint32_t{0} << misalign;  // positions before from are no candidates
  const __m256i head = _mm256_load_si256(reinterpret_cast<const __m256i*>(block));
  const auto head_nuls =
      static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(head, _mm256_setzero_si256())));
  if ((head_nuls & keep) != 0) {
    return search_plain<kFolded>(from, literal, length);
  }
  const auto head_hits =
      static_cast<uint32_t>(_mm256_movemask_epi8(byte_equal<kFolded>(head, first, first_fold))) &
      keep;
  if (const char* found = first_literal_among<kFolded>(block, head_hits, literal, length)) {
    return found;
  }
  block += 32;
  __m256i here = _mm256_load_si256(reinterpret_cast<const __m256i*>(block));
  if (any_nul(here)) {
    return search_plain<kFolded>(block, literal, length);
  }
  // Two blocks a round: the NUL checks of both come before any test.
  for (;;) {
    const __m256i next = _mm256_load_si256(reinterpret_cast<const __m256i*>(block + 32));
    if (any_nul(next)) {
      break;
    }
    const __m256i after = _mm256_load_si256(reinterpret_cast<const __m256i*>(block + 64));
    if (any_nul(after)) {
      break;
    }
    const __m256i here_hits = _mm256_and_si256(
        byte_equal<kFolded>(here, first, first_fold),
        byte_equal<kFolded>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + rare)),
                            second, second_fold));
    const __m256i next_hits = _mm256_and_si256(
        byte_equal<kFolded>(next, first, first_fold),
        byte_equal<kFolded>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 + rare)),
                            second, second_fold));
    const uint64_t bits =
        static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(next_hits))) << 32 |
        static_cast<uint32_t>(_mm256_movemask_epi8(here_hits));
    if (bits != 0) {
      if (const char* found =
              first_literal_among<kFolded>(block, static_cast<uint32_t>(bits), literal, length)) {
        return found;
      }
      if (const char* found = first_literal_among<kFolded>(
              block + 32, static_cast<uint32_t>(bits >> 32), literal, length)) {
        return found;
      }
    }
    block += 64;
    here = after;
  }
  return search_plain<kFolded>(block, literal, length);
}

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

// The second byte tested: the rarest within reach of the first.
std::size_t rare_partner(const char* literal, std::size_t length) {
  const std::size_t reach = length < RE_PAIR_REACH ? length : RE_PAIR_REACH;
  std::size_t rare = 1;
  for (std::size_t i = 2; i < reach; ++i) {
    if (commonness(literal[i]) < commonness(literal[rare])) {
      rare = i;
    }
  }
  return rare;
}

}  // namespace

const char* find_literal(const char* from, const char* literal, std::size_t length) {
  if (length < 2 || !has_avx2()) {
    return find_literal_plain(from, literal, length);
  }
  return find_pair<false>(from, literal, length, rare_partner(literal, length));
}

const char* find_literal_folded(const char* from, const char* lowered, std::size_t length) {
  if (length < 2 || !has_avx2()) {
    return find_literal_folded_plain(from, lowered, length);
  }
  return find_pair<true>(from, lowered, length, rare_partner(lowered, length));
}
#else
const char* find_literal(const char* from, const char* literal, std::size_t length) {
  return find_literal_plain(from, literal, length);
}

const char* find_literal_folded(const char* from, const char* lowered, std::size_t length) {
  return find_literal_folded_plain(from, lowered, length);
}
#endif
