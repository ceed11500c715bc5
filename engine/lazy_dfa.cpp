// The lazy DFA: the program's nodes compiled into an NFA (single-byte sets,
// ordered choices, assertions, the match), its reverse, the byte classes, and
// the searches that build DFA states from sets of NFA threads on demand.
#include "engine/lazy_dfa.h"

#include <atomic>
#include <cstring>

#include "engine/code_points.h"
#include "engine/literal_search.h"
#include "engine/match_state.h"

namespace {

// NFA instructions: consume one byte of a set, choose among ways in order,
// check an assertion, or match.
enum nfa_kind : uint8_t { NFA_CONSUME, NFA_SPLIT, NFA_ASSERT, NFA_MATCH };

// What an assertion asks of the byte behind a position and the byte ahead.
enum nfa_assertion : uint8_t {
  AT_TEXT_START,
  AT_TEXT_END,
  AT_WORD_START,
  AT_NOT_WORD,
  AT_LINE_START,
  AT_LINE_END
};

// The look of a byte beside a position: the edge (the text's start behind,
// its NUL ahead), a word character, a line feed.
constexpr uint32_t kLookEdge = 1;
constexpr uint32_t kLookWord = 2;
constexpr uint32_t kLookNewline = 4;

struct nfa_inst {
  uint8_t kind;
  uint8_t assertion;  // NFA_ASSERT
  int32_t next;       // NFA_CONSUME, NFA_ASSERT
  int32_t set;        // NFA_CONSUME: index into the sets
  int32_t first;      // NFA_SPLIT: its ways, targets[first .. first + count), first way first
  int32_t count;
};

struct nfa {
  nfa_inst* insts;
  int32_t count;
  int32_t* targets;
  int32_t target_count;
  int32_t start;       // anchored start
  int32_t scan_start;  // forward: the unanchored start (a lazy loop over any byte first); else -1
  bool first_match;    // a thread reaching the match drops every later thread
};

// A program's NFA has at most an instruction per code byte and a few more;
// a walk that makes more than this met a damaged program.
constexpr int32_t kMaxInstructions = 2 * RE_MAX_CODE + 8;

}  // namespace

struct re_dfa {
  uint64_t id;  // names the automaton in caches, so that a reused address never matches
  nfa forward;
  nfa reverse;
  re_byte_set* sets;
  int32_t set_count;
  uint8_t byte_class[256];
  uint8_t class_rep[256];
  int32_t class_count;  // classes of real bytes; the column after them is the text's start
  int32_t stride;       // transitions per state
  uint32_t forward_look;  // the look flags a forward state keeps (of the byte behind it)
  uint32_t reverse_look;  // and a reverse one (of the byte ahead)
  bool anchored;
  bool ends_at_text_end;
  bool utf8;  // read as valid UTF-8: each search checks the bytes it read (utf8_clean)
  int32_t inner_start;         // the required literal's first instruction (re_dfa_search_inner), or -1
  const char* inner_literal;   // the literal, a LITERAL node's operand
  int32_t inner_length;
  bool inner_is_must;          // it is the program's must-text
  int first_byte;  // the byte every match begins with, or -1: the forward search skips to it
  int32_t repeated_groups;
  int32_t repetitions;
  int32_t max_insts;
  int32_t max_edges;
};

namespace {

// ---- storage ------------------------------------------------------------------

template <typename T>
bool grow_array(T** array, int32_t* capacity, int32_t needed) {
  if (needed <= *capacity) {
    return true;
  }
  int32_t wanted = *capacity < 16 ? 16 : *capacity * 2;
  if (wanted < needed) {
    wanted = needed;
  }
  auto* grown = static_cast<T*>(re_mem_alloc(sizeof(T) * static_cast<std::size_t>(wanted)));
  if (grown == nullptr) {
    return false;
  }
  if (*array != nullptr) {
    std::memcpy(grown, *array, sizeof(T) * static_cast<std::size_t>(*capacity));
    re_mem_free(*array);
  }
  *array = grown;
  *capacity = wanted;
  return true;
}

std::atomic<uint64_t> next_dfa_id{1};

// ---- from the program to the NFA ----------------------------------------------

struct nfa_builder {
  const re_program* prog;
  int32_t* node_inst;  // per code offset: its instruction, or -1
  int32_t* pending;    // code offsets whose instruction is still to fill
  int32_t pending_count;
  int32_t pending_capacity;
  nfa_inst* insts;
  int32_t inst_count;
  int32_t inst_capacity;
  int32_t* targets;
  int32_t target_count;
  int32_t target_capacity;
  re_byte_set* sets;
  int32_t set_count;
  int32_t set_capacity;
  int32_t single_set[256];  // the set holding only that byte, or -1
  int32_t any_set;          // every byte but NUL, or -1
  int code;                 // RE_OK until something fails
  bool has_word_assertion;
  bool has_line_assertion;
  bool has_text_start;
  bool has_utf8;            // STRAY_BYTE or ANY_CHAR_BUT: searches check the bytes read
  int32_t lead_sets[8];     // per kUtf8Ranges row: its first bytes' set, or -1
  int32_t second_sets[8];   // and its second bytes'
  int32_t continuation_set; // 0x80 to 0xBF, or -1
  int32_t match_inst;
  int match_count;
  int32_t repeated_groups;  // LOOP_BACK nodes
  int32_t repetitions;      // STAR and PLUS nodes
};

int32_t new_inst(nfa_builder* b, nfa_inst inst) {
  if (b->code != RE_OK) {
    return -1;
  }
  if (b->inst_count >= kMaxInstructions) {
    b->code = RE_EINVAL;
    return -1;
  }
  if (!grow_array(&b->insts, &b->inst_capacity, b->inst_count + 1)) {
    b->code = RE_ENOMEM;
    return -1;
  }
  b->insts[b->inst_count] = inst;
  return b->inst_count++;
}

nfa_inst consume(int32_t set, int32_t next) { return {NFA_CONSUME, 0, next, set, 0, 0}; }
nfa_inst assertion(uint8_t which, int32_t next) { return {NFA_ASSERT, which, next, -1, 0, 0}; }

// A choice of ways, first way first; the ways are filled later.
nfa_inst split(int32_t first, int32_t count) { return {NFA_SPLIT, 0, -1, -1, first, count}; }

int32_t new_targets(nfa_builder* b, int32_t count) {
  if (b->code != RE_OK) {
    return -1;
  }
  if (!grow_array(&b->targets, &b->target_capacity, b->target_count + count)) {
    b->code = RE_ENOMEM;
    return -1;
  }
  const int32_t first = b->target_count;
  b->target_count += count;
  return first;
}

int32_t add_set(nfa_builder* b, const re_byte_set& set) {
  if (b->code != RE_OK) {
    return -1;
  }
  if (!grow_array(&b->sets, &b->set_capacity, b->set_count + 1)) {
    b->code = RE_ENOMEM;
    return -1;
  }
  b->sets[b->set_count] = set;
  return b->set_count++;
}

int32_t single_byte_set(nfa_builder* b, unsigned char c) {
  if (b->single_set[c] < 0) {
    re_byte_set set{};
    set_add(&set, c);
    b->single_set[c] = add_set(b, set);
  }
  return b->single_set[c];
}

int32_t any_byte_set(nfa_builder* b) {
  if (b->any_set < 0) {
    re_byte_set set{};
    for (int c = 1; c < 256; ++c) {
      set_add(&set, static_cast<unsigned char>(c));
    }
    b->any_set = add_set(b, set);
  }
  return b->any_set;
}

// The set of a single-character node, as the interpreter reads it (a
// repeated LITERAL by its first byte); -1 for any other node.
int32_t set_of(nfa_builder* b, const unsigned char* node) {
  const unsigned char* operand = re_operand(node);
  re_byte_set set{};
  switch (re_opcode_of(node)) {
    case ANY:
      return any_byte_set(b);
    case LITERAL:
      return operand[0] == '\0' ? -1 : single_byte_set(b, operand[0]);
    case IN_SET:
      add_list(&set, operand);
      return add_set(b, set);
    case NOT_IN_SET: {
      re_byte_set members{};
      add_list(&members, operand);
      for (int w = 0; w < 4; ++w) {
        set.bits[w] = ~members.bits[w];
      }
      set.bits[0] &= ~uint64_t{1};  // never the NUL
      return add_set(b, set);
    }
    case CLASS:
      return add_set(b, class_table(operand[0]));
    default:
      return -1;
  }
}

// The instruction of a node, made (to be filled later) on first sight.
int32_t inst_of(nfa_builder* b, const unsigned char* node) {
  if (b->code != RE_OK) {
    return -1;
  }
  if (node == nullptr) {
    b->code = RE_EINVAL;
    return -1;
  }
  const std::ptrdiff_t at = node - b->prog->code;
  if (at < 1 || at >= RE_MAX_CODE) {
    b->code = RE_EINVAL;
    return -1;
  }
  if (b->node_inst[at] >= 0) {
    return b->node_inst[at];
  }
  const int32_t inst = new_inst(b, split(0, 0));
  if (inst < 0) {
    return -1;
  }
  if (!grow_array(&b->pending, &b->pending_capacity, b->pending_count + 1)) {
    b->code = RE_ENOMEM;
    return -1;
  }
  b->node_inst[at] = inst;
  b->pending[b->pending_count++] = static_cast<int32_t>(at);
  return inst;
}

void fill(nfa_builder* b, int32_t inst, nfa_inst value) {
  if (b->code == RE_OK) {
    b->insts[inst] = value;
  }
}

// A choice whose ways are the given nodes' instructions.
void fill_choice(nfa_builder* b, int32_t inst, const unsigned char* const* ways, int32_t count) {
  int32_t way_insts[2];
  for (int32_t i = 0; i < count; ++i) {
    way_insts[i] = inst_of(b, ways[i]);
  }
  const int32_t first = new_targets(b, count);
  if (b->code != RE_OK) {
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    b->targets[first + i] = way_insts[i];
  }
  fill(b, inst, split(first, count));
}

void fill_alternatives(nfa_builder* b, int32_t inst, const unsigned char* node) {
  int32_t count = 0;
  for (const unsigned char* alt = node; alt != nullptr && re_opcode_of(alt) == ALT;
       alt = re_next_node(alt)) {
    if (++count > kMaxInstructions) {
      b->code = RE_EINVAL;
      return;
    }
  }
  int32_t i = 0;
  int32_t first = -1;
  for (const unsigned char* alt = node; alt != nullptr && re_opcode_of(alt) == ALT;
       alt = re_next_node(alt)) {
    const int32_t way = inst_of(b, re_operand(alt));
    if (first < 0) {
      first = new_targets(b, count);
    }
    if (b->code != RE_OK) {
      return;
    }
    b->targets[first + i++] = way;
  }
  fill(b, inst, split(first, count));
}

// A STAR or PLUS of one single-character node: the node's instruction is the
// loop's entry; the loop prefers another byte to leaving, as the greedy run
// tries its longest length first.
void fill_repeat(nfa_builder* b, int32_t inst, const unsigned char* node, bool plus) {
  const int32_t set = set_of(b, re_operand(node));
  if (set < 0) {
    if (b->code == RE_OK) {
      b->code = RE_EINVAL;
    }
    return;
  }
  const int32_t after = inst_of(b, re_next_node(node));
  const int32_t ways = new_targets(b, 2);
  if (b->code != RE_OK) {
    return;
  }
  if (plus) {
    const int32_t loop = new_inst(b, split(ways, 2));
    fill(b, inst, consume(set, loop));
    if (b->code == RE_OK) {
      b->targets[ways] = inst;
      b->targets[ways + 1] = after;
    }
    return;
  }
  const int32_t byte = new_inst(b, consume(set, inst));
  fill(b, inst, split(ways, 2));
  if (b->code == RE_OK) {
    b->targets[ways] = byte;
    b->targets[ways + 1] = after;
  }
}

void fill_literal(nfa_builder* b, int32_t inst, const unsigned char* node) {
  const unsigned char* c = re_operand(node);
  if (*c == '\0') {
    b->code = RE_EINVAL;
    return;
  }
  const int32_t after = inst_of(b, re_next_node(node));
  int32_t current = inst;
  for (; c[1] != '\0'; ++c) {
    const int32_t set = single_byte_set(b, *c);
    const int32_t following = new_inst(b, split(0, 0));
    fill(b, current, consume(set, following));
    current = following;
  }
  fill(b, current, consume(single_byte_set(b, *c), after));
}

// The byte ranges of one valid UTF-8 character from 0x80 on: its first
// byte's range, then its second byte's; later bytes are any continuation.
struct utf8_range {
  unsigned char lead_low, lead_high, second_low, second_high;
  int length;
};
constexpr utf8_range kUtf8Ranges[] = {
    {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
    {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
    {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
};
constexpr int kUtf8RangeCount = sizeof kUtf8Ranges / sizeof kUtf8Ranges[0];
static_assert(kUtf8RangeCount == 8, "the builder keeps a set per row");

int32_t range_set(nfa_builder* b, int32_t* cached, unsigned char low, unsigned char high) {
  if (*cached < 0) {
    re_byte_set set{};
    for (int c = low; c <= high; ++c) {
      set_add(&set, static_cast<unsigned char>(c));
    }
    *cached = add_set(b, set);
  }
  return *cached;
}

// ANY_CHAR_BUT on valid UTF-8: an ASCII byte that is no member (nor the NUL),
// or one whole character from 0x80 on, byte by byte. The ways begin with
// disjoint bytes, so their order does not matter; a continuation byte, the
// inside of a character, begins none.
void fill_character_but(nfa_builder* b, int32_t inst, const unsigned char* node) {
  const int32_t after = inst_of(b, re_next_node(node));
  const int32_t ways = new_targets(b, kUtf8RangeCount + 1);
  re_byte_set ascii{};
  for (int c = 1; c < 0x80; ++c) {
    set_add(&ascii, static_cast<unsigned char>(c));
  }
  re_byte_set members{};
  add_list(&members, re_operand(node));
  ascii.bits[0] &= ~members.bits[0];
  ascii.bits[1] &= ~members.bits[1];
  const int32_t ascii_way = new_inst(b, consume(add_set(b, ascii), after));
  const int32_t continuation = range_set(b, &b->continuation_set, 0x80, 0xBF);
  int32_t way_insts[kUtf8RangeCount];
  for (int r = 0; r < kUtf8RangeCount; ++r) {
    const utf8_range& range = kUtf8Ranges[r];
    // Built from the character's last byte back to its first.
    int32_t current = after;
    for (int k = range.length - 1; k >= 2; --k) {
      current = new_inst(b, consume(continuation, current));
    }
    const int32_t second = range_set(b, &b->second_sets[r], range.second_low, range.second_high);
    current = new_inst(b, consume(second, current));
    const int32_t lead = range_set(b, &b->lead_sets[r], range.lead_low, range.lead_high);
    way_insts[r] = new_inst(b, consume(lead, current));
  }
  if (b->code != RE_OK) {
    return;
  }
  b->targets[ways] = ascii_way;
  for (int r = 0; r < kUtf8RangeCount; ++r) {
    b->targets[ways + 1 + r] = way_insts[r];
  }
  fill(b, inst, split(ways, kUtf8RangeCount + 1));
}

void fill_node(nfa_builder* b, int32_t at) {
  const unsigned char* node = b->prog->code + at;
  const int32_t inst = b->node_inst[at];
  const int opcode = re_opcode_of(node);
  const unsigned char* next = re_next_node(node);
  switch (opcode) {
    case END:
      ++b->match_count;
      b->match_inst = inst;
      fill(b, inst, {NFA_MATCH, 0, -1, -1, 0, 0});
      return;
    case LINE_START:
      b->has_text_start = true;
      fill(b, inst, assertion(AT_TEXT_START, inst_of(b, next)));
      return;
    case LINE_END:
      fill(b, inst, assertion(AT_TEXT_END, inst_of(b, next)));
      return;
    case MLINE_START:
      b->has_line_assertion = true;
      fill(b, inst, assertion(AT_LINE_START, inst_of(b, next)));
      return;
    case MLINE_END:
      b->has_line_assertion = true;
      fill(b, inst, assertion(AT_LINE_END, inst_of(b, next)));
      return;
    case WORD_START:
    case WORD_END:
      b->has_word_assertion = true;
      fill(b, inst, assertion(opcode == WORD_START ? AT_WORD_START : AT_NOT_WORD, inst_of(b, next)));
      return;
    case ANY:
    case IN_SET:
    case NOT_IN_SET:
    case CLASS: {
      const int32_t set = set_of(b, node);
      fill(b, inst, consume(set, inst_of(b, next)));
      return;
    }
    case LITERAL:
      fill_literal(b, inst, node);
      return;
    case STAR:
    case PLUS:
      ++b->repetitions;
      fill_repeat(b, inst, node, opcode == PLUS);
      return;
    case ALT:
      if (next == nullptr || re_opcode_of(next) != ALT) {
        const unsigned char* way = re_operand(node);
        fill_choice(b, inst, &way, 1);
      } else {
        fill_alternatives(b, inst, node);
      }
      return;
    case LOOP_BACK:
      ++b->repeated_groups;
      fill_choice(b, inst, &next, 1);
      return;
    case EMPTY:
      fill_choice(b, inst, &next, 1);
      return;
    case STRAY_BYTE:
      // Whether a byte is a stray depends on up to three bytes on either side,
      // which no state keeps. The automaton reads the text as valid UTF-8,
      // where no byte is one, and every search checks that the bytes it read
      // hold none (utf8_clean); where they do, the backtracker answers.
      b->has_utf8 = true;
      fill(b, inst, consume(add_set(b, re_byte_set{}), inst_of(b, next)));
      return;
    case ANY_CHAR_BUT:
      b->has_utf8 = true;
      fill_character_but(b, inst, node);
      return;
    default:
      if (is_group_open(opcode) || is_group_close(opcode)) {
        fill_choice(b, inst, &next, 1);  // group nodes only record, which no DFA does
        return;
      }
      b->code = RE_EINVAL;
      return;
  }
}

void release_builder(nfa_builder* b) {
  re_mem_free(b->node_inst);
  re_mem_free(b->pending);
  re_mem_free(b->insts);
  re_mem_free(b->targets);
  re_mem_free(b->sets);
}

// The reverse NFA: a thread at a forward instruction x, at position p, says
// that the text from p to the match's end can be read from x on. Its
// instruction R(x) chooses among x's predecessors y: a choice leads to R(y)
// at once, an assertion or a byte of y's set leads there through a copy of y.
// R(start) also matches. R(x) is numbered x; the copies follow.
int build_reverse(const nfa& forward, int32_t match_inst, nfa* reverse) {
  const int32_t n = forward.count;
  int32_t copies = 0;
  int32_t edges = 0;
  for (int32_t y = 0; y < n; ++y) {
    const nfa_inst& inst = forward.insts[y];
    if (inst.kind == NFA_CONSUME || inst.kind == NFA_ASSERT) {
      ++copies;
      ++edges;
    } else if (inst.kind == NFA_SPLIT) {
      edges += inst.count;
    }
  }
  const int32_t count = n + copies + 1;
  const int32_t match = n + copies;
  const auto words = [](int32_t k) { return sizeof(int32_t) * static_cast<std::size_t>(k); };
  auto* insts = static_cast<nfa_inst*>(re_mem_alloc(sizeof(nfa_inst) * static_cast<std::size_t>(count)));
  auto* targets = static_cast<int32_t*>(re_mem_alloc(words(edges + 1)));
  auto* ways = static_cast<int32_t*>(re_mem_alloc(words(n)));  // R(x)'s ways, then those filled
  auto* first = static_cast<int32_t*>(re_mem_alloc(words(n)));
  if (insts == nullptr || targets == nullptr || ways == nullptr || first == nullptr) {
    re_mem_free(insts);
    re_mem_free(targets);
    re_mem_free(ways);
    re_mem_free(first);
    return RE_ENOMEM;
  }
  // Every edge y -> x of the forward NFA, as the way from R(x) it becomes.
  auto for_each_edge = [&](auto visit) {
    int32_t copy = n;
    for (int32_t y = 0; y < n; ++y) {
      const nfa_inst& inst = forward.insts[y];
      if (inst.kind == NFA_CONSUME || inst.kind == NFA_ASSERT) {
        visit(inst.next, copy++);
      } else if (inst.kind == NFA_SPLIT) {
        for (int32_t i = 0; i < inst.count; ++i) {
          visit(forward.targets[inst.first + i], y);
        }
      }
    }
  };
  std::memset(ways, 0, words(n));
  ways[forward.start] = 1;  // the match
  for_each_edge([&](int32_t x, int32_t) { ++ways[x]; });
  int32_t at = 0;
  for (int32_t x = 0; x < n; ++x) {
    first[x] = at;
    insts[x] = split(at, ways[x]);
    at += ways[x];
    ways[x] = 0;
  }
  targets[first[forward.start]] = match;
  ways[forward.start] = 1;
  for_each_edge([&](int32_t x, int32_t way) { targets[first[x] + ways[x]++] = way; });
  int32_t copy = n;
  for (int32_t y = 0; y < n; ++y) {
    const nfa_inst& inst = forward.insts[y];
    if (inst.kind == NFA_CONSUME) {
      insts[copy++] = consume(inst.set, y);
    } else if (inst.kind == NFA_ASSERT) {
      insts[copy++] = assertion(inst.assertion, y);
    }
  }
  insts[match] = {NFA_MATCH, 0, -1, -1, 0, 0};
  re_mem_free(ways);
  re_mem_free(first);
  reverse->insts = insts;
  reverse->count = count;
  reverse->targets = targets;
  reverse->target_count = at;
  reverse->start = match_inst;
  reverse->scan_start = -1;
  reverse->first_match = false;
  return RE_OK;
}

int32_t edge_count(const nfa& automaton) {
  int32_t edges = 0;
  for (int32_t i = 0; i < automaton.count; ++i) {
    edges += automaton.insts[i].kind == NFA_SPLIT ? automaton.insts[i].count : 1;
  }
  return edges;
}

// Whether every way into the match passes $ last: from R(match), the reverse
// closure meets $ before any byte and before the start.
bool every_match_ends_at_text_end(const nfa& reverse, int32_t* stack, uint8_t* seen) {
  std::memset(seen, 0, static_cast<std::size_t>(reverse.count));
  int32_t top = 0;
  stack[top++] = reverse.start;
  while (top > 0) {
    const int32_t i = stack[--top];
    if (seen[i] != 0) {
      continue;
    }
    seen[i] = 1;
    const nfa_inst& inst = reverse.insts[i];
    switch (inst.kind) {
      case NFA_MATCH:
      case NFA_CONSUME:
        return false;
      case NFA_ASSERT:
        if (inst.assertion != AT_TEXT_END) {
          stack[top++] = inst.next;
        }
        break;
      case NFA_SPLIT:
        for (int32_t w = 0; w < inst.count; ++w) {
          stack[top++] = reverse.targets[inst.first + w];
        }
        break;
      default:
        break;
    }
  }
  return true;
}

// The LITERAL nodes worth trying as the required literal, longest first:
// the must-text's first (its first place is known before the search), then
// others, at most this many in all (each try walks the whole NFA).
constexpr int kLiteralTries = 8;
// Whether every way to the match passes the instruction literal, which
// reads the literal's first byte c, exactly once, and nothing read before it
// on any way takes c: then the literal's first place from a start on is
// where every match from that start passes it. 1 yes, 0 no, RE_ENOMEM.
int passes_once_unread(const nfa& program, const re_byte_set* sets, int32_t literal,
                       unsigned char c) {
  const int32_t n = program.count;
  auto* stack = static_cast<int32_t*>(
      re_mem_alloc(sizeof(int32_t) * static_cast<std::size_t>(edge_count(program) + 2)));
  auto* seen = static_cast<uint8_t*>(re_mem_alloc(static_cast<std::size_t>(n)));
  if (stack == nullptr || seen == nullptr) {
    re_mem_free(stack);
    re_mem_free(seen);
    return RE_ENOMEM;
  }
  bool read_before = false;  // a byte is read before the literal on some way
  // Walks from `from` without going past the literal; false when it meets
  // the match (or, before_literal, a byte set that takes c).
  const auto walk = [&](int32_t from, bool before_literal, bool* met_literal) {
    std::memset(seen, 0, static_cast<std::size_t>(n));
    int32_t top = 0;
    stack[top++] = from;
    while (top > 0) {
      const int32_t i = stack[--top];
      if (i < 0 || i >= n || seen[i] != 0) {
        continue;
      }
      seen[i] = 1;
      if (i == literal) {
        *met_literal = true;
        continue;
      }
      const nfa_inst& inst = program.insts[i];
      switch (inst.kind) {
        case NFA_MATCH:
          if (before_literal) {
            return false;
          }
          break;
        case NFA_CONSUME:
          if (before_literal && set_has(sets[inst.set], c)) {
            return false;
          }
          read_before = read_before || before_literal;
          stack[top++] = inst.next;
          break;
        case NFA_ASSERT:
          stack[top++] = inst.next;
          break;
        case NFA_SPLIT:
          for (int32_t w = 0; w < inst.count; ++w) {
            stack[top++] = program.targets[inst.first + w];
          }
          break;
        default:
          break;
      }
    }
    return true;
  };
  bool reached = false;
  bool again = false;
  const bool before = walk(program.start, true, &reached);
  // A literal that begins every match is the literal strategies' to find.
  const bool ok = before && reached && read_before && program.insts[literal].kind == NFA_CONSUME &&
                  walk(program.insts[literal].next, false, &again) && !again;
  re_mem_free(stack);
  re_mem_free(seen);
  return ok ? 1 : 0;
}

// The required literal for re_dfa_search_inner, into dfa (inner_start -1:
// none): the must-text's node if it qualifies, else the longest LITERAL node
// that does, of the next longest few. RE_OK or RE_ENOMEM.
int choose_inner_literal(const re_program* prog, const int32_t* node_inst, const nfa& program,
                         re_dfa* dfa) {
  dfa->inner_start = -1;
  dfa->inner_is_must = false;
  const unsigned char* must_node =
      prog->must_text != nullptr && !re_must_text_folded(prog)
          ? reinterpret_cast<const unsigned char*>(prog->must_text) - RE_NODE_HEADER
          : nullptr;
  // Tried in order of length, longest first, then of place in the code: the
  // last one tried, so the next is the first after it in that order.
  std::size_t last_length = static_cast<std::size_t>(-1);
  int last_at = 0;
  for (int attempt = 0; attempt <= kLiteralTries; ++attempt) {
    const unsigned char* best = nullptr;
    std::size_t best_length = 0;
    if (attempt == 0) {
      best = must_node;
      best_length = must_node != nullptr ? static_cast<std::size_t>(prog->must_len) : 0;
    } else {
      for (int at = 1; at < RE_MAX_CODE; ++at) {
        const unsigned char* node = prog->code + at;
        if (node_inst[at] < 0 || re_opcode_of(node) != LITERAL || node == must_node) {
          continue;
        }
        const std::size_t length = std::strlen(reinterpret_cast<const char*>(re_operand(node)));
        const bool after_last = length < last_length || (length == last_length && at > last_at);
        if (after_last && length > best_length) {
          best = node;
          best_length = length;
        }
      }
      if (best != nullptr) {
        last_length = best_length;
        last_at = static_cast<int>(best - prog->code);
      }
    }
    if (best == nullptr || best_length == 0) {
      if (attempt == 0) {
        continue;
      }
      return RE_OK;
    }
    const std::ptrdiff_t at = best - prog->code;
    if (at < 1 || at >= RE_MAX_CODE || re_opcode_of(best) != LITERAL || node_inst[at] < 0) {
      continue;
    }
    const int32_t literal = node_inst[at];
    const int passed = passes_once_unread(program, dfa->sets, literal, re_operand(best)[0]);
    if (passed < 0) {
      return passed;
    }
    if (passed == 1) {
      dfa->inner_start = literal;
      dfa->inner_literal = reinterpret_cast<const char*>(re_operand(best));
      dfa->inner_length = static_cast<int32_t>(best_length);
      dfa->inner_is_must = best == must_node;
      return RE_OK;
    }
  }
  return RE_OK;
}

// Byte classes: bytes that every set, and every assertion the program has,
// treats alike share a class. The NUL, the text's end, is a class alone.
void refine(re_dfa* dfa, const re_byte_set& set) {
  int16_t renamed[512];
  for (int16_t& r : renamed) {
    r = -1;
  }
  int16_t count = 0;
  for (int c = 0; c < 256; ++c) {
    const int key = dfa->byte_class[c] * 2 + (set_has(set, static_cast<unsigned char>(c)) ? 1 : 0);
    if (renamed[key] < 0) {
      renamed[key] = count++;
    }
    dfa->byte_class[c] = static_cast<uint8_t>(renamed[key]);
  }
  dfa->class_count = count;
}

void plan_classes(re_dfa* dfa, bool words, bool lines) {
  std::memset(dfa->byte_class, 0, sizeof dfa->byte_class);
  dfa->class_count = 1;
  re_byte_set nul{};
  set_add(&nul, 0);
  refine(dfa, nul);
  if (words) {
    refine(dfa, class_table(static_cast<unsigned char>(12)));  // \w
  }
  if (lines) {
    re_byte_set line_feed{};
    set_add(&line_feed, '\n');
    refine(dfa, line_feed);
  }
  for (int32_t i = 0; i < dfa->set_count; ++i) {
    refine(dfa, dfa->sets[i]);
  }
  for (int c = 255; c >= 0; --c) {
    dfa->class_rep[dfa->byte_class[c]] = static_cast<uint8_t>(c);
  }
  dfa->stride = dfa->class_count + 1;
}

}  // namespace

int re_dfa_build(re_dfa** out, const re_program* prog) {
  if (out == nullptr || prog == nullptr || prog->code[0] != RE_MAGIC) {
    return RE_EINVAL;
  }
  nfa_builder b{};
  b.prog = prog;
  b.any_set = -1;
  b.match_inst = -1;
  b.code = RE_OK;
  for (int32_t& s : b.single_set) {
    s = -1;
  }
  b.continuation_set = -1;
  for (int r = 0; r < 8; ++r) {
    b.lead_sets[r] = -1;
    b.second_sets[r] = -1;
  }
  b.node_inst = static_cast<int32_t*>(re_mem_alloc(sizeof(int32_t) * RE_MAX_CODE));
  if (b.node_inst == nullptr) {
    return RE_ENOMEM;
  }
  for (int i = 0; i < RE_MAX_CODE; ++i) {
    b.node_inst[i] = -1;
  }
  const int32_t start = inst_of(&b, prog->code + 1);
  while (b.code == RE_OK && b.pending_count > 0) {
    fill_node(&b, b.pending[--b.pending_count]);
  }
  if (b.code == RE_OK && b.match_count != 1) {
    b.code = RE_EINVAL;
  }
  // The unanchored start: before each attempt of the program, the lazy loop
  // that moves the start one byte on, last of all ways.
  int32_t scan_start = -1;
  const int32_t program_insts = b.inst_count;
  if (b.code == RE_OK) {
    const int32_t ways = new_targets(&b, 2);
    scan_start = new_inst(&b, split(ways, 2));
    const int32_t skip = new_inst(&b, consume(any_byte_set(&b), scan_start));
    if (b.code == RE_OK) {
      b.targets[ways] = start;
      b.targets[ways + 1] = skip;
    }
  }
  if (b.code != RE_OK) {
    const int code = b.code;
    release_builder(&b);
    return code;
  }
  auto* dfa = static_cast<re_dfa*>(re_mem_alloc(sizeof(re_dfa)));
  if (dfa == nullptr) {
    release_builder(&b);
    return RE_ENOMEM;
  }
  std::memset(dfa, 0, sizeof *dfa);
  dfa->id = next_dfa_id.fetch_add(1, std::memory_order_relaxed);
  dfa->forward = nfa{b.insts, b.inst_count, b.targets, b.target_count, start, scan_start, true};
  dfa->sets = b.sets;
  dfa->set_count = b.set_count;
  // The reverse is built over the program's instructions alone, without the
  // unanchored start's two.
  nfa program = dfa->forward;
  program.count = program_insts;
  const int chosen = choose_inner_literal(prog, b.node_inst, program, dfa);
  re_mem_free(b.node_inst);
  re_mem_free(b.pending);
  if (chosen != RE_OK) {
    re_dfa_release(dfa);
    return chosen;
  }
  const int code = build_reverse(program, b.match_inst, &dfa->reverse);
  if (code != RE_OK) {
    re_dfa_release(dfa);
    return code;
  }
  dfa->max_insts = dfa->forward.count > dfa->reverse.count ? dfa->forward.count : dfa->reverse.count;
  const int32_t forward_edges = edge_count(dfa->forward);
  const int32_t reverse_edges = edge_count(dfa->reverse);
  dfa->max_edges = forward_edges > reverse_edges ? forward_edges : reverse_edges;
  dfa->anchored = prog->anchored != 0;
  dfa->utf8 = b.has_utf8;
  dfa->repeated_groups = b.repeated_groups;
  dfa->repetitions = b.repetitions;
  dfa->first_byte = prog->first_char != '\0' ? static_cast<unsigned char>(prog->first_char) : -1;
  dfa->forward_look = (b.has_text_start ? kLookEdge : 0) |
                      (b.has_line_assertion ? kLookEdge | kLookNewline : 0) |
                      (b.has_word_assertion ? kLookWord : 0);
  dfa->reverse_look = kLookEdge | (b.has_line_assertion ? kLookNewline : 0) |
                      (b.has_word_assertion ? kLookWord : 0);
  plan_classes(dfa, b.has_word_assertion, b.has_line_assertion);
  auto* stack = static_cast<int32_t*>(
      re_mem_alloc(sizeof(int32_t) * static_cast<std::size_t>(reverse_edges + 1)));
  auto* seen = static_cast<uint8_t*>(re_mem_alloc(static_cast<std::size_t>(dfa->reverse.count)));
  if (stack == nullptr || seen == nullptr) {
    re_mem_free(stack);
    re_mem_free(seen);
    re_dfa_release(dfa);
    return RE_ENOMEM;
  }
  dfa->ends_at_text_end = every_match_ends_at_text_end(dfa->reverse, stack, seen);
  re_mem_free(stack);
  re_mem_free(seen);
  *out = dfa;
  return RE_OK;
}

void re_dfa_release(re_dfa* dfa) {
  if (dfa == nullptr) {
    return;
  }
  re_mem_free(dfa->forward.insts);
  re_mem_free(dfa->forward.targets);
  re_mem_free(dfa->reverse.insts);
  re_mem_free(dfa->reverse.targets);
  re_mem_free(dfa->sets);
  re_mem_free(dfa);
}

bool re_dfa_ends_at_text_end(const re_dfa* dfa) { return dfa->ends_at_text_end; }
int32_t re_dfa_repeated_groups(const re_dfa* dfa) { return dfa->repeated_groups; }
int32_t re_dfa_repetitions(const re_dfa* dfa) { return dfa->repetitions; }

// ---- the cache -------------------------------------------------------------------
//
// States lie in one array of words, each a record: its transitions (a
// column per byte class, then the text's start), then its kind (direction,
// look flags, whether a match was seen on the way in), its thread count, the
// next state in its hash chain, its hash, and its threads in order. A
// transition is the target's offset with three tags in its low bits
// (records start on a multiple of eight words): a match ended just before
// the byte, the target has no thread left, and the target is the forward
// search's unanchored start (nothing under way; only where the program has a
// first byte to skip to). kUnknown: not built yet.

namespace {

constexpr uint32_t kTagMatch = 1;
constexpr uint32_t kTagDead = 2;
constexpr uint32_t kTagStart = 4;
constexpr uint32_t kTags = kTagMatch | kTagDead | kTagStart;
constexpr std::size_t kRecordAlign = 8;  // words: room for the three tags
constexpr uint32_t kUnknown = 0xFFFFFFFFu;
constexpr uint32_t kFailed = 0xFFFFFFFEu;  // the cache gave up or ran out of memory
constexpr uint32_t kNone = 0xFFFFFFFFu;

constexpr std::size_t kRecordHeader = 4;  // kind, thread count, chain, hash

// The first array, in words; it doubles up to the bound.
constexpr std::size_t kFirstWords = std::size_t{4} << 10;
// States are offsets tagged in two bits: the array stays below 2^30 words.
constexpr std::size_t kMaxWords = std::size_t{1} << 30;

// The search gives up when, after this many resets within it, a reset comes
// before it has read this many bytes per state built since the last one:
// the cache is then doing a backtracker's work at a higher price.
constexpr int kResetsBeforeGiveUp = 3;
constexpr int64_t kBytesPerState = 10;

// A cache leaves this many searches to the backtracker after the DFA has
// given up on so many in a row: a text that defeats the cache once mostly
// goes on doing so, and each give-up costs several full caches of states.
constexpr int32_t kGiveUpsBeforeResting = 4;
constexpr int32_t kSearchesResting = 64;

struct search_run {
  const re_dfa* dfa;
  re_dfa_cache* cache;
  bool reverse;
  int starts_row;         // the cache's row of start states: forward, reverse, reverse inner
  int32_t reverse_start;  // the reverse run's first thread
  int resets;                // in this search
  const unsigned char* last_reset_at;
  int code;                  // why kFailed came back: RE_DFA_GAVE_UP or RE_ENOMEM
};

std::size_t bound_words(const re_dfa_cache* cache) {
  const std::size_t words = cache->bound / sizeof(uint32_t);
  return words < kMaxWords ? words : kMaxWords;
}

void clear_states(re_dfa_cache* cache) {
  cache->used = 0;
  cache->states_built = 0;
  if (cache->heads != nullptr) {
    for (std::size_t i = 0; i < cache->head_count; ++i) {
      cache->heads[i] = kNone;
    }
  }
  for (auto& row : cache->starts) {
    for (uint32_t& s : row) {
      s = kUnknown;
    }
  }
}

// Closure work: a stack (every edge and every thread), visited and taken
// marks, the new threads, and a copy of a state's threads.
std::size_t work_words_for(const re_dfa* dfa) {
  const std::size_t insts = static_cast<std::size_t>(dfa->max_insts);
  return static_cast<std::size_t>(dfa->max_edges) + insts + 1 + 4 * insts;
}

// Hash heads for states of this many bytes: one per 256 bytes, a power of
// two from 64 to 2^16.
std::size_t head_count_for(std::size_t state_bytes) {
  std::size_t heads = 64;
  while (heads < (std::size_t{1} << 16) && heads * 256 < state_bytes) {
    heads *= 2;
  }
  return heads;
}

// Makes the cache the dfa's, with work buffers to match. False: no memory
// (or a placed cache handed another automaton than its own).
bool adopt(re_dfa_cache* cache, const re_dfa* dfa) {
  if (cache->placed) {
    return cache->owner == dfa->id;
  }
  if (cache->heads == nullptr) {
    const std::size_t heads = head_count_for(cache->bound);
    cache->heads = static_cast<uint32_t*>(re_mem_alloc(heads * sizeof(uint32_t)));
    if (cache->heads == nullptr) {
      return false;
    }
    cache->head_count = heads;
    cache->owner = 0;
  }
  if (cache->owner == dfa->id) {
    return true;
  }
  const std::size_t needed = work_words_for(dfa);
  if (cache->work_words < needed) {
    re_mem_free(cache->work);
    cache->work = static_cast<int32_t*>(re_mem_alloc(needed * sizeof(int32_t)));
    cache->work_words = cache->work != nullptr ? needed : 0;
    if (cache->work == nullptr) {
      cache->owner = 0;
      return false;
    }
  }
  std::memset(cache->work, 0, needed * sizeof(int32_t));
  cache->generation = 0;
  clear_states(cache);
  cache->owner = dfa->id;
  return true;
}

uint32_t hash_state(uint32_t kind, const int32_t* threads, int32_t count) {
  uint32_t h = 2166136261u ^ kind;
  h *= 16777619u;
  for (int32_t i = 0; i < count; ++i) {
    h = (h ^ static_cast<uint32_t>(threads[i])) * 16777619u;
  }
  return h;
}

// Room for a record of words words: the array grows up to the bound, then
// the cache is emptied. kFailed when the search should give up or no memory
// is left; else the offset where the record goes.
uint32_t make_room(search_run* run, std::size_t words, const unsigned char* at) {
  re_dfa_cache* cache = run->cache;
  if (cache->used + words <= cache->capacity) {
    return static_cast<uint32_t>(cache->used);
  }
  const std::size_t bound = bound_words(cache);
  if (cache->used + words <= bound) {
    std::size_t wanted = cache->capacity < kFirstWords ? kFirstWords : cache->capacity * 2;
    while (wanted < cache->used + words) {
      wanted *= 2;
    }
    wanted = wanted < bound ? wanted : bound;
    auto* grown = static_cast<uint32_t*>(re_mem_alloc(wanted * sizeof(uint32_t)));
    if (grown == nullptr) {
      run->code = RE_ENOMEM;
      return kFailed;
    }
    if (cache->words != nullptr) {
      std::memcpy(grown, cache->words, cache->used * sizeof(uint32_t));
      re_mem_free(cache->words);
    }
    cache->words = grown;
    cache->capacity = wanted;
    return static_cast<uint32_t>(cache->used);
  }
  // Full: start over, unless the states made since the last reset did too
  // little, or one state alone does not fit.
  const int64_t read = at > run->last_reset_at ? at - run->last_reset_at : run->last_reset_at - at;
  if (words > bound ||
      (run->resets >= kResetsBeforeGiveUp && read < kBytesPerState * cache->states_built)) {
    run->code = RE_DFA_GAVE_UP;
    return kFailed;
  }
  ++run->resets;
  ++cache->resets;
  run->last_reset_at = at;
  clear_states(cache);
  return make_room(run, words, at);
}

// The state with these threads, found or made. Tagged as a transition to it.
uint32_t state_for(search_run* run, uint32_t kind, bool matched, const int32_t* threads,
                   int32_t count, const unsigned char* at) {
  re_dfa_cache* cache = run->cache;
  const uint32_t full_kind = kind | (matched ? 0x100u : 0u);
  const uint32_t hash = hash_state(full_kind, threads, count);
  const std::size_t stride = static_cast<std::size_t>(run->dfa->stride);
  const bool at_start = run->dfa->first_byte >= 0 && !run->reverse && !matched && count == 1 &&
                        threads[0] == run->dfa->forward.scan_start;
  const uint32_t tags = (matched ? kTagMatch : 0) | (count == 0 ? kTagDead : 0) |
                        (at_start ? kTagStart : 0);
  for (uint32_t s = cache->heads[hash & (cache->head_count - 1)]; s != kNone;) {
    const uint32_t* header = cache->words + s + stride;
    if (header[3] == hash && header[0] == full_kind && header[1] == static_cast<uint32_t>(count) &&
        std::memcmp(header + kRecordHeader, threads, sizeof(int32_t) * static_cast<std::size_t>(count)) == 0) {
      return s | tags;
    }
    s = header[2];
  }
  const std::size_t words = (stride + kRecordHeader + static_cast<std::size_t>(count) +
                             kRecordAlign - 1) & ~(kRecordAlign - 1);
  const uint32_t s = make_room(run, words, at);
  if (s == kFailed) {
    return kFailed;
  }
  uint32_t* record = cache->words + s;
  for (std::size_t i = 0; i < stride; ++i) {
    record[i] = kUnknown;
  }
  uint32_t* header = record + stride;
  header[0] = full_kind;
  header[1] = static_cast<uint32_t>(count);
  uint32_t& head = cache->heads[hash & (cache->head_count - 1)];
  header[2] = head;
  header[3] = hash;
  std::memcpy(header + kRecordHeader, threads, sizeof(int32_t) * static_cast<std::size_t>(count));
  head = s;
  cache->used += words;
  ++cache->states_built;
  return s | tags;
}

bool holds(uint8_t which, uint32_t before, uint32_t after) {
  switch (which) {
    case AT_TEXT_START:
      return (before & kLookEdge) != 0;
    case AT_TEXT_END:
      return (after & kLookEdge) != 0;
    case AT_WORD_START:
      return (after & kLookWord) != 0 && (before & kLookWord) == 0;
    case AT_NOT_WORD:
      return (after & kLookWord) == 0;
    case AT_LINE_START:
      return (before & (kLookEdge | kLookNewline)) != 0;
    case AT_LINE_END:
      return (after & (kLookEdge | kLookNewline)) != 0;
    default:
      return false;
  }
}

// The look of a byte behind a position, and of one ahead (the NUL ahead is
// the text's end; a NUL behind, only ever before the offset, is no start).
uint32_t look_behind(unsigned char c) {
  return (re_is_word(c) ? kLookWord : 0) | (c == '\n' ? kLookNewline : 0);
}
uint32_t look_ahead(unsigned char c) { return c == '\0' ? kLookEdge : look_behind(c); }

// A state's kind word: direction, and the look flags it keeps.
uint32_t kind_of(bool reverse, uint32_t look) { return (reverse ? 0x10u : 0u) | look; }

// The transition of state s on a column: the closure of its threads at the
// position between what s has read and the column's byte, first way first
// (forward, dropping what follows a match), each thread stepped over the byte.
uint32_t build_transition(search_run* run, uint32_t s, int32_t column, const unsigned char* at) {
  const re_dfa* dfa = run->dfa;
  re_dfa_cache* cache = run->cache;
  const nfa& automaton = run->reverse ? dfa->reverse : dfa->forward;
  const std::size_t stride = static_cast<std::size_t>(dfa->stride);
  const uint32_t* header = cache->words + s + stride;
  const uint32_t look = header[0] & 0xF;
  const auto count = static_cast<int32_t>(header[1]);
  const auto* threads = reinterpret_cast<const int32_t*>(header + kRecordHeader);

  const bool text_start = column == dfa->class_count;
  const unsigned char c = text_start ? 0 : dfa->class_rep[column];
  uint32_t before = 0;
  uint32_t after = 0;
  if (run->reverse) {
    before = text_start ? kLookEdge : look_behind(c);
    after = look;
  } else {
    before = look;
    after = look_ahead(c);
  }

  const std::size_t insts = static_cast<std::size_t>(dfa->max_insts);
  int32_t* stack = cache->work;
  auto* visited = reinterpret_cast<uint32_t*>(stack + dfa->max_edges + insts + 1);
  uint32_t* taken = visited + insts;
  int32_t* stepped = reinterpret_cast<int32_t*>(taken + insts);
  if (++cache->generation == 0) {
    std::memset(visited, 0, 2 * insts * sizeof(uint32_t));
    cache->generation = 1;
  }
  const uint32_t mark = cache->generation;
  int32_t stepped_count = 0;
  bool matched = false;
  for (int32_t t = 0; t < count && !(matched && automaton.first_match); ++t) {
    int32_t top = 0;
    stack[top++] = threads[t];
    while (top > 0) {
      const int32_t i = stack[--top];
      if (visited[i] == mark) {
        continue;
      }
      visited[i] = mark;
      const nfa_inst& inst = automaton.insts[i];
      switch (inst.kind) {
        case NFA_MATCH:
          matched = true;
          if (automaton.first_match) {
            top = 0;  // every later way loses to this one
          }
          break;
        case NFA_SPLIT:
          for (int32_t w = inst.count - 1; w >= 0; --w) {
            stack[top++] = automaton.targets[inst.first + w];
          }
          break;
        case NFA_ASSERT:
          if (holds(inst.assertion, before, after)) {
            stack[top++] = inst.next;
          }
          break;
        case NFA_CONSUME:
          if (!text_start && set_has(dfa->sets[inst.set], c) && taken[inst.next] != mark) {
            taken[inst.next] = mark;
            stepped[stepped_count++] = inst.next;
          }
          break;
        default:
          break;
      }
    }
  }
  const uint32_t next_look = run->reverse ? look_ahead(c) & dfa->reverse_look
                                          : look_behind(c) & dfa->forward_look;
  const int64_t resets_before = cache->resets;
  const uint32_t target = state_for(run, kind_of(run->reverse, next_look), matched, stepped,
                                    stepped_count, at);
  if (target == kFailed) {
    return kFailed;
  }
  // A reset while making the target emptied the cache, s with it: then
  // there is no transition to record.
  if (cache->resets == resets_before) {
    cache->words[s + static_cast<std::size_t>(column)] = target;
  }
  return target;
}

// Whether no byte from `from` up to `to` is a stray (utf8_stray_at), so that
// the automaton's reading of the text as valid UTF-8 held for every byte it
// read. From the character holding `from`, whole characters are decoded up
// to the first that ends at `to` or later; the text's NUL ends them too.
// False also where it cannot tell quickly; the caller then gives up.
bool utf8_clean(const unsigned char* base, const unsigned char* from, const unsigned char* to) {
  const unsigned char* q = from;
  for (int back = 0; back < 3 && q > base && (*q & 0xC0) == 0x80; ++back) {
    --q;
  }
  if ((*q & 0xC0) == 0x80) {
    return false;
  }
  constexpr std::size_t kBlock = sizeof(uint64_t);
  while (q < to) {
    if (static_cast<std::size_t>(to - q) >= kBlock) {
      uint64_t block = 0;
      std::memcpy(&block, q, kBlock);
      if ((block & 0x8080808080808080u) == 0) {
        q += kBlock;  // ASCII; a NUL among them can only be the last byte read
        continue;
      }
    }
    if (*q < 0x80) {
      if (*q == '\0') {
        return q >= from;  // the text's end; one before from makes from a stray
      }
      ++q;
      continue;
    }
    uint32_t code_point = 0;
    const int length = utf8_decode(q, &code_point);
    if (length == 0) {
      return false;
    }
    q += length;
  }
  return true;
}

// The search's answer, or RE_DFA_GAVE_UP when the program reads UTF-8 and a
// byte from `from` up to `to` is a stray, which the automaton misread.
int checked(const re_dfa* dfa, int result, const unsigned char* base, const unsigned char* from,
            const unsigned char* to) {
  if (!dfa->utf8 || result < 0 || result == RE_DFA_GAVE_UP || utf8_clean(base, from, to)) {
    return result;
  }
  return RE_DFA_GAVE_UP;
}

// The first place from p on that holds the program's first byte, or null.
const unsigned char* skip_to_first_byte(const re_dfa* dfa, const unsigned char* p) {
  return reinterpret_cast<const unsigned char*>(
      std::strchr(reinterpret_cast<const char*>(p), dfa->first_byte));
}

uint32_t start_state(search_run* run, bool anchored, uint32_t look, const unsigned char* at) {
  re_dfa_cache* cache = run->cache;
  uint32_t& slot = cache->starts[run->starts_row][(anchored ? 8 : 0) + look];
  if (slot != kUnknown) {
    return slot;
  }
  const nfa& automaton = run->reverse ? run->dfa->reverse : run->dfa->forward;
  const int32_t thread = run->reverse ? run->reverse_start
                         : anchored   ? automaton.start
                                      : automaton.scan_start;
  const uint32_t s = state_for(run, kind_of(run->reverse, look), false, &thread, 1, at);
  if (s != kFailed) {
    cache->starts[run->starts_row][(anchored ? 8 : 0) + look] = s & ~kTags;
  }
  return s == kFailed ? kFailed : s & ~kTags;
}

bool begin(search_run* run, const re_dfa* dfa, re_dfa_cache* cache, bool reverse,
           const unsigned char* at) {
  run->dfa = dfa;
  run->cache = cache;
  run->reverse = reverse;
  run->starts_row = reverse ? 1 : 0;
  run->reverse_start = dfa->reverse.start;
  run->resets = 0;
  run->last_reset_at = at;
  run->code = RE_OK;
  if (!adopt(cache, dfa)) {
    run->code = RE_ENOMEM;
    return false;
  }
  return true;
}

}  // namespace

void re_dfa_cache_init(re_dfa_cache* cache, std::size_t bound) {
  std::memset(cache, 0, sizeof *cache);
  cache->bound = bound < RE_DFA_CACHE_MIN_BYTES ? RE_DFA_CACHE_MIN_BYTES : bound;
  clear_states(cache);
}

std::size_t re_dfa_cache_block_bytes(const re_dfa* dfa, std::size_t state_bytes) {
  if (state_bytes < RE_DFA_CACHE_MIN_BYTES) {
    state_bytes = RE_DFA_CACHE_MIN_BYTES;
  }
  return (work_words_for(dfa) + head_count_for(state_bytes)) * sizeof(uint32_t) + state_bytes;
}

void re_dfa_cache_place(re_dfa_cache* cache, const re_dfa* dfa, void* storage, std::size_t bytes) {
  std::memset(cache, 0, sizeof *cache);
  auto* words = static_cast<uint32_t*>(storage);
  const std::size_t all = bytes / sizeof(uint32_t);
  const std::size_t work = work_words_for(dfa);
  const std::size_t heads = head_count_for((all - work) * sizeof(uint32_t));
  cache->placed = true;
  cache->work = reinterpret_cast<int32_t*>(words);
  cache->work_words = work;
  cache->heads = words + work;
  cache->head_count = heads;
  cache->words = words + work + heads;
  std::size_t capacity = all - work - heads;
  capacity = capacity < kMaxWords ? capacity : kMaxWords;
  cache->capacity = capacity & ~(kRecordAlign - 1);
  cache->bound = cache->capacity * sizeof(uint32_t);
  std::memset(cache->work, 0, work * sizeof(int32_t));
  clear_states(cache);
  cache->owner = dfa->id;
}

void re_dfa_cache_release(re_dfa_cache* cache) {
  if (cache->placed) {
    return;  // the storage is the caller's
  }
  re_mem_free(cache->words);
  re_mem_free(cache->heads);
  re_mem_free(cache->work);
  re_dfa_cache_init(cache, cache->bound);
}

namespace {

// re_dfa_find_end, telling also how far it read (*read_to: the byte where
// the run ended, or offset when it read nothing).
int find_end_reading(const re_dfa* dfa, re_dfa_cache* cache, const char* text, int32_t offset,
                     bool anchored, int32_t* end, const unsigned char** read_to) {
  const auto* base = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* p = base + offset;
  *read_to = p;
  search_run run{};
  if (!begin(&run, dfa, cache, false, p)) {
    return run.code;
  }
  const bool skips = dfa->first_byte >= 0 && !anchored && !dfa->anchored;
  if (skips) {
    p = skip_to_first_byte(dfa, p);
    if (p == nullptr) {
      return 0;
    }
  }
  const unsigned char* const from = p;
  const uint32_t look = (p == base ? kLookEdge : look_behind(p[-1])) & dfa->forward_look;
  uint32_t s = start_state(&run, anchored || dfa->anchored, look, p);
  if (s == kFailed) {
    return run.code;
  }
  const uint8_t* classes = dfa->byte_class;
  const uint32_t* words = cache->words;
  const unsigned char* last = nullptr;
  for (;;) {
    uint32_t t = words[s + classes[*p]];
    // The hot loop: untagged transitions, two bytes a round.
    while ((t & kTags) == 0) {
      const uint32_t u = words[t + classes[p[1]]];
      if ((u & kTags) != 0) {
        s = t;
        ++p;
        t = u;
        break;
      }
      s = u;
      p += 2;
      t = words[s + classes[*p]];
    }
    {
      if (t == kUnknown) {
        t = build_transition(&run, s, classes[*p], p);
        if (t == kFailed) {
          return run.code;
        }
        words = cache->words;
      }
      if ((t & kTagMatch) != 0) {
        last = p;
      }
      if ((t & kTagDead) != 0) {
        break;
      }
      if ((t & kTagStart) != 0) {
        // Nothing under way and no match seen: no match starts before the
        // next first byte.
        const unsigned char* read = p + 1;
        p = skip_to_first_byte(dfa, read);
        if (p == nullptr) {
          return checked(dfa, 0, base, from, read);
        }
        t = start_state(&run, false, look_behind(p[-1]) & dfa->forward_look, p);
        if (t == kFailed) {
          return run.code;
        }
        words = cache->words;
        s = t;
        continue;
      }
    }
    s = t & ~kTags;
    ++p;
  }
  *read_to = p;
  if (last == nullptr) {
    return checked(dfa, 0, base, from, p + 1);
  }
  if (dfa->utf8 && !utf8_clean(base, from, p + 1)) {
    return RE_DFA_GAVE_UP;
  }
  if (last - base > INT32_MAX) {
    return RE_DFA_GAVE_UP;  // the backtracker says why such a text cannot be searched
  }
  *end = static_cast<int32_t>(last - base);
  return 1;
}

}  // namespace

int re_dfa_find_end(const re_dfa* dfa, re_dfa_cache* cache, const char* text, int32_t offset,
                    bool anchored, int32_t* end) {
  const unsigned char* read_to = nullptr;
  return find_end_reading(dfa, cache, text, offset, anchored, end, &read_to);
}

namespace {

// The reverse run from end back to offset, from the match (inner false) or
// from the required literal's first instruction (inner true).
int find_start_from(const re_dfa* dfa, re_dfa_cache* cache, const char* text, int32_t offset,
                    int32_t end, bool inner, int32_t* start) {
  const auto* base = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* low = base + offset;
  const unsigned char* p = base + end;
  search_run run{};
  if (!begin(&run, dfa, cache, true, p)) {
    return run.code;
  }
  if (inner) {
    run.starts_row = 2;
    run.reverse_start = dfa->inner_start;
  }
  uint32_t s = start_state(&run, true, look_ahead(*p) & dfa->reverse_look, p);
  if (s == kFailed) {
    return run.code;
  }
  const uint8_t* classes = dfa->byte_class;
  const int32_t text_start_column = dfa->class_count;
  const uint32_t* words = cache->words;
  const unsigned char* first = nullptr;
  for (;;) {
    const int32_t column = p > low       ? classes[p[-1]]
                           : offset > 0 ? classes[base[offset - 1]]
                                        : text_start_column;
    uint32_t t = words[s + column];
    if ((t & kTags) != 0) {
      if (t == kUnknown) {
        t = build_transition(&run, s, column, p);
        if (t == kFailed) {
          return run.code;
        }
        words = cache->words;
      }
      if ((t & kTagMatch) != 0) {
        first = p;
      }
      if ((t & kTagDead) != 0) {
        break;
      }
    }
    if (p == low) {
      break;
    }
    s = t & ~kTags;
    --p;
  }
  // The bytes read: from the one the last step took (none below low) to the
  // one at end, whose look the start state took.
  const unsigned char* read = p > low ? p - 1 : low;
  if (first == nullptr) {
    return checked(dfa, 0, base, read, base + end + 1);
  }
  if (dfa->utf8 && !utf8_clean(base, read, base + end + 1)) {
    return RE_DFA_GAVE_UP;
  }
  *start = static_cast<int32_t>(first - base);
  return 1;
}

}  // namespace

int re_dfa_find_start(const re_dfa* dfa, re_dfa_cache* cache, const char* text, int32_t offset,
                      int32_t end, int32_t* start) {
  return find_start_from(dfa, cache, text, offset, end, false, start);
}

bool re_dfa_has_inner_literal(const re_dfa* dfa) { return dfa->inner_start >= 0; }

namespace {

// The forward runs from the literal's places that end in no match may read
// this many times the text passed, plus the slack, before the rest of the
// search is the plain one: linear either way, and a few short failed runs
// cost less than reading on.
constexpr int64_t kRereadFactor = 2;
constexpr int64_t kRereadSlack = 4096;

}  // namespace

// From the first place i of the literal on (the literal's first byte is read
// by nothing before the literal on any way, and the literal is passed once):
// a match that starts at or before i passes the literal exactly there, so
// the reverse run from i back to the least start still possible finds the
// leftmost start s, if any match starts at or before i; none does when it
// finds none. The forward run from s then gives the end; when it finds none,
// no match starts at or before i either (every such start goes on from the
// literal at i alike), and the search goes on from i + 1; once the forward
// runs have read too much (kRereadFactor), the rest is the plain search, so
// that the text is read forward a bounded number of times. Each reverse run stops
// at the place after the last literal tried: the text is read backward at
// most once too.
int re_dfa_search_inner(const re_dfa* dfa, re_dfa_cache* cache, const char* text, int32_t length,
                        int32_t offset, const char* first_at, re_span* match) {
  const char* end = length >= 0 ? text + length : nullptr;
  int32_t low = offset;
  const char* at = dfa->inner_is_must ? first_at : nullptr;
  int64_t reread = 0;  // bytes read by the forward runs that found no end
  for (;;) {
    if (at == nullptr || at < text + low) {
      at = find_literal_within(text + low, end, dfa->inner_literal,
                               static_cast<std::size_t>(dfa->inner_length));
    }
    if (at == nullptr) {
      return 0;
    }
    const auto place = static_cast<int32_t>(at - text);
    int32_t start = 0;
    const int found = find_start_from(dfa, cache, text, low, place, true, &start);
    if (found < 0 || found == RE_DFA_GAVE_UP) {
      return found;
    }
    low = place + 1;
    at = nullptr;
    if (found == 0) {
      continue;
    }
    int32_t match_end = 0;
    const unsigned char* read_to = nullptr;
    const int ended = find_end_reading(dfa, cache, text, start, true, &match_end, &read_to);
    if (ended == 1) {
      match->start = start;
      match->end = match_end;
      return 1;
    }
    if (ended != 0) {
      return ended;
    }
    // The forward runs that found no end may read text that later ones read
    // again; past a budget in proportion to the text passed, the plain
    // search reads the rest once.
    reread += reinterpret_cast<const char*>(read_to) - (text + start);
    if (reread > kRereadFactor * (place - offset) + kRereadSlack) {
      return re_dfa_search(dfa, cache, text, length, low, match);
    }
  }
}

int re_dfa_search(const re_dfa* dfa, re_dfa_cache* cache, const char* text, int32_t length,
                  int32_t offset, re_span* match) {
  return re_dfa_search_past(dfa, cache, text, length, offset, nullptr, match);
}

int re_dfa_search_past(const re_dfa* dfa, re_dfa_cache* cache, const char* text, int32_t length,
                       int32_t offset, const char* nul_free_to, re_span* match) {
  if (dfa->anchored && offset != 0) {
    return 0;
  }
  int32_t end = 0;
  if (dfa->ends_at_text_end) {
    // The text's end is its first NUL: only the bytes not yet known to hold
    // none are looked at.
    const char* from = text + offset;
    if (nul_free_to != nullptr && nul_free_to > from) {
      from = nul_free_to;
    }
    const void* nul = length >= 0 ? std::memchr(from, '\0', static_cast<std::size_t>(text + length - from) + 1)
                                  : from + std::strlen(from);
    end = static_cast<int32_t>(static_cast<const char*>(nul) - text);
  } else {
    const int found = re_dfa_find_end(dfa, cache, text, offset, false, &end);
    if (found != 1) {
      return found;
    }
  }
  int32_t start = 0;
  const int found = re_dfa_find_start(dfa, cache, text, offset, end, &start);
  if (found == 0 && !dfa->ends_at_text_end) {
    return RE_DFA_GAVE_UP;  // cannot happen: the match found forward has a start
  }
  if (found != 1) {
    return found;
  }
  match->start = start;
  match->end = end;
  return 1;
}

namespace {

// Every span unset, as the backtracker leaves them after no match.
int no_match(int nspans, re_span* spans) {
  for (int i = 0; spans != nullptr && i < nspans; ++i) {
    spans[i] = re_span{-1, -1};
  }
  return 0;
}

// Whether offset lies within the text (as re_search checks it), with the
// text's length measured when not given.
bool text_and_offset(const char* text, int32_t* length, int32_t offset) {
  if (*length < -1 || offset < 0) {
    return false;
  }
  if (*length == -1) {
    const std::size_t measured = std::strlen(text);
    if (measured > static_cast<std::size_t>(INT32_MAX)) {
      return false;
    }
    *length = static_cast<int32_t>(measured);
  }
  return offset <= *length && text[*length] == '\0';
}

}  // namespace

bool re_dfa_cache_rests(re_dfa_cache* cache) {
  if (cache->resting == 0) {
    return false;
  }
  --cache->resting;
  return true;
}

void re_dfa_cache_note(re_dfa_cache* cache, int result) {
  if (result != RE_DFA_GAVE_UP) {
    cache->give_ups = 0;
  } else if (++cache->give_ups >= kGiveUpsBeforeResting) {
    cache->give_ups = 0;
    cache->resting = kSearchesResting;
  }
}

int re_dfa_find(const re_program* prog, const re_dfa* dfa, re_dfa_cache* cache, const char* text,
                int32_t length, int32_t offset, int nspans, re_span* spans) {
  if (prog == nullptr || text == nullptr || prog->code[0] != RE_MAGIC ||
      !text_and_offset(text, &length, offset)) {
    return re_search(prog, text, length, offset, nspans, spans, nullptr);  // its refusal
  }
  if (prog->anchored && offset != 0) {
    return 0;  // as the backtracker answers it, spans untouched
  }
  if (re_dfa_cache_rests(cache)) {
    return re_search(prog, text, length, offset, nspans, spans, nullptr);
  }
  // The must-text rules a text out faster than the forward automaton reads
  // it; the reverse one from the end needs it only to tell, after no match,
  // whether the spans stay untouched.
  const auto must_text_missing = [&] {
    return prog->must_text != nullptr &&
           find_must_text(prog, text + offset, text + length) == nullptr;
  };
  if (!dfa->ends_at_text_end && must_text_missing()) {
    return 0;  // as the backtracker answers it, spans untouched
  }
  re_span match{-1, -1};
  const int found = re_dfa_search(dfa, cache, text, length, offset, &match);
  re_dfa_cache_note(cache, found);
  if (found == RE_DFA_GAVE_UP) {
    return re_search(prog, text, length, offset, nspans, spans, nullptr);
  }
  if (found == 0 && dfa->ends_at_text_end && must_text_missing()) {
    return 0;
  }
  if (found != 1) {
    return found == 0 ? no_match(nspans, spans) : found;
  }
  if (spans == nullptr || nspans < 1) {
    return 1;
  }
  if (nspans > 1 && prog->group_count > 1) {
    // The first attempt, at the match's start, is the match: no earlier
    // start has one, and an attempt sees only the text and the byte before.
    return re_search(prog, text, length, match.start, nspans, spans, nullptr);
  }
  no_match(nspans, spans);
  spans[0] = match;
  return 1;
}
