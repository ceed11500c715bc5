// The pattern matcher: regexec runs a compiled program over a NUL-terminated
// text with a recursive backtracking interpreter and reports the leftmost
// match, taking the first way through the program (alternatives in order,
// repetitions greedy), with the span of the whole match and of every group.
#include <cstring>

#include "engine/program.h"

namespace {

// Deepest nesting of re_match_nodes calls that a search may reach. Groups,
// alternations with several ways and every length a STAR or PLUS tries each
// add a level, and a loop over a group adds three or four per pass, so depth
// grows with the text. The bound keeps the deepest search inside the stack
// that every build can count on: the 8 MiB main-thread stack on Linux, and the
// 16 MiB reserve that the Windows executables link with. Measured per level
// (stack pointer at the deepest level, '(ab)*' and '(a|b)*c'): 117 bytes
// optimised on x86-64, 128 in the 32-bit Windows build, 181 unoptimised and
// 416 under AddressSanitizer. Both bounds keep the deepest search near 6 MiB;
// '(ab)*' then matches up to 31,998 characters optimised, 10,665 otherwise.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RE_SANITIZED_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define RE_SANITIZED_BUILD 1
#endif
#if defined(__OPTIMIZE__) && !defined(RE_SANITIZED_BUILD)
constexpr int RE_MAX_DEPTH = 48000;
#else
constexpr int RE_MAX_DEPTH = 16000;
#endif

// The working state of one search, shared by every attempt and level.
struct re_match_state {
  const unsigned char* input;       // the next character to examine
  const unsigned char* text_start;  // offsets count from here
  re_span* spans;                   // the caller's array, or null
  int nspans;                       // its length
  int depth;                        // re_match_nodes calls now nested
};

int re_match_nodes(re_match_state* state, const unsigned char* node);

bool is_group_open(int opcode) {
  return opcode == GROUP_OPEN || (opcode >= GROUP_OPEN_1 && opcode <= GROUP_OPEN_9);
}
bool is_group_close(int opcode) {
  return opcode == GROUP_CLOSE || (opcode >= GROUP_CLOSE_1 && opcode <= GROUP_CLOSE_9);
}

int group_number(const unsigned char* node, int opcode) {
  if (opcode == GROUP_OPEN || opcode == GROUP_CLOSE) {
    return static_cast<signed char>(*re_operand(node));
  }
  return is_group_open(opcode) ? opcode - (GROUP_OPEN_1 - 1) : opcode - (GROUP_CLOSE_1 - 1);
}

// Every recursive call goes through here. Reaching the bound ends the whole
// search with RE_ENOMEM, which no level may take for a failed way.
int descend(re_match_state* state, const unsigned char* node) {
  if (state->depth >= RE_MAX_DEPTH) {
    re_diagnose("recursion too deep");
    return RE_ENOMEM;
  }
  ++state->depth;
  const int result = re_match_nodes(state, node);
  --state->depth;
  return result;
}

// What a level makes of a recursive call's answer: 1 succeeds, RE_ENOMEM
// aborts the search, and anything else (0 or RE_EINTERNAL) is a failed way.
bool is_abort(int result) { return result == RE_ENOMEM; }

bool in_list(const unsigned char* list, unsigned char c) {
  return c != '\0' && std::strchr(reinterpret_cast<const char*>(list), c) != nullptr;
}

// How many characters in a row from input the single-character node accepts;
// never counts the terminating NUL.
int regrepeat(const re_match_state* state, const unsigned char* node) {
  const unsigned char* p = state->input;
  const unsigned char* operand = re_operand(node);
  const char* text = reinterpret_cast<const char*>(p);
  switch (re_opcode_of(node)) {
    case ANY:
      return static_cast<int>(std::strlen(text));
    case IN_SET:
      return static_cast<int>(std::strspn(text, reinterpret_cast<const char*>(operand)));
    case NOT_IN_SET:
      return static_cast<int>(std::strcspn(text, reinterpret_cast<const char*>(operand)));
    case LITERAL: {
      const unsigned char c = operand[0];
      while (*p == c && c != '\0') {
        ++p;
      }
      return static_cast<int>(p - state->input);
    }
    case CLASS: {
      const signed char index = static_cast<signed char>(operand[0]);
      while (re_class_accepts(index, *p)) {
        ++p;
      }
      return static_cast<int>(p - state->input);
    }
    default:
      re_diagnose("internal error: bad call of regrepeat");
      return 0;
  }
}

// STAR and PLUS: count the run once, then try the lengths longest first,
// skipping those after which the following literal cannot begin.
int match_repeat(re_match_state* state, const unsigned char* node, const unsigned char* next) {
  const int minimum = re_opcode_of(node) == PLUS ? 1 : 0;
  const bool has_lookahead = next != nullptr && re_opcode_of(next) == LITERAL;
  const unsigned char lookahead = has_lookahead ? *re_operand(next) : 0;
  const unsigned char* start = state->input;
  for (int k = regrepeat(state, re_operand(node)); k >= minimum; --k) {
    state->input = start + k;
    if (has_lookahead && *state->input != lookahead) {
      continue;
    }
    const int result = descend(state, next);
    if (result > 0 || is_abort(result)) {
      return result;
    }
  }
  return 0;
}

// An ALT followed by further ALTs: try each alternative in order.
int match_alternatives(re_match_state* state, const unsigned char* node) {
  const unsigned char* saved = state->input;
  for (; node != nullptr && re_opcode_of(node) == ALT; node = re_next_node(node)) {
    const int result = descend(state, re_operand(node));
    if (result > 0 || is_abort(result)) {
      return result;
    }
    state->input = saved;
  }
  return 0;
}

// Group nodes record their position on the way back, only if the rest of the
// program succeeded and only into a field still unset: the latest pass wins.
int match_group(re_match_state* state, const unsigned char* node, int opcode,
                const unsigned char* next) {
  const unsigned char* saved = state->input;
  const int result = descend(state, next);
  if (result <= 0) {
    return is_abort(result) ? result : 0;
  }
  const int n = group_number(node, opcode);
  if (state->spans != nullptr && n > 0 && n < state->nspans) {
    const int32_t offset = static_cast<int32_t>(saved - state->text_start);
    int32_t& field = is_group_open(opcode) ? state->spans[n].start : state->spans[n].end;
    if (field == -1) {
      field = offset;
    }
  }
  return 1;
}

bool match_literal(re_match_state* state, const unsigned char* operand) {
  const unsigned char* p = state->input;
  if (*p != operand[0]) {
    return false;
  }
  for (++p, ++operand; *operand != '\0'; ++p, ++operand) {
    if (*p != *operand) {
      return false;
    }
  }
  state->input = p;
  return true;
}

int re_match_nodes(re_match_state* state, const unsigned char* node) {
  for (;;) {
    if (node == nullptr) {
      re_diagnose("corrupted pointers");
      return RE_EINTERNAL;
    }
    const unsigned char* next = re_next_node(node);
    const int opcode = re_opcode_of(node);
    const unsigned char c = *state->input;
    switch (opcode) {
      case END:
        return 1;
      case LINE_START:
        if (state->input != state->text_start) {
          return 0;
        }
        break;
      case LINE_END:
        if (c != '\0') {
          return 0;
        }
        break;
      case ANY:
        if (c == '\0') {
          return 0;
        }
        ++state->input;
        break;
      case IN_SET:
        if (!in_list(re_operand(node), c)) {
          return 0;
        }
        ++state->input;
        break;
      case NOT_IN_SET:
        if (c == '\0' || in_list(re_operand(node), c)) {
          return 0;
        }
        ++state->input;
        break;
      case ALT:
        if (next == nullptr || re_opcode_of(next) != ALT) {
          next = re_operand(node);  // a single alternative needs no recursion
          break;
        }
        return match_alternatives(state, node);
      case LOOP_BACK:
      case EMPTY:
        break;
      case LITERAL:
        if (!match_literal(state, re_operand(node))) {
          return 0;
        }
        break;
      case STAR:
      case PLUS:
        return match_repeat(state, node, next);
      case CLASS:
        if (!re_class_accepts(static_cast<signed char>(*re_operand(node)), c)) {
          return 0;
        }
        ++state->input;
        break;
      case WORD_START:
        if (!re_is_word(c) || (state->input != state->text_start && re_is_word(state->input[-1]))) {
          return 0;
        }
        break;
      case WORD_END:
        if (re_is_word(c)) {
          return 0;
        }
        break;
      default:
        if (is_group_open(opcode) || is_group_close(opcode)) {
          return match_group(state, node, opcode, next);
        }
        re_diagnose("regexp corruption");
        return RE_EINTERNAL;
    }
    node = next;
  }
}

int re_try_at(re_match_state* state, const re_program* prog, const unsigned char* position,
              int32_t offset) {
  state->input = position;
  state->depth = 0;
  if (state->spans != nullptr) {
    for (int i = 0; i < state->nspans; ++i) {
      state->spans[i].start = -1;
      state->spans[i].end = -1;
    }
  }
  const int result = re_match_nodes(state, prog->code + 1);
  if (result <= 0) {
    return result;
  }
  if (state->spans != nullptr && state->nspans >= 1) {
    state->spans[0].start = offset;
    state->spans[0].end = offset + static_cast<int32_t>(state->input - position);
  }
  return 1;
}

int32_t offset_of(const re_match_state* state, const unsigned char* p) {
  return static_cast<int32_t>(p - state->text_start);
}

// Position 0, then only the positions that hold first_char. A damaged
// attempt is dropped here, but an aborted search is not.
int scan_first_char(re_match_state* state, const re_program* prog) {
  const char wanted = prog->first_char;
  const unsigned char* p = state->text_start;
  for (;;) {
    const int result = re_try_at(state, prog, p, offset_of(state, p));
    if (result > 0 || is_abort(result)) {
      return result;
    }
    if (*p == '\0') {
      return 0;
    }
    p = reinterpret_cast<const unsigned char*>(
        std::strchr(reinterpret_cast<const char*>(p + 1), wanted));
    if (p == nullptr) {
      return 0;
    }
  }
}

// Every position up to and including the terminating NUL; any code ends it.
int scan_general(re_match_state* state, const re_program* prog) {
  for (const unsigned char* p = state->text_start;; ++p) {
    const int result = re_try_at(state, prog, p, offset_of(state, p));
    if (result != 0) {
      return result;
    }
    if (*p == '\0') {
      return 0;
    }
  }
}

}  // namespace

int regexec(const re_program* prog, const char* text, int nspans, re_span* spans) {
  if (prog == nullptr || text == nullptr) {
    re_diagnose("NULL argument to regexec");
    return RE_EINVAL;
  }
  if (prog->code[0] != RE_MAGIC) {
    re_diagnose("corrupted regexp");
    return RE_EINVAL;
  }
  if (prog->must_text != nullptr && std::strstr(text, prog->must_text) == nullptr) {
    return 0;
  }
  re_match_state state{};
  state.text_start = reinterpret_cast<const unsigned char*>(text);
  state.spans = spans;
  state.nspans = nspans;
  if (prog->anchored) {
    return re_try_at(&state, prog, state.text_start, 0);
  }
  if (prog->first_char != '\0') {
    return scan_first_char(&state, prog);
  }
  return scan_general(&state, prog);
}
