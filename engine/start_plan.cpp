// Choosing start positions: what a search plans from the program before its
// first attempt (possible first bytes, a leading repeat, a choice of literals)
// and the two scans that hand the interpreter only the candidates worth an
// attempt, from the search's offset on.
#include <cstring>

#include "engine/start_plan.h"

// Where vector_code.h allows SSE2, first-byte sets of a few ranges are
// searched sixteen bytes at a time, in aligned blocks; elsewhere a byte at a
// time.
#include "engine/vector_code.h"
#ifdef RE_VECTOR_SSE2
#define RE_BLOCK_SCAN 1
#endif
#ifdef RE_BLOCK_SCAN
#include <emmintrin.h>
#endif

namespace {

// Nodes that the first-byte walk may visit before it gives up and lets every
// position be a candidate.
constexpr int RE_FIRST_WALK_NODES = 256;

// Above this many possible first bytes, searching for them costs more than an
// attempt at every position.
constexpr int RE_FIRST_SET_WORTH = 200;

// The prefix filter's sets are joined over at most this many alternatives:
// past them, the walk costs more per search than the sets save.
constexpr int RE_PREFIX_WAYS_MAX = 16;

// Codes that end a search; any other failed attempt is dropped.
bool is_abort(int result) { return result == RE_ENOMEM || result == RE_ETOOLONG; }

// The only alternative of the top-level ALT, or null when there are several
// or the first node is no ALT.
const unsigned char* only_branch(const re_program* prog) {
  const unsigned char* first = prog->code + 1;
  if (re_opcode_of(first) != ALT) {
    return nullptr;
  }
  const unsigned char* next = re_next_node(first);
  return next != nullptr && re_opcode_of(next) != ALT ? re_operand(first) : nullptr;
}

// Adds to set every byte with which a way from node can consume its first
// character. False when a way could succeed without consuming one, or the walk
// meets a node it cannot vouch for (damage, too many nodes): then any position
// may start a match, or end the search with a code, and each must be tried.
// Ways that hold only at position 0 or only at the terminating NUL add
// nothing, since the scan always tries both of those positions.
bool add_first_bytes(const unsigned char* node, re_byte_set* set, int* budget, bool* anchor,
                     re_set_cache* cache) {
  for (;;) {
    if (node == nullptr || --*budget < 0) {
      return false;
    }
    const int opcode = re_opcode_of(node);
    const unsigned char* next = re_next_node(node);
    switch (opcode) {
      case END:
        return false;
      case LINE_START:
      case LINE_END:
        *anchor = true;
        return true;
      case ANY:
      case IN_SET:
      case NOT_IN_SET:
      case LITERAL:
      case CLASS:
      case ANY_CHAR_BUT:
        add_accepted(cache, set, node);
        return true;
      case STRAY_BYTE:  // a byte from 0x80 on, whatever stands around it
        for (int b = 0x80; b <= 0xFF; ++b) {
          set_add(set, static_cast<unsigned char>(b));
        }
        return true;
      case EMPTY:
      case LOOP_BACK:
      case WORD_START:
      case WORD_END:
      case MLINE_START:  // a line's ends: zero-width, so the way's first byte comes after
      case MLINE_END:
        node = next;
        break;
      case ALT:
        if (next == nullptr || re_opcode_of(next) != ALT) {
          node = re_operand(node);
          break;
        }
        for (const unsigned char* alt = node; alt != nullptr && re_opcode_of(alt) == ALT;
             alt = re_next_node(alt)) {
          if (!add_first_bytes(re_operand(alt), set, budget, anchor, cache)) {
            return false;
          }
        }
        return true;
      case STAR:
      case PLUS:
        add_accepted(cache, set, re_operand(node));  // nothing when it cannot be counted
        if (opcode == PLUS) {
          return true;
        }
        node = next;
        break;
      default:
        if (!is_group_open(opcode) && !is_group_close(opcode)) {
          return false;
        }
        node = next;
        break;
    }
  }
}


// The first node from node on that may consume a character: a single
// alternative's ALT leads into it, and group nodes and EMPTY consume nothing
// (group nodes record only on success). Null at a choice of several ways,
// which ends a walk of the steps every attempt takes.
const unsigned char* first_consuming(const unsigned char* node) {
  while (node != nullptr) {
    const int opcode = re_opcode_of(node);
    const unsigned char* next = re_next_node(node);
    if (opcode == ALT) {
      if (next != nullptr && re_opcode_of(next) == ALT) {
        return nullptr;
      }
      node = re_operand(node);
    } else if (is_group_open(opcode) || is_group_close(opcode) || opcode == EMPTY) {
      node = next;
    } else {
      return node;
    }
  }
  return nullptr;
}

// The bytes that a way from node needs at a candidate's first positions:
// the single-character nodes it begins with, a literal's characters, and
// the operand of a PLUS that follows them (its first count); group nodes
// between them consume nothing and record only on success. An attempt where
// one of those bytes is missing fails at that node. Returns how many
// positions sets[] describes; a choice of several ways ends the walk.
int way_prefix(const unsigned char* node, re_byte_set* sets, re_set_cache* cache) {
  int count = 0;
  for (node = first_consuming(node); node != nullptr && count < RE_PREFIX_SETS;
       node = first_consuming(node)) {
    const int opcode = re_opcode_of(node);
    const unsigned char* next = re_next_node(node);
    if (opcode == LITERAL) {
      const unsigned char* c = re_operand(node);
      for (; *c != '\0' && count < RE_PREFIX_SETS; ++c) {
        sets[count] = re_byte_set{};
        set_add(&sets[count++], *c);
      }
      if (*c != '\0') {
        break;
      }
      node = next;
      continue;
    }
    const bool plus = opcode == PLUS && is_single_character(re_operand(node));
    if ((!plus && !is_single_character(node)) || (plus && count == 0)) {
      break;  // (a leading PLUS alone would say no more than the first bytes)
    }
    sets[count] = re_byte_set{};
    add_accepted(cache, &sets[count++], plus ? re_operand(node) : node);
    if (plus) {
      break;
    }
    node = next;
  }
  return count;
}

// The same for the whole program: its only way, or each alternative of its
// top-level choice, the sets joined and as long as the shortest.
void plan_prefix_sets(const re_program* prog, re_start_plan* plan, re_set_cache* cache) {
  const unsigned char* first = prog->code + 1;
  const unsigned char* next = re_opcode_of(first) == ALT ? re_next_node(first) : nullptr;
  int count = 0;
  if (next == nullptr || re_opcode_of(next) != ALT) {
    count = way_prefix(first, plan->prefix.sets, cache);
  } else {
    count = RE_PREFIX_SETS;
    for (int i = 0; i < RE_PREFIX_SETS; ++i) {
      plan->prefix.sets[i] = re_byte_set{};
    }
    int ways = 0;
    for (const unsigned char* alt = first; alt != nullptr && re_opcode_of(alt) == ALT && count >= 2;
         alt = re_next_node(alt)) {
      if (++ways > RE_PREFIX_WAYS_MAX) {
        count = 0;
        break;
      }
      re_byte_set sets[RE_PREFIX_SETS];
      const int n = way_prefix(re_operand(alt), sets, cache);
      count = n < count ? n : count;
      for (int i = 0; i < count; ++i) {
        for (int w = 0; w < 4; ++w) {
          plan->prefix.sets[i].bits[w] |= sets[i].bits[w];
        }
      }
    }
  }
  // One set says no more than the possible first bytes already do.
  plan->prefix.count = count >= 2 ? count : 0;
  prefix_lists(&plan->prefix);
}

// A program whose top-level ALT has several alternatives, each beginning with
// a literal: an attempt where none of them stands fails at them, each in its
// own descent, whatever follows.
void plan_literal_choices(const re_program* prog, re_start_plan* plan) {
  const unsigned char* first = prog->code + 1;
  const unsigned char* next = re_next_node(first);
  if (re_opcode_of(first) != ALT || next == nullptr || re_opcode_of(next) != ALT) {
    return;
  }
  int count = 0;
  for (const unsigned char* alt = first; alt != nullptr && re_opcode_of(alt) == ALT;
       alt = re_next_node(alt)) {
    const unsigned char* operand = re_operand(alt);
    if (count == RE_LITERAL_CHOICES_MAX || re_opcode_of(operand) != LITERAL) {
      return;
    }
    plan->literals[count++] = reinterpret_cast<const char*>(re_operand(operand));
  }
  plan->literal_count = count;
}

bool literal_choice_at(const re_start_plan& plan, const unsigned char* p) {
  for (int i = 0; i < plan.literal_count; ++i) {
    if (literal_stands_at(plan.literals[i], p)) {
      return true;
    }
  }
  return false;
}

// The literal that a repeat's continuation begins with, through group nodes
// (which record only on success), or null.
const unsigned char* literal_after(const unsigned char* next) {
  for (int groups = 0; next != nullptr && groups < RE_CHECK_STEPS; ++groups) {
    const int opcode = re_opcode_of(next);
    if (opcode == LITERAL) {
      return next;
    }
    if (!is_group_open(opcode) && !is_group_close(opcode)) {
      return nullptr;
    }
    next = re_next_node(next);
  }
  return nullptr;
}

// The check's steps, from a way's first node: single-character nodes
// and literals are one step per byte; a STAR or PLUS of a single character
// is a run, and the walk goes on past it only where the run's length is
// forced: END follows, or a literal whose first character the run cannot
// hold (any shorter run would leave one of its bytes where the literal must
// begin). Group nodes consume nothing and record only on success. Every
// step is one the attempt makes before any choice, so a candidate that fails
// one is a candidate whose attempt fails.
int way_steps(const unsigned char* node, re_check_step* steps, re_set_cache* cache) {
  int n = 0;
  for (node = first_consuming(node); node != nullptr && n < RE_CHECK_STEPS;
       node = first_consuming(node)) {
    const int opcode = re_opcode_of(node);
    const unsigned char* next = re_next_node(node);
    if (opcode == LITERAL) {
      const unsigned char* c = re_operand(node);
      for (; *c != '\0' && n < RE_CHECK_STEPS; ++c) {
        steps[n] = re_check_step{false, 1, re_byte_set{}};
        set_add(&steps[n++].accepts, *c);
      }
      node = *c == '\0' ? next : nullptr;
      continue;
    }
    if (is_single_character(node)) {
      steps[n] = re_check_step{false, 1, re_byte_set{}};
      add_accepted(cache, &steps[n++].accepts, node);
      node = next;
      continue;
    }
    if ((opcode != STAR && opcode != PLUS) || !is_single_character(re_operand(node))) {
      break;
    }
    re_check_step& step = steps[n++];
    step = re_check_step{true, opcode == PLUS ? 1 : 0, re_byte_set{}};
    add_accepted(cache, &step.accepts, re_operand(node));
    const unsigned char* literal = literal_after(next);
    const bool forced = (next != nullptr && re_opcode_of(next) == END) ||
                        (literal != nullptr && !set_has(step.accepts, *re_operand(literal)));
    node = forced ? next : nullptr;
  }
  return n;
}

// The check for the whole program: its only way (three steps or more: fewer
// say no more than the prefix sets), or each way of its top-level choice
// (two or more each).
void plan_check_steps(const re_program* prog, re_start_plan* plan, re_set_cache* cache) {
  const unsigned char* first = prog->code + 1;
  const unsigned char* next = re_opcode_of(first) == ALT ? re_next_node(first) : nullptr;
  plan->way_count = 0;
  if (next == nullptr || re_opcode_of(next) != ALT) {
    const int n = way_steps(first, plan->steps[0], cache);
    plan->step_count[0] = n;
    plan->way_count = n >= 3 ? 1 : 0;
    return;
  }
  int ways = 0;
  for (const unsigned char* alt = first; alt != nullptr && re_opcode_of(alt) == ALT;
       alt = re_next_node(alt)) {
    if (++ways > RE_CHECK_WAYS) {
      return;  // counted first: planning more ways than are checked is wasted
    }
  }
  ways = 0;
  for (const unsigned char* alt = first; alt != nullptr && re_opcode_of(alt) == ALT;
       alt = re_next_node(alt)) {
    const int n = way_steps(re_operand(alt), plan->steps[ways], cache);
    if (n < 2) {
      return;
    }
    plan->step_count[ways++] = n;
  }
  plan->way_count = ways;
}

// The check of one way: no step's set holds NUL, so no byte past the text's
// end is read.
bool way_holds(const re_check_step* steps, int count, const unsigned char* p) {
  for (int i = 0; i < count; ++i) {
    const re_check_step& step = steps[i];
    if (!step.run) {
      if (!set_has(step.accepts, *p)) {
        return false;
      }
      ++p;
      continue;
    }
    const unsigned char* q = p;
    while (set_has(step.accepts, *q)) {
      ++q;
    }
    if (q - p < step.minimum) {
      return false;
    }
    p = q;
  }
  return true;
}

bool steps_hold(const re_start_plan& plan, const unsigned char* p) {
  for (int w = 0; w < plan.way_count; ++w) {
    if (way_holds(plan.steps[w], plan.step_count[w], p)) {
      return true;
    }
  }
  return false;
}

// Whether an attempt at p can do more than fail at the literals or the
// single-character nodes it begins with (the plan has one or the other).
// Inline: the scans ask at every candidate.
inline bool worth_attempt(const re_start_plan& plan, const unsigned char* p) {
  if (plan.literal_count != 0) {
    return literal_choice_at(plan, p);
  }
  if (plan.way_count != 0) {
    return steps_hold(plan, p);
  }
  return plan.prefix.count == 0 || prefix_holds(plan.prefix, p);
}

int lowest_bit(uint64_t word) {
#if defined(__GNUC__)
  return __builtin_ctzll(word);
#else
  int bit = 0;
  for (; (word & 1) == 0; word >>= 1) {
    ++bit;
  }
  return bit;
#endif
}

// The set's members in order, a 64-bit word at a time: calls visit(c) for each.
template <typename Visit>
void for_each_member(const re_byte_set& set, Visit visit) {
  for (int w = 0; w < 4; ++w) {
    for (uint64_t word = set.bits[w]; word != 0; word &= word - 1) {
      visit(w * 64 + lowest_bit(word));
    }
  }
}

// Runs per search, so it works a word or a member at a time, never a byte
// value at a time.
void plan_first_bytes(const re_program* prog, re_start_plan* plan, re_set_cache* cache) {
  re_byte_set set{};
  int budget = RE_FIRST_WALK_NODES;
  bool anchor = false;
  if (!add_first_bytes(prog->code + 1, &set, &budget, &anchor, cache)) {
    return;
  }
  int count = 0;
  int previous = -2;
  for_each_member(set, [&](int c) {
    if (count < RE_FIRST_LIST_MAX) {
      plan->first_list[count] = static_cast<char>(c);
    }
    ++count;
    if (c != previous + 1) {
      if (plan->range_count < RE_FIRST_RANGES_MAX) {
        plan->range_low[plan->range_count] = static_cast<unsigned char>(c);
      }
      ++plan->range_count;
    }
    if (plan->range_count <= RE_FIRST_RANGES_MAX) {
      plan->range_high[plan->range_count - 1] = static_cast<unsigned char>(c);
    }
    previous = c;
  });
  if (count > RE_FIRST_SET_WORTH) {
    return;
  }
  set_add(&set, '\0');
  plan->use_first = true;
  plan->first_vouched = !anchor;
  plan->first = set;
  plan->first_count = count;
  plan->first_list[count <= RE_FIRST_LIST_MAX ? count : 0] = '\0';
}

}  // namespace

re_leading_literal leading_literal(const re_program* prog) {
  const unsigned char* branch = only_branch(prog);
  if (branch == nullptr || re_opcode_of(branch) != LITERAL) {
    return {nullptr, false};
  }
  const unsigned char* next = re_next_node(branch);
  return {reinterpret_cast<const char*>(re_operand(branch)),
          next != nullptr && re_opcode_of(next) == END};
}

const char* anchored_literal(const re_program* prog) { return anchored_lead(prog).text; }

re_leading_literal anchored_lead(const re_program* prog) {
  const unsigned char* branch = only_branch(prog);
  if (branch == nullptr || re_opcode_of(branch) != LINE_START) {
    return {nullptr, false};
  }
  const unsigned char* next = re_next_node(branch);
  if (next == nullptr || re_opcode_of(next) != LITERAL) {
    return {nullptr, false};
  }
  const unsigned char* after = re_next_node(next);
  return {reinterpret_cast<const char*>(re_operand(next)),
          after != nullptr && re_opcode_of(after) == END};
}

namespace {

// A program whose only branch begins with a countable STAR or PLUS: when its
// attempt at p fails, so do the attempts inside the run it counted at p, since
// their continuations start at positions that the attempt at p already tried.
const unsigned char* leading_repeat(const re_program* prog) {
  const unsigned char* branch = only_branch(prog);
  if (branch == nullptr) {
    return nullptr;
  }
  const int opcode = re_opcode_of(branch);
  const bool countable = (opcode == STAR || opcode == PLUS) &&
                         is_single_character(re_operand(branch)) && re_next_node(branch) != nullptr;
  return countable ? branch : nullptr;
}

}  // namespace

void plan_general_scan(const re_program* prog, bool start_plan, bool stats, re_set_cache* cache,
                       re_start_plan* out) {
  re_start_plan& plan = *out;  // filled in place: it is large
  re_set_cache& sets = *cache;
  plan.use_first = false;
  plan.first_vouched = false;
  plan.first_count = 0;
  plan.range_count = 0;
  plan.first_list[0] = '\0';
  plan.lead = nullptr;
  plan.lead_literal = nullptr;
  plan.lead_literal_length = 0;
  plan.lead_alone = false;
  plan.literal_count = 0;
  plan.prefix.count = 0;
  plan.way_count = 0;
  plan.prefix.listed = false;
  if (start_plan) {
    if (!stats) {
      plan_literal_choices(prog, &plan);
    }
    plan.lead = leading_repeat(prog);
    // The literals themselves reject better; a leading repeat is skipped
    // over by the scan, and its run is no fixed prefix.
    if (!stats && plan.literal_count == 0 && plan.lead == nullptr) {
      plan_prefix_sets(prog, &plan, &sets);
      plan_check_steps(prog, &plan, &sets);
    }
  }
  if (plan.lead != nullptr) {
    const unsigned char* next = re_next_node(plan.lead);
    plan.lead_alone = !stats && re_opcode_of(next) == END;
    if (prog->must_text != nullptr && re_opcode_of(next) == LITERAL &&
        reinterpret_cast<const char*>(re_operand(next)) == prog->must_text) {
      plan.lead_literal = prog->must_text;
      plan.lead_literal_length = static_cast<std::size_t>(prog->must_len);
      plan.lead_accepts = re_byte_set{};
      add_accepted(&sets, &plan.lead_accepts, re_operand(plan.lead));
      plan.lead_minimum = re_opcode_of(plan.lead) == PLUS ? 1 : 0;
    }
  }
  if (start_plan && plan.lead_literal == nullptr) {
    plan_first_bytes(prog, &plan, &sets);
  }
}

namespace {

#ifdef RE_BLOCK_SCAN
// A bit per byte of the block that lies in one of the ranges or is NUL.
unsigned block_hits(const re_start_plan& plan, __m128i block) {
  __m128i hits = _mm_cmpeq_epi8(block, _mm_setzero_si128());
  for (int i = 0; i < plan.range_count; ++i) {
    const __m128i above = _mm_sub_epi8(block, _mm_set1_epi8(static_cast<char>(plan.range_low[i])));
    const __m128i width = _mm_set1_epi8(static_cast<char>(plan.range_high[i] - plan.range_low[i]));
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(_mm_min_epu8(above, width), above));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

const unsigned char* next_in_ranges(const re_start_plan& plan, const unsigned char* p) {
  const auto misalign = static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & 15);
  const auto* block = reinterpret_cast<const __m128i*>(p - misalign);
  unsigned hits = block_hits(plan, _mm_load_si128(block)) & (0xFFFFu << misalign);
  while (hits == 0) {
    ++block;
    hits = block_hits(plan, _mm_load_si128(block));
  }
  return reinterpret_cast<const unsigned char*>(block) + __builtin_ctz(hits);
}
#endif

// The first position from p on whose byte may start a match, or the
// terminating NUL.
const unsigned char* next_candidate(const re_start_plan& plan, const unsigned char* p) {
  if (plan.first_count <= RE_FIRST_LIST_MAX) {
    return p + std::strcspn(reinterpret_cast<const char*>(p), plan.first_list);
  }
#ifdef RE_BLOCK_SCAN
  if (plan.range_count <= RE_FIRST_RANGES_MAX) {
    return next_in_ranges(plan, p);
  }
#endif
  while (!set_has(plan.first, p[0])) {
    if (set_has(plan.first, p[1])) {
      return p + 1;
    }
    if (set_has(plan.first, p[2])) {
      return p + 2;
    }
    if (set_has(plan.first, p[3])) {
      return p + 3;
    }
    p += 4;
  }
  return p;
}

// The next position from `from` that holds `wanted`; null when there is none.
const unsigned char* next_first_char(const char* from, char wanted) {
  return reinterpret_cast<const unsigned char*>(std::strchr(from, wanted));
}

}  // namespace

// The first position, then only the positions that hold first_char; when the
// only branch begins with a longer literal (and no statistics are kept), only
// those where all of it stands. A damaged attempt is dropped here, but an
// aborted search is not.
const char* first_char_prefix(const re_program* prog) {
  const unsigned char* branch = only_branch(prog);
  if (branch == nullptr || re_opcode_of(branch) != LITERAL) {
    return nullptr;
  }
  const char* literal = reinterpret_cast<const char*>(re_operand(branch));
  return literal[0] == prog->first_char && literal[1] != '\0' ? literal : nullptr;
}

template <bool kStats>
int scan_first_char(re_match_state* state, const char* prefix, std::size_t prefix_length) {
  const char wanted = state->prog->first_char;
  const unsigned char* p = state->input;
  for (;;) {
    if (!fits_offset(state->text_start, p)) {
      return RE_ETOOLONG;
    }
    const int result = re_try_at<kStats>(state, p);
    if (result > 0 || is_abort(result)) {
      return result;
    }
    if (*p == '\0') {
      return 0;
    }
    const char* from = reinterpret_cast<const char*>(p + 1);
    p = prefix != nullptr
            ? reinterpret_cast<const unsigned char*>(
                  find_literal_within(from, known_end(state), prefix, prefix_length))
            : next_first_char(from, wanted);
    if (p == nullptr) {
      return 0;
    }
  }
}

namespace {

// When the lead's continuation is the must-text, a match at p has that text
// right after the lead's run from p. So from the next place q where the text
// stands (at least the lead's minimum past s), the only start worth trying is
// where the run that ends at q begins: an attempt before it finds no such
// text inside its run, and fails at the literal; one after it is tried later.
// Null when the text stands nowhere further: every attempt left would fail.
const unsigned char* next_before_literal(const re_start_plan& plan, const unsigned char* s,
                                         const char* must_at, const char* end) {
  for (;;) {
    if (*s == '\0') {
      return s;
    }
    const char* from = reinterpret_cast<const char*>(s + plan.lead_minimum);
    const char* found = must_at != nullptr && must_at >= from
                            ? must_at
                            : find_literal_within(from, end, plan.lead_literal,
                                                  plan.lead_literal_length);
    if (found == nullptr) {
      return nullptr;
    }
    const auto* q = reinterpret_cast<const unsigned char*>(found);
    const unsigned char* start = q;
    while (start > s && set_has(plan.lead_accepts, start[-1])) {
      --start;
    }
    if (start <= q - plan.lead_minimum) {
      return start;
    }
    s = q;  // the run cannot reach q: no start before q uses it
  }
}

}  // namespace

// Every position from the first up to and including the terminating NUL that
// may start a match; any code ends it. The first position and the NUL's are
// always tried.
namespace {

int repeat_match(re_match_state* state, const unsigned char* p, int run) {
  unset_spans(state);
  if (state->spans != nullptr && state->nspans >= 1) {
    state->spans[0].start = offset_of(state, p);
    state->spans[0].end = state->spans[0].start + run;
  }
  return 1;
}

}  // namespace

template <bool kStats>
int scan_general(re_match_state* state, const re_start_plan& plan) {
  const unsigned char* first = state->input;
  // When the first bytes vouch for every way, the first position is a
  // candidate like any other; a search that then attempts nowhere leaves the
  // spans unset, as an attempt there would have.
  const bool vouched = plan.first_vouched && !kStats;
  for (const unsigned char* p = first;;) {
    if (!fits_offset(state->text_start, p)) {
      return RE_ETOOLONG;
    }
    const bool attempt = p != first ? worth_attempt(plan, p)
                         : vouched  ? set_has(plan.first, *p) && worth_attempt(plan, p)
                                    : true;
    if (attempt && plan.lead_alone) {
      // As an attempt would: the longest run, if long enough, is the match.
      state->input = p;
      const int run = regrepeat(state, re_operand(plan.lead));
      if (run < 0) {
        return RE_ETOOLONG;
      }
      if (run >= (re_opcode_of(plan.lead) == PLUS ? 1 : 0)) {
        return repeat_match(state, p, run);
      }
    } else if (attempt) {
      const int result = re_try_at<kStats>(state, p);
      if (result != 0) {
        return result;
      }
    }
    if (*p == '\0') {
      unset_spans(state);
      return 0;
    }
    int skip = 1;
    if (plan.lead != nullptr) {
      state->input = p;
      const int run = regrepeat(state, re_operand(plan.lead));
      if (run < 0) {
        return RE_ETOOLONG;
      }
      skip = run > 1 ? run : 1;
    }
    p += skip;
    if (plan.lead_literal != nullptr) {
      p = next_before_literal(plan, p, state->must_at, known_end(state));
      if (p == nullptr) {
        unset_spans(state);
        return 0;
      }
    } else if (plan.use_first) {
      p = prefix_scan_in_blocks(plan.prefix) ? next_prefix_match(plan.prefix, p)
                                             : next_candidate(plan, p);
    }
  }
}

template int scan_first_char<false>(re_match_state*, const char*, std::size_t);
template int scan_first_char<true>(re_match_state*, const char*, std::size_t);
template int scan_general<false>(re_match_state*, const re_start_plan&);
template int scan_general<true>(re_match_state*, const re_start_plan&);
