// The interpreter: one attempt of a program at one position. It takes the
// first way through the program (alternatives in order, repetitions longest
// first) and keeps every choice still open on the backtracking stack, so the
// machine stack it uses is small and fixed whatever the text and expression.
// Group positions are recorded from the stack once the program succeeds, the
// latest pass of a loop first, into spans still unset: the latest pass wins.
#include <cstring>

#include "engine/code_points.h"
#include "engine/match_state.h"

namespace {

// ---- frames -----------------------------------------------------------------
// Low two bits: the kind. ALT: head node, the alternative being tried (15
// bits each), then its position (32). GROUP: number (8), open or close (1),
// position (32). REPEAT, top word: node (15), memo row (7), lookahead + 1
// (9), the position of the length being tried (31); the word below it: the
// run's start and its count (32 each).

constexpr uint32_t kNodeMask = 0x7FFF;
constexpr uint32_t kNoRow = 0x7F;
static_assert(RE_MEMO_ROWS < kNoRow, "a row index fits in its seven bits");
static_assert(RE_MAX_CODE <= kNodeMask, "a node offset fits in its fifteen bits");

re_frame_kind kind_of(re_frame_word word) { return static_cast<re_frame_kind>(word & 3); }

re_frame_word alt_frame(uint32_t head, uint32_t way, uint32_t position) {
  return FRAME_ALT | re_frame_word{head} << 2 | re_frame_word{way} << 17 |
         re_frame_word{position} << 32;
}
uint32_t alt_head(re_frame_word w) { return static_cast<uint32_t>(w >> 2) & kNodeMask; }
uint32_t alt_way(re_frame_word w) { return static_cast<uint32_t>(w >> 17) & kNodeMask; }
uint32_t frame_position(re_frame_word w) { return static_cast<uint32_t>(w >> 32); }

re_frame_word group_frame(int number, bool open, uint32_t position) {
  return FRAME_GROUP | re_frame_word{static_cast<uint8_t>(number)} << 2 |
         re_frame_word{open ? 1u : 0u} << 10 | re_frame_word{position} << 32;
}
int group_of(re_frame_word w) { return static_cast<signed char>(static_cast<uint8_t>(w >> 2)); }
bool group_opens(re_frame_word w) { return ((w >> 10) & 1) != 0; }

re_frame_word repeat_frame(uint32_t node, uint32_t row, int lookahead, uint32_t at) {
  return FRAME_REPEAT | re_frame_word{node} << 2 | re_frame_word{row} << 17 |
         re_frame_word{static_cast<uint32_t>(lookahead + 1)} << 24 | re_frame_word{at} << 33;
}
uint32_t repeat_node(re_frame_word w) { return static_cast<uint32_t>(w >> 2) & kNodeMask; }
uint32_t repeat_row(re_frame_word w) { return static_cast<uint32_t>(w >> 17) & 0x7F; }
int repeat_lookahead(re_frame_word w) { return static_cast<int>((w >> 24) & 0x1FF) - 1; }
uint32_t repeat_at(re_frame_word w) { return static_cast<uint32_t>(w >> 33); }
re_frame_word with_repeat_at(re_frame_word w, uint32_t at) {
  return (w & ((re_frame_word{1} << 33) - 1)) | re_frame_word{at} << 33;
}
re_frame_word run_word(uint32_t start, uint32_t count) {
  return re_frame_word{start} | re_frame_word{count} << 32;
}

// Positions in frames are at most 31 bits, as the spans' offsets are; a text
// longer than that cannot be searched (only regexec can be handed one).
bool position_fits(const re_match_state* state, const unsigned char* p) {
  return fits_offset(state->text_start, p);
}

// A node as a frame holds it; false for one outside what a frame can hold,
// which only a damaged program has.
bool node_fits(const re_match_state* state, const unsigned char* node, uint32_t* offset) {
  const std::ptrdiff_t at = node - state->prog->code;
  if (at < 0 || at > static_cast<std::ptrdiff_t>(kNodeMask)) {
    return false;
  }
  *offset = static_cast<uint32_t>(at);
  return true;
}

template <bool kStats>
bool push_frame(re_match_state* state, re_frame_word word) {
  re_backtrack_stack* stack = &state->stack;
  if (stack->top == stack->limit && !stack_grow(stack)) {
    return false;
  }
  *stack->top++ = word;
  if constexpr (kStats) {
    if (++state->frames > state->stats->deepest_backtrack) {
      state->stats->deepest_backtrack = state->frames;
    }
  }
  return true;
}

template <bool kStats>
bool push_repeat_frame(re_match_state* state, re_frame_word run, re_frame_word word) {
  re_backtrack_stack* stack = &state->stack;
  if (stack->limit - stack->top < 2 && !stack_grow(stack)) {
    return false;
  }
  stack->top[0] = run;
  stack->top[1] = word;
  stack->top += 2;
  if constexpr (kStats) {
    if (++state->frames > state->stats->deepest_backtrack) {
      state->stats->deepest_backtrack = state->frames;
    }
  }
  return true;
}

template <bool kStats>
void drop_frame(re_match_state* state, int words) {
  state->stack.top -= words;
  if constexpr (kStats) {
    --state->frames;
  }
}

// ---- steps and failures ------------------------------------------------------------

// Every way entered (an alternative, a length of a repeat, the rest of the
// program past a group node) is a step; enough of them earn the memo.
void count_step(re_match_state* state) {
  if (++state->steps >= state->memo_check_at) {
    consider_memo(state);
  }
}

// A statistics search keeps the furthest place where the text was rejected
// after the attempt had matched at least one character there.
void note_failure(re_match_state* state, const unsigned char* node, const unsigned char* at) {
  if (at <= state->attempt_at || !position_fits(state, at)) {
    return;
  }
  const int32_t offset = offset_of(state, at);
  if (offset >= state->stats->furthest_offset) {
    state->stats->furthest_offset = offset;
    state->stats->furthest_node = static_cast<int32_t>(node - state->prog->code);
  }
}

// ---- single nodes ----------------------------------------------------------------

std::ptrdiff_t run_of(const unsigned char* p, const re_byte_set& accepted) {
  const unsigned char* q = p;
  while (set_has(accepted, *q)) {
    ++q;
  }
  return q - p;
}

// Group nodes that the lookahead may look through.
constexpr int RE_LOOKAHEAD_GROUPS = 8;

// The literal that must stand after a repetition for its continuation to
// have a chance, or null. Group nodes between them only record on success,
// so a length after which the literal cannot begin fails through them too.
// The plain algorithm looks only at the node right after the repetition.
const unsigned char* lookahead_literal(const re_match_state* state, const unsigned char* next) {
  for (int groups = 0; next != nullptr; ++groups) {
    const int opcode = re_opcode_of(next);
    if (opcode == LITERAL) {
      return next;
    }
    if (!state->start_plan || groups == RE_LOOKAHEAD_GROUPS ||
        !(is_group_open(opcode) || is_group_close(opcode))) {
      return nullptr;
    }
    next = re_next_node(next);
  }
  return nullptr;
}

// An alternative that begins with a literal whose first character is not the
// one at p fails on its first node: passing it over answers the same.
template <bool kStats>
bool fails_at_once(re_match_state* state, const unsigned char* first, const unsigned char* p) {
  if (!state->start_plan || re_opcode_of(first) != LITERAL || *re_operand(first) == *p) {
    return false;
  }
  if constexpr (kStats) {
    note_failure(state, first, p);
  }
  return true;
}

// The first ALT from alt on whose alternative is worth entering at p.
template <bool kStats>
const unsigned char* open_way(re_match_state* state, const unsigned char* alt,
                              const unsigned char* p) {
  for (; alt != nullptr && re_opcode_of(alt) == ALT; alt = re_next_node(alt)) {
    if (!fails_at_once<kStats>(state, re_operand(alt), p)) {
      return alt;
    }
  }
  return nullptr;
}

bool known_to_fail(re_match_state* state, const unsigned char* node, const unsigned char* at) {
  const re_memo_row* row = memo_row(state, node);
  return row != nullptr && row_failed(row, offset_of(state, at));
}

void remember_failure(re_match_state* state, const unsigned char* node, int32_t at) {
  re_memo_row* row = memo_row(state, node);
  if (row != nullptr) {
    row_mark_failed(row, at);
  }
}

// Whether the repeat's operand accepts the lookahead's character. When it
// does not, the character cannot stand inside the run, so only the whole run
// leaves it next: every shorter length fails at the literal. The lookahead is
// a literal's first byte, never the NUL.
bool run_may_hold(re_match_state* state, const unsigned char* repeat, int lookahead) {
  return lookahead < 0 ||
         node_accepts(&state->sets, re_operand(repeat), static_cast<unsigned char>(lookahead));
}

// The longest length from k down to minimum worth trying after a run of
// count that starts at from: the lookahead's literal can begin after it, and
// the memo does not know its continuation to fail. -1 when none is left.
// run_holds: the lookahead's character may stand inside the run (always
// taken for a statistics search, which notes each length's failure).
template <bool kStats>
int next_length(re_match_state* state, re_memo_row* row, int32_t from, int k, int minimum,
                int lookahead, const unsigned char* after, int count, bool run_holds) {
  if (!kStats && !run_holds && count > minimum) {
    minimum = count;
  }
  for (; k >= minimum; --k) {
    const int32_t at = from + k;
    if (row != nullptr && at >= row->fail_from && at <= row->fail_to) {
      k = row->fail_from - from;  // the loop steps below the interval
      continue;
    }
    const unsigned char* p = state->text_start + at;
    if (lookahead >= 0 && *p != lookahead) {
      if constexpr (kStats) {
        note_failure(state, lookahead_literal(state, after), p);
      }
      continue;
    }
    if (row != nullptr && row_failed(row, at)) {
      continue;
    }
    return k;
  }
  return -1;
}

// On success: every group frame, newest first, fills its field if still unset.
void record_groups(re_match_state* state) {
  re_backtrack_stack* stack = &state->stack;
  const re_stack_block* block = stack->block;
  const re_frame_word* top = stack->top;
  for (;;) {
    for (const re_frame_word* w = top; w > block->words;) {
      const re_frame_word word = *--w;
      if (kind_of(word) == FRAME_REPEAT) {
        --w;
        continue;
      }
      if (kind_of(word) != FRAME_GROUP) {
        continue;
      }
      const int n = group_of(word);
      if (n > 0 && n < state->nspans) {
        int32_t& field = group_opens(word) ? state->spans[n].start : state->spans[n].end;
        if (field == -1) {
          field = static_cast<int32_t>(frame_position(word));
        }
      }
    }
    block = block->older;
    if (block == nullptr) {
      return;
    }
    top = block->words + block->used;
  }
}

// ---- the attempt ------------------------------------------------------------------

// ---- the trace -------------------------------------------------------------------

// A traced search records each step as it is taken, as matched; the outcome
// of a node that rejects the text is known only once the search has looked
// for a choice to resume, so that step's event is set afterwards.
void record_step(re_match_state* state, const unsigned char* node, const unsigned char* input) {
  re_trace* trace = state->trace;
  if (trace->recorded < trace->capacity) {
    trace->steps[trace->recorded++] = re_trace_step{static_cast<int32_t>(node - state->prog->code),
                                                    offset_of(state, input), RE_STEP_MATCHED};
  }
  ++trace->total;
}

// Sets the event of the step taken last, when it was recorded.
void set_last_event(re_match_state* state, int32_t event) {
  re_trace* trace = state->trace;
  if (trace->total > 0 && trace->total == trace->recorded) {
    trace->steps[trace->recorded - 1].event = event;
  }
}

// Runs the program from its first node at state->input. 1: it matched and
// state->input is the match's end; 0: no way matched; RE_ENOMEM: the stack
// could not grow; RE_EINTERNAL: a damaged node met before any choice, repeat
// or group node (past one it is a failed way, as any other). kTrace (only
// with kStats) records every step into state->trace.
template <bool kStats, bool kTrace>
int run_program(re_match_state* state) {
  static_assert(kStats || !kTrace, "a trace counts what the statistics count");
  re_backtrack_stack* const stack = &state->stack;
  const unsigned char* const code = state->prog->code;
  const unsigned char* const text = state->text_start;
  const unsigned char* node = kStats ? code + 1 : state->first_node;
  const unsigned char* input = state->input;
  // Whether the attempt has passed a choice, a repeat or a group node: damage
  // met after one is a failed way, as if each such node had called the rest
  // of the program and taken its failure.
  bool entered = false;

  for (;;) {
    // Forward: run nodes until one rejects the text, or END.
    for (;;) {
      if (node == nullptr) {
        re_diagnose("corrupted pointers");
        goto damaged;
      }
      if constexpr (kStats) {
        ++state->stats->steps;
      }
      if constexpr (kTrace) {
        record_step(state, node, input);
      }
      const unsigned char* next = re_next_node(node);
      const int opcode = re_opcode_of(node);
      const unsigned char c = *input;
      switch (opcode) {
        case END:
          if constexpr (kTrace) {
            set_last_event(state, RE_STEP_ENDED);
          }
          state->input = input;
          if (state->spans != nullptr && state->nspans > 1) {
            record_groups(state);
          }
          return 1;
        case LINE_START:
          if (input != text) {
            goto rejected;
          }
          break;
        case LINE_END:
          if (c != '\0') {
            goto rejected;
          }
          break;
        case MLINE_START:
          if (input != text && input[-1] != '\n') {
            goto rejected;
          }
          break;
        case MLINE_END:
          if (c != '\0' && c != '\n') {
            goto rejected;
          }
          break;
        case ANY:
          if (c == '\0') {
            goto rejected;
          }
          ++input;
          break;
        case STRAY_BYTE:
          if (!utf8_stray_at(text, input)) {
            goto rejected;
          }
          ++input;
          break;
        case ANY_CHAR_BUT: {
          if (c == '\0' || set_has(set_table(&state->sets, re_operand(node)), c)) {
            goto rejected;
          }
          uint32_t code_point = 0;
          const int length = utf8_decode(input, &code_point);
          if (length == 0 && !utf8_stray_at(text, input)) {
            goto rejected;  // inside a character
          }
          input += length > 0 ? length : 1;
          break;
        }
        case IN_SET:
          if (!set_has(set_table(&state->sets, re_operand(node)), c)) {
            goto rejected;
          }
          ++input;
          break;
        case NOT_IN_SET:
          if (c == '\0' || set_has(set_table(&state->sets, re_operand(node)), c)) {
            goto rejected;
          }
          ++input;
          break;
        case CLASS:
          if (!set_has(class_table(*re_operand(node)), c)) {
            goto rejected;
          }
          ++input;
          break;
        case WORD_START:
          if (!re_is_word(c) || (input != text && re_is_word(input[-1]))) {
            goto rejected;
          }
          break;
        case WORD_END:
          if (re_is_word(c)) {
            goto rejected;
          }
          break;
        case LOOP_BACK:
        case EMPTY:
          break;
        case LITERAL: {
          const unsigned char* operand = re_operand(node);
          if (c != operand[0]) {
            goto rejected;
          }
          const unsigned char* p = input + 1;
          for (++operand; *operand != '\0' && *p == *operand; ++operand) {
            ++p;
          }
          if (*operand != '\0') {
            if constexpr (kStats) {
              note_failure(state, node, p);
            }
            goto failed;
          }
          input = p;
          break;
        }
        case ALT: {
          if (next == nullptr || re_opcode_of(next) != ALT) {
            next = re_operand(node);  // a single alternative leaves no choice
            break;
          }
          entered = true;
          if (state->memo != nullptr && known_to_fail(state, node, input)) {
            goto failed;
          }
          const unsigned char* way = open_way<kStats>(state, node, input);
          if (way == nullptr) {
            if (state->memo != nullptr) {
              remember_failure(state, node, offset_of(state, input));
            }
            goto failed;
          }
          uint32_t head = 0;
          uint32_t way_at = 0;
          if (!node_fits(state, node, &head) || !node_fits(state, way, &way_at)) {
            re_diagnose("corrupted pointers");
            goto damaged;
          }
          if (!position_fits(state, input)) {
            goto too_long;
          }
          if (!push_frame<kStats>(state, alt_frame(head, way_at, offset_of(state, input)))) {
            return RE_ENOMEM;
          }
          count_step(state);
          next = re_operand(way);
          break;
        }
        case STAR:
        case PLUS: {
          entered = true;
          const int minimum = opcode == PLUS ? 1 : 0;
          if (!kStats && next != nullptr && re_opcode_of(next) == END) {
            // Nothing after the run can fail: the longest length matches,
            // and no shorter one is ever tried, so no frame is kept.
            state->input = input;
            const int count = regrepeat(state, re_operand(node));
            if (count < 0) {
              goto too_long;
            }
            if (count < minimum) {
              goto rejected;
            }
            input += count;
            break;
          }
          const unsigned char* literal = lookahead_literal(state, next);
          const int lookahead = literal != nullptr ? *re_operand(literal) : -1;
          if (!position_fits(state, input)) {
            goto too_long;
          }
          const int32_t from = offset_of(state, input);
          re_memo_row* row = state->memo != nullptr ? memo_row(state, node) : nullptr;
          state->input = input;
          const int count = row != nullptr ? counted_run(state, row, re_operand(node), from)
                                           : regrepeat(state, re_operand(node));
          if (count < 0) {
            goto too_long;
          }
          const int k = next_length<kStats>(state, row, from, count, minimum, lookahead, next,
                                            count, kStats || run_may_hold(state, node, lookahead));
          if (k < 0) {
            if (row != nullptr && count >= minimum) {
              widen_failed_interval(row, from + minimum, from + count);
            }
            goto failed;
          }
          uint32_t at = 0;
          if (!node_fits(state, node, &at)) {
            re_diagnose("corrupted pointers");
            goto damaged;
          }
          if (!position_fits(state, input + count)) {
            goto too_long;
          }
          const uint32_t row_index =
              row != nullptr ? static_cast<uint32_t>(row - state->memo->rows) : kNoRow;
          const re_frame_word word =
              repeat_frame(at, row_index, lookahead, static_cast<uint32_t>(from + k));
          if (!push_repeat_frame<kStats>(
                  state, run_word(static_cast<uint32_t>(from), static_cast<uint32_t>(count)),
                  word)) {
            return RE_ENOMEM;
          }
          count_step(state);
          input = text + from + k;
          break;
        }
        default: {
          if (!is_group_open(opcode) && !is_group_close(opcode)) {
            re_diagnose("regexp corruption");
            goto damaged;
          }
          if (!position_fits(state, input)) {
            goto too_long;
          }
          const int n = opcode == GROUP_OPEN || opcode == GROUP_CLOSE
                            ? static_cast<signed char>(*re_operand(node))
                        : is_group_open(opcode) ? opcode - (GROUP_OPEN_1 - 1)
                                                : opcode - (GROUP_CLOSE_1 - 1);
          entered = true;
          // A group whose span the caller does not take leaves nothing to record.
          if (state->spans != nullptr && n > 0 && n < state->nspans &&
              !push_frame<kStats>(state,
                                  group_frame(n, is_group_open(opcode), offset_of(state, input)))) {
            return RE_ENOMEM;
          }
          count_step(state);
          break;
        }
      }
      node = next;
    }

  rejected:
    if constexpr (kStats) {
      note_failure(state, node, input);
    }
    goto failed;
  damaged:
    if (!entered) {
      return RE_EINTERNAL;
    }
    goto failed;
  too_long:
    re_diagnose("text too long for 32-bit offsets");
    return RE_ETOOLONG;

  failed:
    if constexpr (kTrace) {
      set_last_event(state, RE_STEP_FAILED);
    }
    // Backward: resume the newest choice that has a way left.
    for (;;) {
      if (stack->top == stack->floor && !stack_step_back(stack)) {
        return 0;
      }
      const re_frame_word word = stack->top[-1];
      if (kind_of(word) == FRAME_GROUP) {
        drop_frame<kStats>(state, 1);
        continue;
      }
      if (kind_of(word) == FRAME_ALT) {
        input = text + frame_position(word);
        const unsigned char* way =
            open_way<kStats>(state, re_next_node(code + alt_way(word)), input);
        if (way != nullptr) {
          stack->top[-1] =
              alt_frame(alt_head(word), static_cast<uint32_t>(way - code), frame_position(word));
          count_step(state);
          if constexpr (kTrace) {
            set_last_event(state, RE_STEP_BACKTRACKED);
          }
          node = re_operand(way);
          break;
        }
        drop_frame<kStats>(state, 1);
        if (state->memo != nullptr) {
          remember_failure(state, code + alt_head(word),
                           static_cast<int32_t>(frame_position(word)));
        }
        continue;
      }
      // A repeat: its continuation failed at the length it tried.
      const re_frame_word run = stack->top[-2];
      const unsigned char* repeat = code + repeat_node(word);
      const auto from = static_cast<int32_t>(static_cast<uint32_t>(run));
      const auto count = static_cast<int32_t>(run >> 32);
      const auto at = static_cast<int32_t>(repeat_at(word));
      const int minimum = re_opcode_of(repeat) == PLUS ? 1 : 0;
      re_memo_row* row =
          repeat_row(word) == kNoRow ? nullptr : &state->memo->rows[repeat_row(word)];
      if (row != nullptr) {
        row_mark_failed(row, at);
      }
      const unsigned char* after = re_next_node(repeat);
      const int lookahead = repeat_lookahead(word);
      const int k = next_length<kStats>(state, row, from, at - from - 1, minimum, lookahead, after,
                                        count, kStats || run_may_hold(state, repeat, lookahead));
      if (k >= 0) {
        stack->top[-1] = with_repeat_at(word, static_cast<uint32_t>(from + k));
        count_step(state);
        if constexpr (kTrace) {
          set_last_event(state, RE_STEP_BACKTRACKED);
        }
        input = text + from + k;
        node = after;
        break;
      }
      drop_frame<kStats>(state, 2);
      if (row != nullptr && count >= minimum) {
        widen_failed_interval(row, from + minimum, from + count);
      }
    }
  }
}

template <bool kStats, bool kTrace>
int try_at(re_match_state* state, const unsigned char* position) {
  state->input = position;
  state->attempt_at = position;
  stack_reset(&state->stack);
  if constexpr (kStats) {
    state->frames = 0;
    ++state->stats->attempts;
  }
  unset_spans(state);
  const int result = run_program<kStats, kTrace>(state);
  if (result <= 0) {
    return result;
  }
  if (!position_fits(state, state->input)) {
    re_diagnose("text too long for 32-bit offsets");
    return RE_ETOOLONG;  // the match ends past what a span can hold
  }
  if (state->spans != nullptr && state->nspans >= 1) {
    const int32_t offset = offset_of(state, position);
    state->spans[0].start = offset;
    state->spans[0].end = offset + static_cast<int32_t>(state->input - position);
  }
  return 1;
}

}  // namespace

namespace {

std::ptrdiff_t run_length(re_match_state* state, const unsigned char* node) {
  const unsigned char* p = state->input;
  const unsigned char* operand = re_operand(node);
  switch (re_opcode_of(node)) {
    case ANY:
      return static_cast<std::ptrdiff_t>(std::strlen(reinterpret_cast<const char*>(p)));
    case IN_SET:
      return run_of(p, set_table(&state->sets, operand));
    case NOT_IN_SET: {
      const re_byte_set& members = set_table(&state->sets, operand);
      const unsigned char* q = p;
      while (*q != '\0' && !set_has(members, *q)) {
        ++q;
      }
      return q - p;
    }
    case LITERAL: {
      const unsigned char c = operand[0];
      while (*p == c && c != '\0') {
        ++p;
      }
      return p - state->input;
    }
    case CLASS:
      return run_of(p, class_table(operand[0]));
    default:
      re_diagnose("internal error: bad call of regrepeat");
      return 0;
  }
}

}  // namespace

int regrepeat(re_match_state* state, const unsigned char* node) {
  const std::ptrdiff_t run = run_length(state, node);
  if (!position_fits(state, state->input + run)) {
    re_diagnose("text too long for 32-bit offsets");
    return -1;
  }
  return static_cast<int>(run);
}

const unsigned char* first_node(const re_program* prog) {
  // A few levels at most: the compiler opens with one; a damaged program
  // may chain more, and the attempt walks the rest as it would.
  constexpr int kLevels = 4;
  const unsigned char* node = prog->code + 1;
  for (int i = 0; i < kLevels && re_opcode_of(node) == ALT; ++i) {
    const unsigned char* next = re_next_node(node);
    if (next != nullptr && re_opcode_of(next) == ALT) {
      break;
    }
    node = re_operand(node);
  }
  return node;
}

// A search without statistics runs its one instantiation; the traced one is
// chosen only among the statistics searches.
template <bool kStats>
int re_try_at(re_match_state* state, const unsigned char* position) {
  if constexpr (kStats) {
    return state->trace != nullptr ? try_at<true, true>(state, position)
                                   : try_at<true, false>(state, position);
  } else {
    return try_at<false, false>(state, position);
  }
}
template int re_try_at<false>(re_match_state*, const unsigned char*);
template int re_try_at<true>(re_match_state*, const unsigned char*);
