// Byte sets of the matcher: the class tables, the per-search cache of set
// tables, and the bytes that a single-character node accepts.
#include "engine/byte_sets.h"

namespace {

// Classes first, then their complements (never NUL: no class holds it, and a
// complement rejects it too), then the empty set.
constexpr re_class_set_table build_class_sets() {
  re_class_set_table table{};
  for (int index = 0; index < re_class_count; ++index) {
    for (int c = 1; c < 256; ++c) {
      const uint64_t bit = uint64_t{1} << (c & 63);
      if (re_class_predicates[index](static_cast<unsigned char>(c))) {
        table.sets[index].bits[c >> 6] |= bit;
      } else {
        table.sets[re_class_count + index].bits[c >> 6] |= bit;
      }
    }
  }
  return table;
}

}  // namespace

constexpr re_class_set_table re_class_sets = build_class_sets();

void add_list(re_byte_set* set, const unsigned char* list) {
  for (; *list != '\0'; ++list) {
    set_add(set, *list);
  }
}

const re_byte_set& build_set_table(re_set_cache* cache, const unsigned char* list) {
  int slot = cache->used;
  if (slot < RE_SET_TABLE_SLOTS) {
    ++cache->used;
  } else {
    slot = cache->next;
    cache->next = (slot + 1) % RE_SET_TABLE_SLOTS;
  }
  re_set_table& table = cache->slots[slot];
  table.list = list;
  table.members = re_byte_set{};
  add_list(&table.members, list);
  return table.members;
}

void add_accepted(re_byte_set* set, const unsigned char* node) {
  const unsigned char* operand = re_operand(node);
  switch (re_opcode_of(node)) {
    case ANY:
    case NOT_IN_SET:
    case ANY_CHAR_BUT: {  // its first byte: any but a member (a lead or a stray from 0x80 on)
      re_byte_set members{};
      members.bits[0] = 1;  // NUL: never accepted
      if (re_opcode_of(node) != ANY) {
        add_list(&members, operand);
      }
      for (int i = 0; i < 4; ++i) {
        set->bits[i] |= ~members.bits[i];
      }
      break;
    }
    case IN_SET:
      add_list(set, operand);
      break;
    case LITERAL:
      if (operand[0] != '\0') {
        set_add(set, operand[0]);
      }
      break;
    case CLASS: {
      const re_byte_set& accepted = class_table(operand[0]);
      for (int i = 0; i < 4; ++i) {
        set->bits[i] |= accepted.bits[i];
      }
      break;
    }
    default:
      break;
  }
}

void add_accepted(re_set_cache* cache, re_byte_set* set, const unsigned char* node) {
  const int opcode = re_opcode_of(node);
  if (opcode != IN_SET && opcode != NOT_IN_SET) {
    add_accepted(set, node);
    return;
  }
  const re_byte_set& members = set_table(cache, re_operand(node));
  for (int i = 0; i < 4; ++i) {
    set->bits[i] |= opcode == IN_SET ? members.bits[i] : ~members.bits[i];
  }
  if (opcode == NOT_IN_SET) {
    set->bits[0] &= ~uint64_t{1};  // NUL: never accepted
  }
}
