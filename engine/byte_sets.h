// Byte sets of the matcher (byte_sets.cpp): the bit table of a set, the
// class tables, the set tables of member lists cached per search, the bytes a
// single-character node accepts, and the node tests every part asks.
#ifndef FENNICK_ENGINE_BYTE_SETS_H
#define FENNICK_ENGINE_BYTE_SETS_H

#include <cstddef>
#include <cstdint>

#include "engine/program.h"

struct re_byte_set {
  uint64_t bits[4];
};

inline bool set_has(const re_byte_set& set, unsigned char c) {
  return (set.bits[c >> 6] >> (c & 63)) & 1;
}
inline void set_add(re_byte_set* set, unsigned char c) {
  set->bits[c >> 6] |= uint64_t{1} << (c & 63);
}

// The classes as bit tables and their complements, constants built at
// compile time (byte_sets.cpp).
// The last one is empty: an operand that names no class accepts nothing.
struct re_class_set_table {
  re_byte_set sets[2 * re_class_count + 1];
};
extern const re_class_set_table re_class_sets;

// The table of a CLASS operand.
inline const re_byte_set& class_table(unsigned char operand) {
  const auto index = static_cast<signed char>(operand);
  if (index >= 0) {
    return re_class_sets.sets[index < re_class_count ? index : 2 * re_class_count];
  }
  const int complement = ~index;
  return re_class_sets
      .sets[complement < re_class_count ? re_class_count + complement : 2 * re_class_count];
}

void add_list(re_byte_set* set, const unsigned char* list);

// Adds the bytes that a single-character node accepts.
void add_accepted(re_byte_set* set, const unsigned char* node);

// Whether all of a NUL-terminated literal stands at p; the text's own NUL
// never matches a literal byte, so the comparison stops inside the text.
inline bool literal_stands_at(const char* literal, const unsigned char* p) {
  int i = 0;
  while (literal[i] != '\0' && static_cast<unsigned char>(literal[i]) == p[i]) {
    ++i;
  }
  return literal[i] == '\0';
}

inline bool is_single_character(const unsigned char* node) {
  switch (re_opcode_of(node)) {
    case ANY:
    case IN_SET:
    case NOT_IN_SET:
    case LITERAL:
    case CLASS:
      return true;
    default:
      return false;
  }
}

inline bool is_group_open(int opcode) {
  return opcode == GROUP_OPEN || (opcode >= GROUP_OPEN_1 && opcode <= GROUP_OPEN_9);
}
inline bool is_group_close(int opcode) {
  return opcode == GROUP_CLOSE || (opcode >= GROUP_CLOSE_1 && opcode <= GROUP_CLOSE_9);
}

struct re_set_cache;
// The same, taking the tables of sets from the search's cache, so that
// planning and attempts build each set once.
void add_accepted(re_set_cache* cache, re_byte_set* set, const unsigned char* node);

// Sets met in one search that keep a bit table, built on first use. Searches
// meet few distinct sets; a set beyond these takes over a slot in turn.
constexpr int RE_SET_TABLE_SLOTS = 8;

struct re_set_table {
  const unsigned char* list;  // the member list it was built from
  re_byte_set members;
};

struct re_set_cache {
  int used;  // slots filled
  int next;  // the slot a new set takes once all are full
  re_set_table slots[RE_SET_TABLE_SLOTS];
};

const re_byte_set& build_set_table(re_set_cache* cache, const unsigned char* list);

// The members of an IN_SET or NOT_IN_SET list as a table; NUL is never one.
inline const re_byte_set& set_table(re_set_cache* cache, const unsigned char* list) {
  for (int i = 0; i < cache->used; ++i) {
    if (cache->slots[i].list == list) {
      return cache->slots[i].members;
    }
  }
  return build_set_table(cache, list);
}

// Whether the single-character node accepts c, as a run of it counts: the
// one answer for the parts that test a node a byte at a time. The NUL never.
inline bool node_accepts(re_set_cache* cache, const unsigned char* node, unsigned char c) {
  const unsigned char* operand = re_operand(node);
  switch (re_opcode_of(node)) {
    case ANY:
      return c != '\0';
    case IN_SET:
      return set_has(set_table(cache, operand), c);
    case NOT_IN_SET:
      return c != '\0' && !set_has(set_table(cache, operand), c);
    case LITERAL:
      return c != '\0' && c == operand[0];
    case CLASS:
      return set_has(class_table(operand[0]), c);
    default:
      return false;
  }
}

#endif
