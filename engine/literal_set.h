// A set of literals searched together, leftmost-first, and the expansion of a
// program into such a set ('Sherlock|Holmes', '[Ss]herlock' as two literals,
// '[Hh][Oo][Ll]' as eight). Internal to the engine, its tests and benchmarks.
//
// The search's contract (re_literal_set::find):
// - The text is text[0, length), ending earlier at its first NUL, as texts do
//   everywhere in the engine; the byte at text[length] may be read.
// - The answer is the earliest start s >= from at which some literal stands
//   whole inside the text; among the literals that stand at s, the one given
//   first. That is the order of an expression's alternation: its caller gives
//   the literals in the order in which the ways are tried.
// - Every path gives that same answer: the plain one (a table of first bytes),
//   the vector ones (SSSE3 16 positions at a time, AVX2 32, where compiled and
//   the processor has them: the leading bytes of every literal compared through
//   nibble masks and byte shuffles, then the candidates verified), and, for
//   sets larger than the masks tell apart, a search for each literal's rarest
//   byte (found 32 at a time where the machine can). No path reads a byte
//   outside text[from, length].
// - A literal's letters may be folded: such a letter stands for either of its
//   cases (an ignore-case word is one literal, not one per way of writing it).
// - A set never allocates and is never written by a search: any number of
//   threads may search one set at once.
#ifndef FENNICK_ENGINE_LITERAL_SET_H
#define FENNICK_ENGINE_LITERAL_SET_H

#include <cstddef>
#include <cstdint>

#include "engine/class_scan.h"
#include "engine/program.h"

// Literals a set holds: a few dozen words, or the ways of writing a few
// short ones ('[Hh][Oo][Ll]' split at its sets other than letter pairs).
constexpr int RE_LITSET_MAX = 64;
// Bytes of one literal. The expansion cuts a longer way to this as a prefix.
constexpr int RE_LITSET_MAX_LENGTH = 64;
// Groups of literals the vector paths tell apart: one bit each of a byte.
constexpr int RE_LITSET_BUCKETS = 8;
// Leading bytes of each literal that the vector paths compare.
constexpr int RE_LITSET_PROBE = 3;
// Beyond this many literals, eight buckets over three bytes pass so many
// positions that the rarest byte of each literal is the better thing to find,
// unless their leading bytes take at most one bucket each (the case variants
// of a word: 'holmes' ignoring case begins in eight ways).
constexpr int RE_LITSET_VECTOR_MAX = 32;

// How a search runs; `automatic` picks the fastest the set and the processor
// allow. The others exist so that tests can compare them.
enum class re_litset_path : int { automatic, plain, ssse3, avx2, rare_bytes };

struct re_litset_hit {
  std::size_t start;  // where the literal begins
  int literal;        // its index in the order given
};

class re_literal_set {
 public:
  // Takes count literals, the preferred first; folds, when given, marks
  // literal i's folded letters (bit j: byte j is an ASCII letter that stands
  // for either case). False (and an empty set) when count is 0 or above
  // RE_LITSET_MAX, or a literal is empty, longer than RE_LITSET_MAX_LENGTH or
  // holds a NUL, or a fold bit marks a byte that is no letter.
  bool assign(const char* const literals[], const int lengths[], int count,
              const uint64_t folds[] = nullptr);

  int count() const { return count_; }
  int length(int i) const { return length_[i]; }
  const char* literal(int i) const { return bytes_[i]; }  // folded letters lower-cased
  uint64_t folds(int i) const { return folds_[i]; }
  int shortest() const { return shortest_; }

  // The leftmost-first match from `from` on (see the contract above): true
  // and the hit, or false when no literal stands in the rest of the text.
  bool find(const char* text, std::size_t length, std::size_t from, re_litset_hit* hit) const {
    return find_with(re_litset_path::automatic, text, length, from, hit);
  }
  // The same through one path; a path that is not available runs the plain one.
  bool find_with(re_litset_path path, const char* text, std::size_t length, std::size_t from,
                 re_litset_hit* hit) const;

  // Whether the path is compiled in and the processor has what it needs.
  static bool path_available(re_litset_path path);
  // The path that `automatic` takes for this set.
  re_litset_path chosen_path() const;

  // Whether literal i stands whole at text[p] inside text[0, length), its
  // folded letters in either case.
  bool stands_at(int i, const char* text, std::size_t length, std::size_t p) const;

 private:
  friend struct re_litset_kernels;
  bool find_plain(const char* text, std::size_t length, std::size_t from, re_litset_hit* hit) const;
  bool find_rare(const char* text, std::size_t length, std::size_t from, re_litset_hit* hit) const;
  bool find_ssse3(const char* text, std::size_t length, std::size_t from, re_litset_hit* hit) const;
  bool find_avx2(const char* text, std::size_t length, std::size_t from, re_litset_hit* hit) const;
  // At a candidate p whose buckets are those set in `buckets`: the first
  // literal, in the order given, of those buckets that stands there, or -1.
  int verify(unsigned buckets, const char* text, std::size_t length, std::size_t p) const;
  void build_buckets();
  void build_tables();
  re_litset_path choose_path() const;

  int count_ = 0;
  int shortest_ = 0;
  int probe_ = 0;             // leading bytes compared by the vector paths: up to RE_LITSET_PROBE
  bool vector_fits_ = false;  // the buckets tell the literals apart well enough
  re_litset_path path_ = re_litset_path::plain;  // what automatic runs, chosen once
  uint8_t length_[RE_LITSET_MAX] = {};
  uint64_t folds_[RE_LITSET_MAX] = {};
  char bytes_[RE_LITSET_MAX][RE_LITSET_MAX_LENGTH] = {};
  // Per literal byte, the bits a text byte gets before it is compared: 0x20
  // for a folded letter (either case becomes the lower), else 0.
  char fold_bits_[RE_LITSET_MAX][RE_LITSET_MAX_LENGTH] = {};

  // The vector paths: per leading byte, the buckets that accept each low and
  // high nibble there; per bucket, its literals in the order given.
  alignas(16) uint8_t low_nibbles_[RE_LITSET_PROBE][16] = {};
  alignas(16) uint8_t high_nibbles_[RE_LITSET_PROBE][16] = {};
  uint8_t bucket_size_[RE_LITSET_BUCKETS] = {};
  uint8_t bucket_[RE_LITSET_BUCKETS][RE_LITSET_MAX] = {};

  // The plain path: the literals by first byte, each byte's in the order given
  // (by_first_[first_begin_[c]] up to first_begin_[c + 1]); a folded letter
  // lists its literal under both cases.
  uint8_t first_begin_[257] = {};
  uint8_t by_first_[2 * RE_LITSET_MAX] = {};

  // The rare-byte path: the literals by their rarest byte, with its offset;
  // those bytes as a class, found 32 at a time where the machine can.
  uint8_t rare_begin_[257] = {};
  uint8_t by_rare_[2 * RE_LITSET_MAX] = {};
  uint8_t rare_offset_[RE_LITSET_MAX] = {};
  int max_rare_offset_ = 0;
  re_class_scan rare_bytes_ = {};
};

// The literals every match of a program begins with, in the order its ways
// are tried: a way is followed through literals, groups and small sets (each
// member of an IN_SET of at most RE_EXPAND_SET_MAX bytes starts a way of its
// own) and choices, and ends at END (whole) or at the first node of any other
// kind, where its literal becomes a prefix only.
// A letter pair ('[Ss]', or any letter ignoring case) is a folded letter of
// the way, not a split.
struct re_literal_expansion {
  int count;
  // Each match is exactly one of the literals, the first in the order that
  // stands at the match's start; false: they are the matches' prefixes only.
  bool whole;
  int lengths[RE_LITSET_MAX];
  uint64_t folds[RE_LITSET_MAX];  // as re_literal_set::assign takes them
  char bytes[RE_LITSET_MAX][RE_LITSET_MAX_LENGTH];
};

// Sets of at most this many bytes are expanded into a way per member: the
// case pairs of a word, or a few letters.
constexpr int RE_EXPAND_SET_MAX = 8;

// True when every way of prog begins with a nonempty literal and the ways are
// at most RE_LITSET_MAX (a way that would split past the bound ends where it
// stands, as a prefix); fills out. False for a program with a way that may
// begin with anything else (an anchor, a repeat, a class) or be empty.
bool re_expand_literals(const re_program* prog, re_literal_expansion* out);

#endif
