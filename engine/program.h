// The compiled program format that the compiler writes and the matcher reads:
// the program record, the opcodes, the compile flags, link decoding
// (re_next_node) and the class-letter table.
#ifndef FENNICK_ENGINE_PROGRAM_H
#define FENNICK_ENGINE_PROGRAM_H

#include <cstddef>
#include <cstdint>

#include "engine.h"

// First code byte of every program; re_nsubexp and regexec refuse others.
constexpr unsigned char RE_MAGIC = 0x9C;

// A node is opcode, two link bytes, then the operand. Links are distances from
// the node itself, so a run of nodes can move without touching its links.
constexpr int RE_NODE_HEADER = 3;

// Code bytes, magic included, are at most this many: every distance between
// two nodes then fits in the link's 15 bits.
constexpr int RE_MAX_CODE = 0x7FFE;

// The group operand is one byte read as signed, so groups stop at 127.
constexpr int RE_MAX_GROUP = 127;

enum re_opcode : int {
  END = 0,         // none; link 0: the match succeeds
  LINE_START = 1,  // none; link to the next node
  LINE_END = 2,    // none; link to the next node
  ANY = 3,         // none; link to the next node
  IN_SET = 4,      // member list, NUL-terminated; link to the next node
  NOT_IN_SET = 5,  // member list, NUL-terminated; link to the next node
  ALT = 6,         // node: first node of this alternative; link to the next ALT, or past the choice
  LOOP_BACK = 7,   // none; link leads BACKWARDS to the start of the loop
  LITERAL = 8,     // string of 1+ characters, NUL-terminated; link to the next node
  EMPTY = 9,       // none; link to the next node
  STAR = 10,       // node: one single-character node (its link 0); link to the continuation
  PLUS = 11,       // node: one single-character node (its link 0); link to the continuation
  CLASS =
      12,  // class index byte, or its complement for an upper-case escape; link to the next node
  WORD_START = 13,   // none; link to the next node
  WORD_END = 14,     // none; link to the next node
  MLINE_START = 15,  // none; the text's start or after a line feed; link to the next node
  MLINE_END = 16,    // none; the text's end or before a line feed; link to the next node
  STRAY_BYTE =
      17,  // none; one byte that no valid UTF-8 sequence around it holds; link to the next node
  ANY_CHAR_BUT = 18,  // ASCII member list, NUL-terminated: one whole UTF-8 character, or one
                      // STRAY_BYTE, that is no member; link to the next node
  GROUP_OPEN = 20,    // group number byte (groups 10 and up); link into the group
  GROUP_OPEN_1 = 21,  // none (group = opcode - 20, up to GROUP_OPEN_9 = 29); link into the group
  GROUP_OPEN_9 = 29,  //
  GROUP_CLOSE = 30,   // group number byte (groups 10 and up); link to the continuation
  GROUP_CLOSE_1 =
      31,  // none (group = opcode - 30, up to GROUP_CLOSE_9 = 39); link to the continuation
  GROUP_CLOSE_9 = 39,  //
};

// What a parse routine reports about what it parsed.
enum re_compile_flag : int {
  HAS_WIDTH = 1,      // consumes at least one character whenever it matches
  SIMPLE = 2,         // one single-character node, fit for STAR or PLUS
  STARTS_REPEAT = 4,  // begins with a repetition (serves the must-text hint)
};

// One block: this header, then the code to the end of the block. Allocate
// offsetof(re_program, code) + code size bytes.
struct re_program {
  int32_t group_count;    // 1 + number of groups
  char first_char;        // every match begins with it; 0: no hint
  uint8_t anchored;       // 1: a match can start only at the text's start
  const char* must_text;  // a LITERAL operand inside code that every match contains, or null
  int32_t must_len;       // its length; 0 when must_text is null
  unsigned char code[1];  // RE_MAGIC, then the nodes
};

constexpr std::size_t re_program_header_size = offsetof(re_program, code);

// The opcode, read as a signed byte so that 0x80 to 0xFF are no opcodes.
inline int re_opcode_of(const unsigned char* node) { return static_cast<signed char>(node[0]); }

inline int re_link_of(const unsigned char* node) { return (node[1] & 0x7F) * 256 + node[2]; }

inline const unsigned char* re_operand(const unsigned char* node) { return node + RE_NODE_HEADER; }
inline unsigned char* re_operand(unsigned char* node) { return node + RE_NODE_HEADER; }

// The next node, or null when the link is 0. LOOP_BACK links backwards.
inline const unsigned char* re_next_node(const unsigned char* node) {
  const int distance = re_link_of(node);
  if (distance == 0) {
    return nullptr;
  }
  return re_opcode_of(node) == LOOP_BACK ? node - distance : node + distance;
}
inline unsigned char* re_next_node(unsigned char* node) {
  return const_cast<unsigned char*>(re_next_node(static_cast<const unsigned char*>(node)));
}

// A case-insensitive program's letter: an IN_SET of exactly one ASCII letter
// in both cases.
inline bool re_is_letter_pair(const unsigned char* node) {
  if (re_opcode_of(node) != IN_SET) {
    return false;
  }
  const unsigned char* list = re_operand(node);
  const unsigned char first = list[0];
  return ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) &&
         list[1] == (first ^ 0x20) && list[2] == '\0';
}

// must_text points at a LITERAL's operand, or in a case-insensitive program
// it may be folded: it points at the member list of a letter pair, the first
// of the nodes, each a letter pair (one byte, either case) or a LITERAL
// (its bytes), linked one to the next, that spell the must_len bytes every
// match contains. Every other reader of must_text compares its bytes, so it
// must ask this first.
inline bool re_must_text_folded(const re_program* prog) {
  return prog->must_text != nullptr &&
         re_is_letter_pair(reinterpret_cast<const unsigned char*>(prog->must_text) -
                           RE_NODE_HEADER);
}

// Writes the must-text's first bytes, up to limit of its must_len, to out, a
// folded one's letters in lower case; returns how many it wrote.
inline int32_t re_must_text_bytes(const re_program* prog, char* out, int32_t limit) {
  if (prog->must_text == nullptr) {
    return 0;
  }
  const int32_t wanted = prog->must_len < limit ? prog->must_len : limit;
  int32_t written = 0;
  if (!re_must_text_folded(prog)) {
    for (; written < wanted; ++written) {
      out[written] = prog->must_text[written];
    }
    return written;
  }
  const unsigned char* node =
      reinterpret_cast<const unsigned char*>(prog->must_text) - RE_NODE_HEADER;
  while (written < wanted && node != nullptr) {
    const unsigned char* operand = re_operand(node);
    if (re_is_letter_pair(node)) {
      out[written++] = static_cast<char>(operand[0] | 0x20);
    } else {
      for (; *operand != '\0' && written < wanted; ++operand) {
        out[written++] = static_cast<char>(*operand);
      }
    }
    node = re_next_node(node);
  }
  return written;
}

// The class-letter table: the letter at index i selects the test at index i.
// Membership is the C locale's classification, written out so that no locale
// can change it; no class holds NUL or any byte from 0x80 to 0xFF.
constexpr int re_class_count = 13;
constexpr char re_class_letters[] = "mabcdglpnsuxw";

constexpr bool re_is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool re_is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool re_is_lower(unsigned char c) { return c >= 'a' && c <= 'z'; }
constexpr bool re_is_alpha(unsigned char c) { return re_is_upper(c) || re_is_lower(c); }
constexpr bool re_is_alnum(unsigned char c) { return re_is_alpha(c) || re_is_digit(c); }
constexpr bool re_is_blank(unsigned char c) { return c == '\t' || c == ' '; }
constexpr bool re_is_cntrl(unsigned char c) { return (c >= 0x01 && c <= 0x1F) || c == 0x7F; }
constexpr bool re_is_graph(unsigned char c) { return c >= 0x21 && c <= 0x7E; }
constexpr bool re_is_print(unsigned char c) { return c >= 0x20 && c <= 0x7E; }
constexpr bool re_is_punct(unsigned char c) { return re_is_graph(c) && !re_is_alnum(c); }
constexpr bool re_is_space(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || c == ' '; }
constexpr bool re_is_xdigit(unsigned char c) {
  return re_is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
constexpr bool re_is_word(unsigned char c) { return re_is_alnum(c) || c == '_'; }

// The one definition of the classes: the compiler, the tests and the
// matcher's constant bit tables (byte_sets.cpp, built at compile time) all
// read it.
using re_class_predicate = bool (*)(unsigned char);
constexpr re_class_predicate re_class_predicates[re_class_count] = {
    re_is_alnum, re_is_alpha, re_is_blank, re_is_cntrl, re_is_digit,  re_is_graph, re_is_lower,
    re_is_print, re_is_punct, re_is_space, re_is_upper, re_is_xdigit, re_is_word,
};

// A CLASS operand taken as signed: 0 to 12 select a class, and the bitwise
// complement of an index (-1 to -13) selects the characters that class
// rejects, never the terminating NUL.
constexpr bool re_class_accepts(signed char operand, unsigned char c) {
  if (c == 0) {
    return false;
  }
  if (operand >= 0) {
    return operand < re_class_count && re_class_predicates[operand](c);
  }
  const int index = ~operand;
  return index < re_class_count && !re_class_predicates[index](c);
}

#endif
