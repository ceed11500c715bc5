// The pattern compiler: re_compile turns an expression into one program block.
// A recursive-descent parser runs twice over the expression; the first pass
// only counts code bytes, the second writes exactly that many, then the search
// hints are derived. Both passes share one set of emit routines. The options
// change only what some atoms compile to (a letter into its cases, a class
// into UTF-8 byte sequences, ^ and $ into the line-wise assertions).
#include <cstring>

#include "engine/code_points.h"
#include "engine/program.h"

namespace {

// Any count above the largest program is simply "too big"; saturating there
// keeps the first pass's arithmetic from overflowing on a huge expression.
constexpr int32_t code_size_ceiling = RE_MAX_CODE + 1;

// The characters that end a literal run outside a set.
constexpr char special_characters[] = "^$.[()|?+*\\";

struct re_compile_state {
  const char* cursor;                         // next character to read
  int32_t group_next;                         // number of the next group
  unsigned char* emit_at;                     // next code byte; == placeholder while counting
  unsigned char placeholder[RE_NODE_HEADER];  // EMPTY with link 0, never written
  int32_t code_size;                          // bytes counted by the first pass
  const char* failed_at;                      // where a failure stopped the parse, or null
  const char* failure_text;                   // the text it gave the hook
  unsigned options;                           // RE_OPT_* bits
  re_code_point_set* classes;                 // scratch for UTF-8 classes; null without RE_OPT_UTF8
  bool has_word_end;                          // the expression holds \> (see build_character_run)
  unsigned char but_members[128];             // the members of the last ANY_CHAR_BUT
  int but_count;
  bool branch_at_top;                         // the branch about to be parsed is top-level
  bool piece_at_start;                        // the piece about to be parsed begins an attempt
  re_parse_tree* tree;                        // the parts, filled by the writing pass; or null
  const char* expr;                           // the expression, for the parts' offsets
  const unsigned char* code_base;             // the program's code, for the parts' positions
  int32_t part_current;                       // the part being parsed; -1 at the top
  int32_t moved_parts_from;                   // an inserted node moves this part on and all
                                              // after it (the atom that a repeat takes)
};

constexpr unsigned known_options = RE_OPT_ICASE | RE_OPT_UTF8 | RE_OPT_MULTILINE;

// The compiler's own flag beside re_compile_flag: the atom is one
// ANY_CHAR_BUT, whose members are in but_members.
constexpr int CHARACTER_BUT = 8;

bool is_utf8(const re_compile_state* state) { return (state->options & RE_OPT_UTF8) != 0; }
bool is_icase(const re_compile_state* state) { return (state->options & RE_OPT_ICASE) != 0; }
bool is_ascii_letter(unsigned char c) { return re_is_alpha(c); }

bool is_counting(const re_compile_state* state) { return state->emit_at == state->placeholder; }

bool is_quantifier(char c) { return c == '*' || c == '+' || c == '?'; }

void count_bytes(re_compile_state* state, int32_t n) {
  state->code_size =
      n > code_size_ceiling - state->code_size ? code_size_ceiling : state->code_size + n;
}

// Records a failure: the text goes to the hook and into the state with the
// place where the parse stopped (the cursor), the code to the caller.
unsigned char* fail_at(re_compile_state* state, const char* at, const char* text, int code,
                       int* error) {
  re_diagnose(text);
  state->failed_at = at;
  state->failure_text = text;
  *error = code;
  return nullptr;
}

unsigned char* fail(re_compile_state* state, const char* text, int code, int* error) {
  return fail_at(state, state->cursor, text, code, error);
}

// ---- the parse tree: recorded by the writing pass only ------------------------

bool is_recording(const re_compile_state* state) {
  return state->tree != nullptr && !is_counting(state);
}

re_parse_part* stored_part(re_compile_state* state, int32_t index) {
  return index >= 0 && index < state->tree->capacity ? &state->tree->parts[index] : nullptr;
}

int32_t code_offset(const re_compile_state* state) {
  return static_cast<int32_t>(state->emit_at - state->code_base);
}

// Opens a part from start, inside the current one, and makes it current.
// Returns its index, or -1 when nothing is recorded.
int32_t open_part(re_compile_state* state, int32_t kind, const char* start, int32_t value) {
  if (!is_recording(state)) {
    return -1;
  }
  const int32_t index = state->tree->count++;
  if (re_parse_part* part = stored_part(state, index)) {
    *part = re_parse_part{kind,
                          state->part_current,
                          static_cast<int32_t>(start - state->expr),
                          -1,
                          value,
                          code_offset(state),
                          -1};
  }
  state->part_current = index;
  return index;
}

// Ends the part at the cursor and at the code written so far; parent is
// current again.
void close_part(re_compile_state* state, int32_t index, int32_t parent) {
  if (index < 0) {
    return;
  }
  if (re_parse_part* part = stored_part(state, index)) {
    part->end = static_cast<int32_t>(state->cursor - state->expr);
    part->code_end = code_offset(state);
  }
  state->part_current = parent;
}

// A node inserted at target moves the code of the parts from
// moved_parts_from on (the atom and its parts) by one node header.
void move_parts(re_compile_state* state) {
  if (!is_recording(state) || state->moved_parts_from < 0) {
    return;
  }
  const int32_t stored =
      state->tree->count < state->tree->capacity ? state->tree->count : state->tree->capacity;
  for (int32_t i = state->moved_parts_from; i < stored; ++i) {
    state->tree->parts[i].code_start += RE_NODE_HEADER;
    state->tree->parts[i].code_end += RE_NODE_HEADER;
  }
}

// ---- emission: the first pass counts, the second writes -------------------

unsigned char* re_emit_node(re_compile_state* state, int opcode) {
  if (is_counting(state)) {
    count_bytes(state, RE_NODE_HEADER);
    return state->placeholder;
  }
  unsigned char* node = state->emit_at;
  node[0] = static_cast<unsigned char>(opcode);
  node[1] = 0;
  node[2] = 0;
  state->emit_at += RE_NODE_HEADER;
  return node;
}

void re_emit_byte(re_compile_state* state, unsigned char byte) {
  if (is_counting(state)) {
    count_bytes(state, 1);
    return;
  }
  *state->emit_at++ = byte;
}

// Puts a new node in front of target, the atom parsed last. Its links are
// relative and nothing outside it links into it yet, so moving it is safe.
void re_insert_node(re_compile_state* state, int opcode, unsigned char* target) {
  if (is_counting(state)) {
    count_bytes(state, RE_NODE_HEADER);
    return;
  }
  std::memmove(target + RE_NODE_HEADER, target, static_cast<std::size_t>(state->emit_at - target));
  target[0] = static_cast<unsigned char>(opcode);
  target[1] = 0;
  target[2] = 0;
  state->emit_at += RE_NODE_HEADER;
  move_parts(state);
}

void store_link(unsigned char* node, const unsigned char* target) {
  const long distance = re_opcode_of(node) == LOOP_BACK ? node - target : target - node;
  node[1] = static_cast<unsigned char>((distance >> 8) & 0x7F);
  node[2] = static_cast<unsigned char>(distance & 0xFF);
}

// Links the last node of chain to target. In the first pass every chain is
// the placeholder, so there is nothing to do.
void re_link_tail(re_compile_state* state, unsigned char* chain, const unsigned char* target) {
  if (is_counting(state)) {
    return;
  }
  unsigned char* node = chain;
  for (unsigned char* next = re_next_node(node); next != nullptr; next = re_next_node(node)) {
    node = next;
  }
  store_link(node, target);
}

void re_link_operand_tail(re_compile_state* state, unsigned char* node,
                          const unsigned char* target) {
  if (is_counting(state) || re_opcode_of(node) != ALT) {
    return;
  }
  re_link_tail(state, re_operand(node), target);
}

// ---- the options' atoms: chains of nodes and UTF-8 classes -----------------

// Nodes emitted one after another and linked in that order: one atom.
struct re_chain {
  unsigned char* first;
  unsigned char* last;
  int nodes;
};

void chain_append(re_compile_state* state, re_chain* chain, unsigned char* node) {
  if (chain->first == nullptr) {
    chain->first = node;
  } else {
    re_link_tail(state, chain->last, node);
  }
  chain->last = node;
  ++chain->nodes;
}

unsigned char* emit_literal_bytes(re_compile_state* state, const unsigned char* bytes,
                                  std::size_t length) {
  unsigned char* node = re_emit_node(state, LITERAL);
  for (std::size_t i = 0; i < length; ++i) {
    re_emit_byte(state, bytes[i]);
  }
  re_emit_byte(state, '\0');
  return node;
}

// A letter in both cases, the one written first.
unsigned char* emit_letter_pair(re_compile_state* state, unsigned char letter) {
  unsigned char* node = re_emit_node(state, IN_SET);
  re_emit_byte(state, letter);
  re_emit_byte(state, static_cast<unsigned char>(letter ^ 0x20));
  re_emit_byte(state, '\0');
  return node;
}

// One byte sequence: runs of single bytes as a LITERAL, a byte range as an
// IN_SET of its bytes.
unsigned char* emit_sequence(re_compile_state* state, const re_byte_sequence& sequence) {
  re_chain chain{};
  int i = 0;
  while (i < sequence.length) {
    if (sequence.low[i] == sequence.high[i]) {
      int end = i;
      while (end < sequence.length && sequence.low[end] == sequence.high[end]) {
        ++end;
      }
      chain_append(state, &chain,
                   emit_literal_bytes(state, sequence.low + i, static_cast<std::size_t>(end - i)));
      i = end;
    } else {
      unsigned char* node = re_emit_node(state, IN_SET);
      for (int b = sequence.low[i]; b <= sequence.high[i]; ++b) {
        re_emit_byte(state, static_cast<unsigned char>(b));
      }
      re_emit_byte(state, '\0');
      chain_append(state, &chain, node);
      ++i;
    }
  }
  return chain.first;
}

struct re_class_emission {
  re_compile_state* state;
  unsigned char* first_alt;  // the ALT chain's first node; null while counting sequences
  int sequences;
};

void count_sequence(void* context, const re_byte_sequence&) {
  ++static_cast<re_class_emission*>(context)->sequences;
}

void emit_alternative(re_class_emission* emission, bool (*emit)(re_compile_state*, const void*),
                      const void* what) {
  unsigned char* alt = re_emit_node(emission->state, ALT);
  if (emission->first_alt == nullptr) {
    emission->first_alt = alt;
  } else {
    re_link_tail(emission->state, emission->first_alt, alt);
  }
  emit(emission->state, what);
}

bool emit_sequence_of(re_compile_state* state, const void* sequence) {
  return emit_sequence(state, *static_cast<const re_byte_sequence*>(sequence)) != nullptr;
}

void emit_sequence_alternative(void* context, const re_byte_sequence& sequence) {
  emit_alternative(static_cast<re_class_emission*>(context), emit_sequence_of, &sequence);
}

bool is_single_member(const re_code_point_set* set, int b) {
  return b < 0x80 && cps_contains(set, static_cast<uint32_t>(b));
}

// The ASCII members as one IN_SET.
unsigned char* emit_single_bytes(re_compile_state* state, const re_code_point_set* set) {
  unsigned char* node = re_emit_node(state, IN_SET);
  for (int b = 1; b < 0x80; ++b) {
    if (is_single_member(set, b)) {
      re_emit_byte(state, static_cast<unsigned char>(b));
    }
  }
  re_emit_byte(state, '\0');
  return node;
}

bool emit_single_bytes_of(re_compile_state* state, const void* set) {
  return emit_single_bytes(state, static_cast<const re_code_point_set*>(set)) != nullptr;
}

bool emit_stray_of(re_compile_state* state, const void*) {
  return re_emit_node(state, STRAY_BYTE) != nullptr;
}

// A normalised set of code points as one atom matching one character, and
// with strays also one byte of no valid sequence (a complemented atom's):
// its ASCII members as an IN_SET, each byte sequence of the others, and the
// STRAY_BYTE node; one of them alone, or an ALT chain of them joined at an
// EMPTY. UTF-8 sequences are prefix-free, and a stray byte begins none, so
// the order of the alternatives changes no result.
unsigned char* emit_code_point_class(re_compile_state* state, const re_code_point_set* set,
                                     bool strays, int* flags) {
  bool any_single = false;
  for (int b = 1; b < 0x80 && !any_single; ++b) {
    any_single = is_single_member(set, b);
  }
  re_class_emission emission{state, nullptr, 0};
  cps_utf8_sequences(set, count_sequence, &emission);
  const int alternatives = (any_single ? 1 : 0) + emission.sequences + (strays ? 1 : 0);
  *flags = HAS_WIDTH;
  if (alternatives <= 1 && !strays && emission.sequences == 0) {
    *flags = HAS_WIDTH | SIMPLE;
    return emit_single_bytes(state, set);  // with no member at all, a set that matches nothing
  }
  if (alternatives == 1 && strays) {
    return re_emit_node(state, STRAY_BYTE);
  }
  if (alternatives == 1) {
    struct re_only {
      re_compile_state* state;
      unsigned char* first;
    } only{state, nullptr};
    cps_utf8_sequences(
        set,
        [](void* context, const re_byte_sequence& sequence) {
          auto* o = static_cast<re_only*>(context);
          o->first = emit_sequence(o->state, sequence);
        },
        &only);
    return only.first;
  }
  if (any_single) {
    emit_alternative(&emission, emit_single_bytes_of, set);
  }
  cps_utf8_sequences(set, emit_sequence_alternative, &emission);
  if (strays) {
    emit_alternative(&emission, emit_stray_of, nullptr);
  }
  unsigned char* join = re_emit_node(state, EMPTY);
  re_link_tail(state, emission.first_alt, join);
  for (unsigned char* node = emission.first_alt; node != join && node != nullptr;
       node = re_next_node(node)) {
    re_link_operand_tail(state, node, join);
    if (is_counting(state)) {
      break;
    }
  }
  return emission.first_alt;
}

// The code points one character of the expression stands for: itself, and
// with case-insensitive its case variants.
void character_class(re_compile_state* state, uint32_t c) {
  cps_clear(state->classes);
  cps_add(state->classes, c, c);
  if (is_icase(state)) {
    cps_close_under_folding(state->classes, false);
  }
}

bool is_single_code_point(const re_code_point_set* set) {
  return set->count == 1 && set->ranges[0].low == set->ranges[0].high;
}

// A run of literal characters under the options: runs of characters that
// stand for themselves as LITERALs, every other character as its class.
unsigned char* emit_literal_characters(re_compile_state* state, const unsigned char* run,
                                       std::size_t length, int* flags) {
  re_chain chain{};
  std::size_t pending = 0;  // bytes before i not yet emitted
  bool last_simple = false;
  std::size_t i = 0;
  while (i < length) {
    uint32_t c = run[i];
    std::size_t width = 1;
    bool alone = !(is_icase(state) && is_ascii_letter(run[i]));
    if (is_utf8(state)) {
      width = static_cast<std::size_t>(utf8_decode(run + i, &c));
      character_class(state, c);
      alone = is_single_code_point(state->classes);
    }
    if (alone) {
      pending += width;
      i += width;
      continue;
    }
    if (pending > 0) {
      chain_append(state, &chain, emit_literal_bytes(state, run + i - pending, pending));
      pending = 0;
    }
    int class_flags = 0;
    if (is_utf8(state)) {
      chain_append(state, &chain,
                   emit_code_point_class(state, state->classes, false, &class_flags));
    } else {
      chain_append(state, &chain, emit_letter_pair(state, run[i]));
      class_flags = SIMPLE;
    }
    last_simple = (class_flags & SIMPLE) != 0;
    i += width;
  }
  if (pending > 0) {
    chain_append(state, &chain, emit_literal_bytes(state, run + length - pending, pending));
    last_simple = pending == 1;
  }
  *flags = chain.nodes == 1 && last_simple ? HAS_WIDTH | SIMPLE : HAS_WIDTH;
  return chain.first;
}

// The length of the character at p: one byte, or with UTF-8 its sequence's.
std::size_t character_length(const re_compile_state* state, const char* p) {
  uint32_t c = 0;
  const int length =
      is_utf8(state) ? utf8_decode(reinterpret_cast<const unsigned char*>(p), &c) : 1;
  return length > 0 ? static_cast<std::size_t>(length) : 1;
}

// With UTF-8, a complemented atom: every character but the members of set
// (normalised), and every stray byte. With ASCII members only, that is one
// ANY_CHAR_BUT node; else the complement's byte sequences and STRAY_BYTE.
unsigned char* emit_characters_but(re_compile_state* state, re_code_point_set* set, int* flags,
                                   int* error) {
  if (set->count == 0 || set->ranges[set->count - 1].high < 0x80) {
    unsigned char* node = re_emit_node(state, ANY_CHAR_BUT);
    state->but_count = 0;
    for (int b = 1; b < 0x80; ++b) {
      if (cps_contains(set, static_cast<uint32_t>(b))) {
        re_emit_byte(state, static_cast<unsigned char>(b));
        state->but_members[state->but_count++] = static_cast<unsigned char>(b);
      }
    }
    re_emit_byte(state, '\0');
    *flags = HAS_WIDTH | CHARACTER_BUT;
    return node;
  }
  cps_complement(set);
  if (set->overflow) {
    return fail(state, "[] too big", RE_ETOOBIG, error);
  }
  return emit_code_point_class(state, set, true, flags);
}

// With UTF-8: any character but the terminating NUL, or a stray byte.
unsigned char* emit_utf8_any(re_compile_state* state, int* flags, int* error) {
  cps_clear(state->classes);
  return emit_characters_but(state, state->classes, flags, error);
}

// With UTF-8, an upper-case class escape: every character its class rejects.
unsigned char* emit_utf8_complemented_class(re_compile_state* state, int index, int* flags,
                                            int* error) {
  cps_clear(state->classes);
  for (int c = 1; c < 0x80; ++c) {
    if (re_class_predicates[index](static_cast<unsigned char>(c))) {
      cps_add(state->classes, static_cast<uint32_t>(c), static_cast<uint32_t>(c));
    }
  }
  cps_normalise(state->classes);
  return emit_characters_but(state, state->classes, flags, error);
}

// A bracket set with UTF-8: its members and ranges are code points.
unsigned char* parse_set_utf8(re_compile_state* state, int* flags, int* error) {
  const bool negated = *state->cursor == '^';
  if (negated) {
    ++state->cursor;
  }
  re_code_point_set* set = state->classes;
  cps_clear(set);
  uint32_t previous = 0;  // the member just read: a '-' after it makes it a range's low end
  auto next_character = [state](uint32_t* c) {
    const int length = utf8_decode(reinterpret_cast<const unsigned char*>(state->cursor), c);
    state->cursor += length > 0 ? length : 1;
  };
  if (*state->cursor == ']' || *state->cursor == '-') {
    next_character(&previous);
    cps_add(set, previous, previous);
  }
  while (*state->cursor != '\0' && *state->cursor != ']') {
    uint32_t c = 0;
    next_character(&c);
    const char after = *state->cursor;
    if (c == '-' && after != ']' && after != '\0') {
      uint32_t high = 0;
      next_character(&high);
      if (previous > high) {
        return fail(state, "invalid [] range", RE_ERANGE, error);
      }
      cps_add(set, previous, high);
      previous = high;
    } else {
      cps_add(set, c, c);
      previous = c;
    }
  }
  if (*state->cursor == '\0') {
    return fail(state, "unmatched []", RE_EBRACKET, error);
  }
  ++state->cursor;  // past ']'
  if (set->overflow) {
    return fail(state, "[] too big", RE_ETOOBIG, error);
  }
  cps_normalise(set);
  if (is_icase(state)) {
    cps_close_under_folding(set, false);
  }
  if (negated) {
    return emit_characters_but(state, set, flags, error);
  }
  if (set->overflow) {
    return fail(state, "[] too big", RE_ETOOBIG, error);
  }
  return emit_code_point_class(state, set, false, flags);
}

// ---- parsing ---------------------------------------------------------------

unsigned char* re_parse_expr(re_compile_state* state, bool paren, int* flags, int* error);

// Groups 1 to 9 have compact opcodes; later ones carry their number.
unsigned char* emit_group_node(re_compile_state* state, int compact_base, int operand_opcode,
                               int n) {
  if (n <= 9) {
    return re_emit_node(state, compact_base + n);
  }
  unsigned char* node = re_emit_node(state, operand_opcode);
  re_emit_byte(state, static_cast<unsigned char>(n));
  return node;
}

int class_index_of(unsigned char letter) {
  for (int i = 0; i < re_class_count; ++i) {
    if (static_cast<unsigned char>(re_class_letters[i]) == letter) {
      return i;
    }
  }
  return -1;
}

// A set member; case-insensitive sets note their letters for emit_other_cases.
void emit_member(re_compile_state* state, unsigned char c, bool* letters) {
  if (letters != nullptr && is_ascii_letter(c)) {
    letters[c] = true;
  }
  re_emit_byte(state, c);
}

// Case-insensitive: the other case of each letter member, where it is missing.
void emit_other_cases(re_compile_state* state, const bool* letters) {
  for (int c = 'A'; c <= 'z'; ++c) {
    if (letters[c] && !letters[c ^ 0x20]) {
      re_emit_byte(state, static_cast<unsigned char>(c ^ 0x20));
    }
  }
}

unsigned char* parse_set(re_compile_state* state, int* flags, int* error) {
  if (is_utf8(state)) {
    return parse_set_utf8(state, flags, error);
  }
  bool letter_seen[128] = {};
  bool* letters = is_icase(state) ? letter_seen : nullptr;
  unsigned char* node;
  if (*state->cursor == '^') {
    ++state->cursor;
    node = re_emit_node(state, NOT_IN_SET);
  } else {
    node = re_emit_node(state, IN_SET);
  }
  // ']' or '-' first is a member, not the end of the set or a range.
  if (*state->cursor == ']' || *state->cursor == '-') {
    emit_member(state, static_cast<unsigned char>(*state->cursor++), letters);
  }
  unsigned char c;
  while ((c = static_cast<unsigned char>(*state->cursor)) != '\0' && c != ']') {
    ++state->cursor;
    const char after = *state->cursor;
    if (c == '-' && after != ']' && after != '\0') {
      // The low end is the member just before the '-', already emitted.
      const int low = static_cast<unsigned char>(state->cursor[-2]);
      const int high = static_cast<unsigned char>(after);
      if (low > high) {
        return fail(state, "invalid [] range", RE_ERANGE, error);
      }
      for (int member = low + 1; member <= high; ++member) {
        emit_member(state, static_cast<unsigned char>(member), letters);
      }
      ++state->cursor;
    } else {
      emit_member(state, c, letters);
    }
  }
  if (letters != nullptr) {
    emit_other_cases(state, letters);
  }
  re_emit_byte(state, '\0');
  if (c == '\0') {
    return fail(state, "unmatched []", RE_EBRACKET, error);
  }
  ++state->cursor;  // past ']'
  *flags = HAS_WIDTH | SIMPLE;
  return node;
}

unsigned char* parse_escape(re_compile_state* state, int* flags, int* error) {
  const unsigned char e = static_cast<unsigned char>(*state->cursor);
  if (e == '\0') {
    return fail(state, "trailing \\", RE_EESCAPE, error);
  }
  ++state->cursor;
  *flags = HAS_WIDTH | SIMPLE;
  unsigned char* node;
  const int index = class_index_of(e);
  const int upper_index =
      re_is_upper(e) ? class_index_of(static_cast<unsigned char>(e - 'A' + 'a')) : -1;
  if (index >= 0) {
    node = re_emit_node(state, CLASS);
    re_emit_byte(state, static_cast<unsigned char>(index));
  } else if (upper_index >= 0 && is_utf8(state)) {
    node = emit_utf8_complemented_class(state, upper_index, flags, error);
  } else if (upper_index >= 0) {
    // An upper-case class letter is its class's complement: ~index.
    node = re_emit_node(state, CLASS);
    re_emit_byte(state, static_cast<unsigned char>(~upper_index));
  } else if (e == '<' || e == '>') {
    node = re_emit_node(state, e == '<' ? WORD_START : WORD_END);
    *flags = 0;
  } else if (state->options != 0) {
    // The escaped character alone, as the options compile a literal.
    const char* at = state->cursor - 1;
    const std::size_t length = character_length(state, at);
    state->cursor = at + length;
    node =
        emit_literal_characters(state, reinterpret_cast<const unsigned char*>(at), length, flags);
  } else {
    node = re_emit_node(state, LITERAL);
    re_emit_byte(state, e);
    re_emit_byte(state, '\0');
  }
  return node;
}

// The same under the options: with UTF-8 the character a quantifier takes
// is a whole character.
unsigned char* parse_option_literal_run(re_compile_state* state, const char* start,
                                        std::size_t length, int* flags) {
  if (is_quantifier(start[length])) {
    std::size_t last = length - 1;
    while (is_utf8(state) && last > 0 && (static_cast<unsigned char>(start[last]) & 0xC0) == 0x80) {
      --last;
    }
    if (last > 0) {
      length = last;
    }
  }
  state->cursor = start + length;
  return emit_literal_characters(state, reinterpret_cast<const unsigned char*>(start), length,
                                 flags);
}

// A run of ordinary characters from start; a quantifier after it takes the
// last character alone, which is then left for the next atom.
unsigned char* parse_literal_run(re_compile_state* state, const char* start, int* flags,
                                 int* error) {
  std::size_t length = std::strcspn(start, special_characters);
  if (length == 0) {
    return fail(state, "internal error: strcspn 0", RE_EINTERNAL, error);
  }
  if (state->options != 0) {
    return parse_option_literal_run(state, start, length, flags);
  }
  if (length > 1 && is_quantifier(start[length])) {
    --length;
  }
  unsigned char* node = re_emit_node(state, LITERAL);
  for (std::size_t i = 0; i < length; ++i) {
    re_emit_byte(state, static_cast<unsigned char>(start[i]));
  }
  re_emit_byte(state, '\0');
  state->cursor = start + length;
  *flags = length == 1 ? HAS_WIDTH | SIMPLE : HAS_WIDTH;
  return node;
}

unsigned char* re_parse_atom(re_compile_state* state, int* flags, int* error) {
  *flags = 0;
  const char* start = state->cursor;
  const char c = *state->cursor++;
  switch (c) {
    case '^':
      return re_emit_node(state,
                          (state->options & RE_OPT_MULTILINE) != 0 ? MLINE_START : LINE_START);
    case '$':
      return re_emit_node(state, (state->options & RE_OPT_MULTILINE) != 0 ? MLINE_END : LINE_END);
    case '.':
      if (is_utf8(state)) {
        return emit_utf8_any(state, flags, error);
      }
      *flags = HAS_WIDTH | SIMPLE;
      return re_emit_node(state, ANY);
    case '(': {
      int group_flags = 0;
      unsigned char* node = re_parse_expr(state, true, &group_flags, error);
      *flags = group_flags & (HAS_WIDTH | STARTS_REPEAT);
      return node;
    }
    case '\0':
    case '|':
    case ')':
      return fail(state, "internal error: \\0|) unexpected", RE_EINTERNAL, error);
    case '*':
    case '+':
    case '?':
      return fail_at(state, start, "?+* follows nothing", RE_EQUANT, error);
    case '[':
      return parse_set(state, flags, error);
    case '\\':
      return parse_escape(state, flags, error);
    default:
      return parse_literal_run(state, start, flags, error);
  }
}

// What kind of part the atom at start is, read from its first characters.
int32_t atom_kind(const char* start, int32_t* value) {
  *value = 0;
  switch (start[0]) {
    case '(':
      return RE_PART_GROUP;
    case '[':
      return start[1] == '^' ? RE_PART_NOT_SET : RE_PART_SET;
    case '.':
      return RE_PART_ANY;
    case '^':
      return RE_PART_LINE_START;
    case '$':
      return RE_PART_LINE_END;
    case '\\': {
      const auto e = static_cast<unsigned char>(start[1]);
      const int index = class_index_of(e);
      const int upper_index =
          re_is_upper(e) ? class_index_of(static_cast<unsigned char>(e - 'A' + 'a')) : -1;
      if (index >= 0) {
        *value = index;
        return RE_PART_CLASS;
      }
      if (upper_index >= 0) {
        *value = ~upper_index;
        return RE_PART_CLASS;
      }
      if (e == '<' || e == '>') {
        return e == '<' ? RE_PART_WORD_START : RE_PART_WORD_END;
      }
      return RE_PART_LITERAL;
    }
    default:
      return RE_PART_LITERAL;
  }
}

// re_parse_atom, recorded as a part; a group's part holds its alternation.
unsigned char* parse_recorded_atom(re_compile_state* state, int* flags, int* error) {
  const int32_t parent = state->part_current;
  int32_t value = 0;
  const int32_t kind = atom_kind(state->cursor, &value);
  const int32_t part =
      open_part(state, kind, state->cursor, kind == RE_PART_GROUP ? state->group_next : value);
  unsigned char* node = re_parse_atom(state, flags, error);
  close_part(state, part, parent);
  return node;
}

// The repeat that takes the atom part just recorded: a part around it, in
// the branch, recorded after it (a repeat is known only once its atom is).
// Its code begins at the atom's first node: a node inserted there, or the
// atom itself when the repeat's nodes follow it.
void record_repeat(re_compile_state* state, int32_t atom_part, const char* start, char quantifier,
                   const unsigned char* code_start) {
  if (atom_part < 0 || !is_recording(state)) {
    return;
  }
  const int32_t kind = quantifier == '*'   ? RE_PART_STAR
                       : quantifier == '+' ? RE_PART_PLUS
                                           : RE_PART_OPTIONAL;
  const int32_t parent = state->part_current;
  const int32_t part = open_part(state, kind, start, 0);
  if (re_parse_part* repeat = stored_part(state, part)) {
    repeat->code_start = static_cast<int32_t>(code_start - state->code_base);
  }
  if (re_parse_part* atom = stored_part(state, atom_part)) {
    atom->parent = part;
  }
  close_part(state, part, parent);
}

void build_general_star(re_compile_state* state, unsigned char* x) {
  re_insert_node(state, ALT, x);  // x now holds ALT1, the atom is its operand
  unsigned char* loop_back = re_emit_node(state, LOOP_BACK);
  re_link_operand_tail(state, x, loop_back);
  re_link_operand_tail(state, x, x);  // the LOOP_BACK's backward link to ALT1
  unsigned char* alt2 = re_emit_node(state, ALT);
  re_link_tail(state, x, alt2);
  unsigned char* empty = re_emit_node(state, EMPTY);
  re_link_tail(state, x, empty);
}

void build_general_plus(re_compile_state* state, unsigned char* x) {
  unsigned char* alt1 = re_emit_node(state, ALT);
  re_link_tail(state, x, alt1);
  unsigned char* loop_back = re_emit_node(state, LOOP_BACK);
  re_link_tail(state, loop_back, x);
  unsigned char* alt2 = re_emit_node(state, ALT);
  re_link_tail(state, alt1, alt2);
  unsigned char* empty = re_emit_node(state, EMPTY);
  re_link_tail(state, x, empty);
}

void build_optional(re_compile_state* state, unsigned char* x) {
  re_insert_node(state, ALT, x);
  unsigned char* alt2 = re_emit_node(state, ALT);
  re_link_tail(state, x, alt2);
  unsigned char* empty = re_emit_node(state, EMPTY);
  re_link_tail(state, x, empty);
  re_link_operand_tail(state, x, empty);
}

// With UTF-8, ANY_CHAR_BUT+ is the ANY_CHAR_BUT and then a STAR over a
// NOT_IN_SET of the same members, which runs over bytes; ANY_CHAR_BUT* is
// that made optional. The first node starts the run between characters; the
// run stops only at an ASCII member or the end, also between characters; a
// shorter run that ends inside a character leaves a position that every
// consuming node refuses (each begins with the ANY_CHAR_BUT, ASCII or a lead
// byte), so no span splits a character. Only \> (a position whose byte is
// no word character) takes such a position: an expression that holds it
// keeps the general loop.
//
// Where the piece begins an attempt, the run is the whole repeat: an attempt
// that starts inside a character matches only where one that starts at the
// character's first byte (run over first) matches too, and that one is
// tried before it.
void build_character_run(re_compile_state* state, unsigned char* x, char quantifier,
                         bool at_start, int* flags) {
  if (at_start) {
    if (!is_counting(state)) {
      x[0] = NOT_IN_SET;  // the same member list
    }
    re_insert_node(state, quantifier == '+' ? PLUS : STAR, x);
    *flags = quantifier == '+' ? STARTS_REPEAT | HAS_WIDTH : STARTS_REPEAT;
    return;
  }
  unsigned char* run = re_emit_node(state, STAR);
  re_emit_node(state, NOT_IN_SET);
  for (int i = 0; i < state->but_count; ++i) {
    re_emit_byte(state, state->but_members[i]);
  }
  re_emit_byte(state, '\0');
  re_link_tail(state, x, run);
  if (quantifier == '+') {
    *flags = STARTS_REPEAT | HAS_WIDTH;
  } else {
    *flags = STARTS_REPEAT;
    build_optional(state, x);
  }
}

unsigned char* re_parse_piece(re_compile_state* state, int* flags, int* error) {
  const bool at_start = state->piece_at_start;
  int atom_flags = 0;
  const char* piece_start = state->cursor;
  const int32_t atom_part = is_recording(state) ? state->tree->count : -1;
  unsigned char* x = parse_recorded_atom(state, &atom_flags, error);
  if (x == nullptr) {
    return nullptr;
  }
  const char quantifier = *state->cursor;
  if (!is_quantifier(quantifier)) {
    *flags = atom_flags;
    return x;
  }
  if (quantifier != '?' && (atom_flags & HAS_WIDTH) == 0) {
    return fail(state, "*+ operand could be empty", RE_EQUANT, error);
  }
  const bool simple = (atom_flags & SIMPLE) != 0;
  state->moved_parts_from = atom_part;
  if (quantifier != '?' && (atom_flags & CHARACTER_BUT) != 0 && !state->has_word_end) {
    build_character_run(state, x, quantifier, at_start, flags);
  } else if (quantifier == '*') {
    *flags = STARTS_REPEAT;
    if (simple) {
      re_insert_node(state, STAR, x);
    } else {
      build_general_star(state, x);
    }
  } else if (quantifier == '+') {
    *flags = STARTS_REPEAT | HAS_WIDTH;
    if (simple) {
      re_insert_node(state, PLUS, x);
    } else {
      build_general_plus(state, x);
    }
  } else {
    *flags = 0;
    build_optional(state, x);
  }
  state->moved_parts_from = -1;
  ++state->cursor;
  record_repeat(state, atom_part, piece_start, quantifier, x);
  if (is_quantifier(*state->cursor)) {
    return fail(state, "nested *?+", RE_EQUANT, error);
  }
  return x;
}

unsigned char* re_parse_branch(re_compile_state* state, int* flags, int* error) {
  *flags = 0;
  const bool at_top = state->branch_at_top;
  const int32_t parent = state->part_current;
  const int32_t part = open_part(state, RE_PART_BRANCH, state->cursor, 0);
  unsigned char* branch = re_emit_node(state, ALT);
  unsigned char* previous = nullptr;
  for (char c = *state->cursor; c != '\0' && c != '|' && c != ')'; c = *state->cursor) {
    int piece_flags = 0;
    state->piece_at_start = at_top && previous == nullptr;
    unsigned char* piece = re_parse_piece(state, &piece_flags, error);
    if (piece == nullptr) {
      return nullptr;
    }
    *flags |= piece_flags & HAS_WIDTH;
    if (previous == nullptr) {
      *flags |= piece_flags & STARTS_REPEAT;
    } else {
      re_link_tail(state, previous, piece);
    }
    previous = piece;
  }
  if (previous == nullptr) {
    re_emit_node(state, EMPTY);
  }
  close_part(state, part, parent);
  return branch;
}

void merge_branch_flags(int* flags, int branch_flags) {
  if ((branch_flags & HAS_WIDTH) == 0) {
    *flags &= ~HAS_WIDTH;
  }
  *flags |= branch_flags & STARTS_REPEAT;
}

unsigned char* re_parse_expr(re_compile_state* state, bool paren, int* flags, int* error) {
  *flags = HAS_WIDTH;
  int n = 0;
  unsigned char* result = nullptr;
  if (paren) {
    // Group numbers are one signed operand byte. Refusing group 128 here also
    // bounds this parser's recursion on deeply nested parentheses.
    if (state->group_next > RE_MAX_GROUP) {
      return fail_at(state, state->cursor - 1, "Too many ()", RE_ETOOBIG, error);
    }
    n = state->group_next++;
    result = emit_group_node(state, GROUP_OPEN_1 - 1, GROUP_OPEN, n);
  }
  const int32_t parent = state->part_current;
  const int32_t part = open_part(state, RE_PART_ALTERNATION, state->cursor, 0);
  int branch_flags = 0;
  state->branch_at_top = !paren;
  unsigned char* branch = re_parse_branch(state, &branch_flags, error);
  if (branch == nullptr) {
    return nullptr;
  }
  if (paren) {
    re_link_tail(state, result, branch);
  } else {
    result = branch;
  }
  merge_branch_flags(flags, branch_flags);
  while (*state->cursor == '|') {
    ++state->cursor;
    state->branch_at_top = !paren;
    branch = re_parse_branch(state, &branch_flags, error);
    if (branch == nullptr) {
      return nullptr;
    }
    re_link_tail(state, result, branch);
    merge_branch_flags(flags, branch_flags);
  }
  close_part(state, part, parent);
  unsigned char* closing =
      paren ? emit_group_node(state, GROUP_CLOSE_1 - 1, GROUP_CLOSE, n) : re_emit_node(state, END);
  re_link_tail(state, result, closing);
  for (unsigned char* node = result; node != nullptr; node = re_next_node(node)) {
    re_link_operand_tail(state, node, closing);
  }
  if (paren) {
    if (*state->cursor != ')') {
      return fail(state, "unterminated ()", RE_EPAREN, error);
    }
    ++state->cursor;
  } else if (*state->cursor == ')') {
    return fail(state, "unmatched ()", RE_EPAREN, error);
  } else if (*state->cursor != '\0') {
    return fail(state, "internal error: junk on end", RE_EINTERNAL, error);
  }
  return result;
}

// One pass over the whole expression: the magic byte, then the top level.
bool run_pass(re_compile_state* state, const char* expr, int* flags, int* error) {
  state->cursor = expr;
  state->group_next = 1;
  re_emit_byte(state, RE_MAGIC);
  return re_parse_expr(state, false, flags, error) != nullptr;
}

int literal_length(const unsigned char* node) {
  return static_cast<int>(std::strlen(reinterpret_cast<const char*>(re_operand(node))));
}

// The must-text of a case-insensitive program: the longest run along the
// top level of nodes that each match fixed bytes up to case, a LITERAL or a
// letter pair, begun at a pair (a folded must-text) or a LITERAL alone; on a
// tie the later. Whether the expression begins with a repetition does not
// matter here: a letter pair gives no first character either.
void derive_folded_must_text(re_program* prog, const unsigned char* first) {
  const unsigned char* best = nullptr;
  int best_length = 0;
  const unsigned char* run = nullptr;  // the current run's first pair
  int run_length = 0;
  for (const unsigned char* node = first; node != nullptr && re_opcode_of(node) != END;
       node = re_next_node(node)) {
    const bool pair = re_is_letter_pair(node);
    const bool literal = re_opcode_of(node) == LITERAL;
    if (literal && literal_length(node) >= best_length) {
      best = node;
      best_length = literal_length(node);
    }
    if (pair && run == nullptr) {
      run = node;
      run_length = 0;
    }
    if (run != nullptr && (pair || literal)) {
      run_length += pair ? 1 : literal_length(node);
      if (run_length >= best_length) {
        best = run;
        best_length = run_length;
      }
    } else {
      run = nullptr;
    }
  }
  if (best != nullptr) {
    prog->must_text = reinterpret_cast<const char*>(re_operand(best));
    prog->must_len = best_length;
  }
}

void derive_hints(re_program* prog, int top_flags, unsigned options) {
  prog->first_char = 0;
  prog->anchored = 0;
  prog->must_text = nullptr;
  prog->must_len = 0;
  const unsigned char* top = prog->code + 1;
  if (re_opcode_of(re_next_node(top)) != END) {
    return;  // several top-level branches: no hint holds for all of them
  }
  const unsigned char* first = re_operand(top);
  if (re_opcode_of(first) == LITERAL) {
    prog->first_char = static_cast<char>(*re_operand(first));
  } else if (re_opcode_of(first) == LINE_START) {
    prog->anchored = 1;
  }
  if ((options & RE_OPT_ICASE) != 0) {
    derive_folded_must_text(prog, first);
    return;
  }
  if ((top_flags & STARTS_REPEAT) == 0) {
    return;
  }
  const unsigned char* longest = nullptr;
  int longest_length = 0;
  for (const unsigned char* node = first; node != nullptr && re_opcode_of(node) != END;
       node = re_next_node(node)) {
    if (re_opcode_of(node) == LITERAL && literal_length(node) >= longest_length) {
      longest = node;
      longest_length = literal_length(node);
    }
  }
  if (longest != nullptr) {
    prog->must_text = reinterpret_cast<const char*>(re_operand(longest));
    prog->must_len = longest_length;
  }
}

// Fills detail, when there is one, with where and why the compile stopped.
int report(re_compile_detail* detail, int code, const char* expr, const char* at,
           const char* text) {
  if (detail != nullptr) {
    detail->offset = at != nullptr && expr != nullptr ? static_cast<int32_t>(at - expr) : -1;
    detail->detail = text;
  }
  return code;
}

// The first byte of expr that begins no valid UTF-8 sequence, or null.
const char* invalid_utf8_at(const char* expr) {
  const auto* p = reinterpret_cast<const unsigned char*>(expr);
  uint32_t c = 0;
  while (*p != '\0') {
    const int length = utf8_decode(p, &c);
    if (length == 0) {
      return reinterpret_cast<const char*>(p);
    }
    p += length;
  }
  return nullptr;
}

// Scratch for the classes of a UTF-8 expression, owned by one compile.
struct re_class_scratch {
  re_code_point_set* set = nullptr;
  ~re_class_scratch() { re_mem_free(set); }
};

int compile(re_program** out, const char* expr, unsigned options, re_compile_detail* detail,
            re_parse_tree* tree) {
  if (tree != nullptr) {
    tree->count = 0;
  }
  if (out == nullptr) {
    re_diagnose("Invalid out regexp pointer");
    return report(detail, RE_EINVAL, expr, nullptr, "Invalid out regexp pointer");
  }
  if (expr == nullptr) {
    re_diagnose("Invalid expression");
    return report(detail, RE_EINVAL, expr, nullptr, "Invalid expression");
  }
  if ((options & ~known_options) != 0) {
    re_diagnose("unknown option");
    return report(detail, RE_EINVAL, expr, nullptr, "unknown option");
  }
  re_class_scratch scratch;
  if ((options & RE_OPT_UTF8) != 0) {
    if (const char* invalid = invalid_utf8_at(expr)) {
      re_diagnose("invalid UTF-8 sequence");
      return report(detail, RE_EINVAL, expr, invalid, "invalid UTF-8 sequence");
    }
    scratch.set = static_cast<re_code_point_set*>(re_mem_alloc(sizeof(re_code_point_set)));
    if (scratch.set == nullptr) {
      re_diagnose("out of space");
      return report(detail, RE_ENOMEM, expr, nullptr, "out of space");
    }
  }
  re_compile_state state{};
  state.options = options;
  state.classes = scratch.set;
  state.has_word_end = std::strstr(expr, "\\>") != nullptr;
  state.placeholder[0] = EMPTY;
  state.emit_at = state.placeholder;
  int flags = 0;
  int error = RE_OK;
  if (!run_pass(&state, expr, &flags, &error)) {
    return report(detail, error, expr, state.failed_at, state.failure_text);
  }
  if (state.code_size > RE_MAX_CODE) {
    re_diagnose("regexp too big");
    return report(detail, RE_ETOOBIG, expr, nullptr, "regexp too big");
  }
  auto* prog = static_cast<re_program*>(
      re_mem_alloc(re_program_header_size + static_cast<std::size_t>(state.code_size)));
  if (prog == nullptr) {
    re_diagnose("out of space");
    return report(detail, RE_ENOMEM, expr, nullptr, "out of space");
  }
  state.emit_at = prog->code;
  state.tree = tree;
  state.expr = expr;
  state.code_base = prog->code;
  state.part_current = -1;
  state.moved_parts_from = -1;
  if (!run_pass(&state, expr, &flags, &error)) {
    if (tree != nullptr) {
      tree->count = 0;
    }
    re_mem_free(prog);
    return report(detail, error, expr, state.failed_at, state.failure_text);
  }
  derive_hints(prog, flags, options);
  prog->group_count = state.group_next;
  *out = prog;
  return report(detail, RE_OK, expr, nullptr, nullptr);
}

}  // namespace

int re_compile(re_program** out, const char* expr) {
  return compile(out, expr, 0, nullptr, nullptr);
}

int re_compile_detailed(re_program** out, const char* expr, re_compile_detail* detail) {
  return compile(out, expr, 0, detail, nullptr);
}

int re_compile_with(re_program** out, const char* expr, unsigned options,
                    re_compile_detail* detail) {
  return compile(out, expr, options, detail, nullptr);
}

int re_compile_parsed(re_program** out, const char* expr, unsigned options,
                      re_compile_detail* detail, re_parse_tree* tree) {
  if (tree != nullptr) {
    tree->count = 0;
  }
  if (tree != nullptr && (tree->capacity < 0 || (tree->capacity > 0 && tree->parts == nullptr))) {
    re_diagnose("bad parse tree buffer");
    return report(detail, RE_EINVAL, expr, nullptr, "bad parse tree buffer");
  }
  return compile(out, expr, options, detail, tree);
}
