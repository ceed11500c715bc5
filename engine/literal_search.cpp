// Finding a literal in a text: the place where a must-text or a leading
// literal stands first. In a NUL-terminated text of unknown length the plain
// search looks for the literal's rarest byte with strchr, which the C library
// runs many bytes at a time, and compares the literal only where that byte
// stands; where the processor has AVX2 (asked at run time), the block search
// tests the first byte and the rarest of the next 31 at their distance, 32
// positions at a time, watching for the NUL in the same blocks. A folded
// literal (a case-insensitive must-text) is found the same ways, its letters
// in either case. When the text's end is known, the literal's two rarest
// bytes (by a table of byte frequencies) are tested at their distance, 128
// positions a round from unaligned loads that never pass the end, the
// rarest one's loads watching for the NUL too; the plain twin runs memchr on
// the rarest. A NUL before the place found still ends the text, as
// everywhere in the matcher. Every pair gives the same answers.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/literal_search.h"
#include "engine/program.h"

// The block search where vector_code.h allows AVX2; elsewhere the plain one.
#include "engine/vector_code.h"
#ifdef RE_VECTOR_AVX2
#define RE_LITERAL_BLOCKS 1
#endif
// With the end known every read stays inside the text, so the sanitizers'
// builds run these blocks too.
#ifdef RE_VECTOR_BOUNDED
#define RE_LITERAL_WITHIN_BLOCKS 1
#endif
#if defined(RE_LITERAL_BLOCKS) || defined(RE_LITERAL_WITHIN_BLOCKS)
#include <immintrin.h>

namespace {

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

}  // namespace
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

// How common each byte is, as its rank among all 256 (255 the most common),
// counted over some 24 MB of English prose, C and C++ sources and HTML pages.
// The two rarest bytes of a literal stand together at their distance far
// less often than any one byte stands, so few places are compared in full.
constexpr unsigned char kFrequencyRank[256] = {
    147,   0,   1,   2,   3,   4,   5,   6,   7, 204, 241,   8, 134, 154,   9,  10,  // 0x00
     11,  12,  13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  // 0x10
    255, 165, 229, 195, 153, 164, 181, 176, 209, 210, 214, 172, 224, 219, 232, 244,  // 0x20
    211, 206, 208, 197, 185, 182, 184, 175, 180, 186, 205, 196, 235, 216, 236, 158,  // 0x30
    179, 220, 193, 218, 202, 226, 201, 198, 194, 227, 171, 173, 213, 200, 217, 212,  // 0x40
    207, 167, 221, 225, 228, 199, 183, 192, 191, 190, 174, 170, 168, 169, 161, 240,  // 0x50
    166, 250, 234, 245, 242, 254, 233, 231, 239, 252, 189, 203, 246, 238, 247, 249,  // 0x60
    243, 188, 248, 251, 253, 237, 222, 215, 223, 230, 187, 178, 163, 177, 148,  27,  // 0x70
    159, 100, 143, 125, 120, 122, 111, 101,  88, 140,  58,  55,  83, 112,  59,  77,  // 0x80
     89,  60,  75,  90, 156,  86,  87,  56, 132, 149,  61,  94, 150, 146,  62, 102,  // 0x90
    151, 145, 115, 105, 139, 117, 103, 127, 131, 157,  63, 116, 118, 138, 113,  95,  // 0xA0
    121, 144, 123, 136, 129, 109, 152,  64, 126,  78, 108, 130, 137, 133, 119, 106,  // 0xB0
     28,  29, 160, 155, 135, 141,  79,  30,  84,  80,  31,  76,  32,  33,  91,  85,  // 0xC0
    142, 128,  34,  35,  36,  37,  65, 114,  98,  99,  38,  39,  66,  40,  41,  67,  // 0xD0
    110, 124, 162,  42, 107,  92, 104,  57,  96,  93,  43,  44,  68,  45,  46,  97,  // 0xE0
     47,  48,  49,  69,  70,  50,  81,  51,  71,  52,  53,  54,  72,  82,  73,  74,  // 0xF0
};

struct re_probes {
  std::size_t rarest;  // positions in the literal
  std::size_t next;    // the second rarest, another position
};

// How common a literal byte is as the search meets it: a folded letter (a
// lower-case one when kFolded) stands wherever either of its cases stands.
template <bool kFolded>
unsigned rank_of(char byte) {
  const auto c = static_cast<unsigned char>(byte);
  if (kFolded && re_is_lower(c)) {
    const unsigned lower = kFrequencyRank[c];
    const unsigned upper = kFrequencyRank[c ^ 0x20];
    return lower > upper ? lower : upper;
  }
  return kFrequencyRank[c];
}

// For a literal of two bytes or more.
template <bool kFolded = false>
re_probes rarest_two(const char* literal, std::size_t length) {
  const auto rank = [literal](std::size_t i) { return rank_of<kFolded>(literal[i]); };
  re_probes probes{0, 1};
  if (rank(1) < rank(0)) {
    probes = {1, 0};
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (rank(i) < rank(probes.rarest)) {
      probes = {i, probes.rarest};
    } else if (rank(i) < rank(probes.next)) {
      probes.next = i;
    }
  }
  return probes;
}

// Whether a NUL stands before found: a text of a given length may hold one,
// and its first NUL ends it for every part of the matcher, so a literal past
// it is none. Read only once a literal is found, over bytes just read: most
// searches of a long text find nothing, and memchr costs a fraction of them.
bool text_ends_before(const char* from, const char* found) {
  return found != nullptr &&
         std::memchr(from, '\0', static_cast<std::size_t>(found - from)) != nullptr;
}

const char* search_within_plain(const char* from, const char* end, const char* literal,
                                std::size_t length) {
  if (length == 0) {
    return from;
  }
  if (end - from < static_cast<std::ptrdiff_t>(length)) {
    return nullptr;  // from may lie past end: a caller's run reached beyond the text
  }
  const std::size_t rare = length == 1 ? 0 : rarest_two(literal, length).rarest;
  const char* last = end - length;  // the last place the literal can start
  for (const char* start = from; start <= last; ++start) {
    const void* hit =
        std::memchr(start + rare, literal[rare], static_cast<std::size_t>(last - start) + 1);
    if (hit == nullptr) {
      return nullptr;
    }
    start = static_cast<const char*>(hit) - rare;
    if (std::memcmp(start, literal, length) == 0) {
      return start;
    }
  }
  return nullptr;
}

}  // namespace

const char* find_literal_within_plain(const char* from, const char* end, const char* literal,
                                      std::size_t length) {
  const char* found = search_within_plain(from, end, literal, length);
  return text_ends_before(from, found) ? nullptr : found;
}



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

namespace {

// The folded literal's first place in text[from, end) by its rarest byte,
// each case found by a memchr run resumed only once the candidates have
// passed its last hit; NULs are not looked for.
const char* search_folded_within_plain(const char* from, const char* end, const char* lowered,
                                       std::size_t length) {
  if (length == 0) {
    return from;
  }
  if (end - from < static_cast<std::ptrdiff_t>(length)) {
    return nullptr;
  }
  const std::size_t rare = rarest_index(lowered, length);
  const char cases[2] = {lowered[rare], static_cast<char>(lowered[rare] ^ 0x20)};
  const int case_count = re_is_lower(static_cast<unsigned char>(cases[0])) ? 2 : 1;
  const char* stop = end - length + rare + 1;  // past the last place of the rare byte
  const char* next[2] = {nullptr, nullptr};
  bool looked[2] = {false, false};
  for (const char* p = from + rare; p < stop;) {
    const char* hit = nullptr;
    for (int k = 0; k < case_count; ++k) {
      if (!looked[k] || (next[k] != nullptr && next[k] < p)) {
        next[k] = static_cast<const char*>(
            std::memchr(p, cases[k], static_cast<std::size_t>(stop - p)));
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
  return nullptr;
}

}  // namespace

const char* find_literal_folded_within_plain(const char* from, const char* end,
                                             const char* lowered, std::size_t length) {
  const char* found = search_folded_within_plain(from, end, lowered, length);
  return text_ends_before(from, found) ? nullptr : found;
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

#ifdef RE_LITERAL_WITHIN_BLOCKS
namespace {

// From this rank on, a literal's rarest byte stands in most rounds of 128
// places ('k', and letters of either case): a round then tests both probes.
constexpr unsigned RE_COMMON_PROBE_RANK = 200;

// The places among a block's hits (bit i: the block's position i) where the
// whole literal stands, first one first; null when none.
template <bool kFolded>
const char* first_stand_among(const char* block, uint32_t hits, const char* literal,
                              std::size_t length) {
  for (; hits != 0; hits &= hits - 1) {
    const char* p = block + __builtin_ctz(hits);
    if (kFolded) {
      if (folded_literal_at(p, literal, length)) {
        return p;
      }
      continue;
    }
    // Most candidates differ at once: a loop, not a call, for them.
    std::size_t i = 0;
    while (i < length && p[i] == literal[i]) {
      ++i;
    }
    if (i == length) {
      return p;
    }
  }
  return nullptr;
}

// One probe byte of the literal as a block compares it: the byte, and the
// bits set in each text byte first (0x20 for a folded letter: either case
// becomes the lower).
struct re_probe_byte {
  __m256i byte;
  __m256i fold;
  std::size_t place;
};

template <bool kFolded>
__attribute__((target("avx2"))) re_probe_byte probe_byte(const char* literal, std::size_t place) {
  const bool folded = kFolded && re_is_lower(static_cast<unsigned char>(literal[place]));
  return {_mm256_set1_epi8(literal[place]), _mm256_set1_epi8(folded ? 0x20 : 0), place};
}

// Byte i all ones: the probe byte stands in the loaded bytes' byte i.
template <bool kFolded>
__attribute__((target("avx2"))) inline __m256i probe_equal(__m256i bytes,
                                                           const re_probe_byte& probe) {
  return _mm256_cmpeq_epi8(kFolded ? _mm256_or_si256(bytes, probe.fold) : bytes, probe.byte);
}

// 0 in byte i exactly where the loaded byte i is the probe byte or a NUL.
template <bool kFolded>
__attribute__((target("avx2"))) inline __m256i probe_or_nul(__m256i bytes,
                                                            const re_probe_byte& probe) {
  const __m256i folded = kFolded ? _mm256_or_si256(bytes, probe.fold) : bytes;
  return _mm256_min_epu8(bytes, _mm256_xor_si256(folded, probe.byte));
}

__attribute__((target("avx2"))) inline __m256i load_at(const char* s, std::size_t place) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + place));
}

__attribute__((target("avx2"))) inline uint32_t mask_of(__m256i v) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(v));
}

// Where the search of text[from, end) goes once a NUL at nul is seen: the
// text ends there, and the plain search finishes the starts from s on.
template <bool kFolded>
const char* finish_before_nul(const char* s, const char* nul, const char* literal,
                              std::size_t length) {
  return kFolded ? search_folded_within_plain(s, nul, literal, length)
                 : search_within_plain(s, nul, literal, length);
}

// The text from the rarest probe's loads on is watched for its NUL in the
// same loads: every byte from from + rarest is read by one, and no literal
// fits before a NUL within the first rarest bytes. Where a NUL shows, the
// plain search takes over, with the NUL as the end.
template <bool kFolded>
struct re_probe_pair {
  re_probe_byte rarest;
  re_probe_byte next;
  const char* literal;
  std::size_t length;

  // The 32 starts from s: 1 and *found the first place of the literal, or the
  // NUL's end; 0 none there. keep masks off starts already tested.
  __attribute__((target("avx2"))) int block(const char* s, uint32_t keep,
                                            const char** found) const {
    const __m256i rare_bytes = load_at(s, rarest.place);
    const uint32_t nuls = mask_of(_mm256_cmpeq_epi8(rare_bytes, _mm256_setzero_si256()));
    if (nuls != 0) {
      *found = finish_before_nul<kFolded>(s, s + rarest.place + __builtin_ctz(nuls), literal,
                                          length);
      return 1;
    }
    const uint32_t hits = mask_of(_mm256_and_si256(probe_equal<kFolded>(rare_bytes, rarest),
                                                   probe_equal<kFolded>(load_at(s, next.place), next))) &
                          keep;
    *found = first_stand_among<kFolded>(s, hits, literal, length);
    return *found != nullptr ? 1 : 0;
  }
};

// Blocks of 32 starts, each start's probes read at their distance: a block
// is tested only while all its starts leave room for the literal before end,
// so no load reads past end - 1. The last starts are one block that ends at
// the last start; its positions already tested hold no literal and are
// masked off, so that none is compared twice.
template <bool kFolded>
__attribute__((target("avx2"))) const char* find_probes_within(const char* from, const char* end,
                                                               const char* literal,
                                                               std::size_t length) {
  const re_probes at = rarest_two<kFolded>(literal, length);
  if (std::memchr(from, '\0', at.rarest) != nullptr) {
    return nullptr;  // every literal from from on would cover the NUL
  }
  const re_probe_pair<kFolded> pair{probe_byte<kFolded>(literal, at.rarest),
                                    probe_byte<kFolded>(literal, at.next), literal, length};
  const char* last = end - length;  // the last place the literal can start
  const char* s = from;
  const char* found = nullptr;
  // The first 32 starts alone: a literal that stands often is found there.
  if (pair.block(s, ~uint32_t{0}, &found) != 0) {
    return found;
  }
  s += 32;
  // 128 starts a round, the rarest probe and the NUL first, all together: in
  // most rounds neither stands anywhere, and the second probe is not read.
  if (rank_of<kFolded>(literal[at.rarest]) < RE_COMMON_PROBE_RANK) {
    for (; last - s >= 127; s += 128) {
      __m256i r0 = load_at(s, at.rarest);
      __m256i r1 = load_at(s + 32, at.rarest);
      __m256i r2 = load_at(s + 64, at.rarest);
      __m256i r3 = load_at(s + 96, at.rarest);
      // Each load read once: left to itself the compiler reads each twice,
      // once for each of its two uses, and the loads then bound the loop.
      __asm__("" : "+x"(r0), "+x"(r1), "+x"(r2), "+x"(r3));
      const re_probe_byte& rare = pair.rarest;
      const __m256i low = _mm256_min_epu8(
          _mm256_min_epu8(probe_or_nul<kFolded>(r0, rare), probe_or_nul<kFolded>(r1, rare)),
          _mm256_min_epu8(probe_or_nul<kFolded>(r2, rare), probe_or_nul<kFolded>(r3, rare)));
      if (mask_of(_mm256_cmpeq_epi8(low, _mm256_setzero_si256())) == 0) {
        continue;
      }
      for (int i = 0; i < 4; ++i) {
        if (pair.block(s + 32 * i, ~uint32_t{0}, &found) != 0) {
          return found;
        }
      }
    }
  } else {
    // The rarest byte stands in most rounds: both probes, and the NUL, decide.
    for (; last - s >= 127; s += 128) {
      __m256i r[4];
      __m256i hits = _mm256_setzero_si256();
      for (int i = 0; i < 4; ++i) {
        r[i] = load_at(s + 32 * i, at.rarest);
        __asm__("" : "+x"(r[i]));
        hits = _mm256_or_si256(
            hits, _mm256_and_si256(probe_equal<kFolded>(r[i], pair.rarest),
                                   probe_equal<kFolded>(load_at(s + 32 * i, at.next), pair.next)));
      }
      const __m256i low = _mm256_min_epu8(_mm256_min_epu8(r[0], r[1]), _mm256_min_epu8(r[2], r[3]));
      const __m256i any = _mm256_or_si256(hits, _mm256_cmpeq_epi8(low, _mm256_setzero_si256()));
      if (_mm256_testz_si256(any, any) != 0) {
        continue;
      }
      for (int i = 0; i < 4; ++i) {
        if (pair.block(s + 32 * i, ~uint32_t{0}, &found) != 0) {
          return found;
        }
      }
    }
  }
  for (; last - s >= 31; s += 32) {
    if (pair.block(s, ~uint32_t{0}, &found) != 0) {
      return found;
    }
  }
  if (s > last) {
    return nullptr;
  }
  const char* tail = last - 31;  // from <= tail < s: the caller gave 32 starts or more
  // A NUL in the tail's loads lies past those already read: the plain search
  // from tail meets only starts that failed before, then the new ones.
  return pair.block(tail, ~uint32_t{0} << (s - tail), &found) != 0 ? found : nullptr;
}

}  // namespace

const char* find_literal_within(const char* from, const char* end, const char* literal,
                                std::size_t length) {
  if (end == nullptr) {
    return find_literal(from, literal, length);
  }
  // One byte: memchr is the C library's own block search. Fewer than 32
  // starts: no block to test.
  if (length < 2 || end - from < static_cast<std::ptrdiff_t>(length + 31) || !has_avx2()) {
    return find_literal_within_plain(from, end, literal, length);
  }
  return find_probes_within<false>(from, end, literal, length);
}

const char* find_literal_folded_within(const char* from, const char* end, const char* lowered,
                                       std::size_t length) {
  if (end == nullptr) {
    return find_literal_folded(from, lowered, length);
  }
  if (length < 2 || end - from < static_cast<std::ptrdiff_t>(length + 31) || !has_avx2()) {
    return find_literal_folded_within_plain(from, end, lowered, length);
  }
  return find_probes_within<true>(from, end, lowered, length);
}
#else
const char* find_literal_within(const char* from, const char* end, const char* literal,
                                std::size_t length) {
  return end == nullptr ? find_literal(from, literal, length)
                        : find_literal_within_plain(from, end, literal, length);
}

const char* find_literal_folded_within(const char* from, const char* end, const char* lowered,
                                       std::size_t length) {
  return end == nullptr ? find_literal_folded(from, lowered, length)
                        : find_literal_folded_within_plain(from, end, lowered, length);
}
#endif

bool literal_search_in_blocks(bool length_known) {
#ifdef RE_LITERAL_WITHIN_BLOCKS
  if (length_known) {
    return has_avx2();
  }
#endif
#ifdef RE_LITERAL_BLOCKS
  if (!length_known) {
    return has_avx2();
  }
#endif
  (void)length_known;
  return false;
}

const char* find_must_text(const re_program* prog, const char* from, const char* end) {
  if (!re_must_text_folded(prog)) {
    return find_literal_within(from, end, prog->must_text,
                               static_cast<std::size_t>(prog->must_len));
  }
  char lowered[RE_FOLDED_MUST_MAX];
  const int32_t length = re_must_text_bytes(prog, lowered, RE_FOLDED_MUST_MAX);
  return find_literal_folded_within(from, end, lowered, static_cast<std::size_t>(length));
}
