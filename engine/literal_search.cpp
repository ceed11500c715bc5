// Finding a literal in a NUL-terminated text: the place where a must-text or
// a leading literal stands first. It searches for the literal's rarest byte
// with strchr, which the C library runs many bytes at a time, and compares
// the literal only where that byte stands.
#include <cstring>

#include "engine/match_state.h"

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

const char* find_literal(const char* from, const char* literal, std::size_t length) {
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
