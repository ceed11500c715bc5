// Sets of code points for the compiler's UTF-8 and case-insensitive modes:
// ranges built up, normalised, closed under case folding and complemented,
// then written out as the UTF-8 byte sequences of their members.
#ifndef FENNICK_ENGINE_CODE_POINTS_H
#define FENNICK_ENGINE_CODE_POINTS_H

#include <cstddef>
#include <cstdint>

constexpr uint32_t RE_MAX_CODE_POINT = 0x10FFFF;
constexpr uint32_t RE_SURROGATES_FIRST = 0xD800;  // never a character of valid UTF-8
constexpr uint32_t RE_SURROGATES_LAST = 0xDFFF;

// Ranges a set may hold while it is built. A class of the expression adds a
// range per member or range, the case closure at most one per folding of the
// table (under 1500), the complement one more: this leaves room for classes
// of several hundred members, and a larger one is "too big".
constexpr int RE_MAX_RANGES = 4096;

struct re_code_range {
  uint32_t low;
  uint32_t high;
};

struct re_code_point_set {
  int count;
  bool overflow;  // a range did not fit: the set is unusable
  re_code_range ranges[RE_MAX_RANGES];
};

inline void cps_clear(re_code_point_set* set) {
  set->count = 0;
  set->overflow = false;
}

void cps_add(re_code_point_set* set, uint32_t low, uint32_t high);
// Sorts and merges the ranges; every other operation but cps_add needs it.
void cps_normalise(re_code_point_set* set);
bool cps_contains(const re_code_point_set* set, uint32_t c);
// Adds every code point that folds as a member does (simple folding); with
// ascii_only, only the other case of the ASCII letters.
void cps_close_under_folding(re_code_point_set* set, bool ascii_only);
// Every character 1..RE_MAX_CODE_POINT but the surrogates not in the set.
void cps_complement(re_code_point_set* set);

// One UTF-8 byte sequence of a set: bytes low[i]..high[i] at position i.
struct re_byte_sequence {
  int length;  // 1 to 4
  unsigned char low[4];
  unsigned char high[4];
};

// Calls emit for each sequence that the members from 0x80 on encode to, in
// ascending order; together they match exactly those members' encodings, and
// no two match the same bytes.
void cps_utf8_sequences(const re_code_point_set* set,
                        void (*emit)(void* context, const re_byte_sequence& sequence),
                        void* context);

// The length of the valid UTF-8 sequence at p and its code point, or 0 when
// the bytes at p are none (a NUL ends the bytes).
int utf8_decode(const unsigned char* p, uint32_t* code_point);
// Whether the byte at p is one that no valid sequence holds: not ASCII, and
// neither the start of a valid sequence nor inside one that starts at most
// three bytes before it, no further back than text. The bytes are
// NUL-terminated; a NUL is no stray.
bool utf8_stray_at(const unsigned char* text, const unsigned char* p);
// Writes c's encoding into out (4 bytes of room); returns its length.
int utf8_encode(uint32_t c, unsigned char* out);

#endif
