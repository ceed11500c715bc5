// The pattern matcher's entry points. regexec, re_search and re_find report
// the leftmost match, taking the first way through the program (alternatives
// in order, repetitions greedy), with the span of the whole match and of every
// group. Here they check their arguments and rule a text out by its
// must-text; then re_find hands the search to its matcher's strategy
// (strategy.h), while re_search plans the same scans for its one call, so
// that a single search costs no more than it did before matchers existed. The
// interpreter, the start planning, the byte sets, the failure memo and the
// backtracking stack each have a file of their own.
#include <cstring>

#include "engine/strategy.h"

namespace {

void clear_stats(re_search_stats* stats) {
  *stats = re_search_stats{};
  stats->furthest_offset = -1;
  stats->furthest_node = -1;
}

// Why a search that found nothing found nothing, once it has run.
void explain_no_match(re_search_stats* stats) {
  stats->why = stats->furthest_offset >= 0 ? RE_WHY_FURTHEST : RE_WHY_NO_START;
  if (stats->why == RE_WHY_NO_START) {
    stats->furthest_node = -1;
  }
}

// Whether offset lies within the text: 0..length, measuring no further than
// offset when the length is not given.
bool offset_within(const char* text, int32_t length, int32_t offset) {
  if (offset < 0 || length < -1) {
    return false;
  }
  if (length >= 0) {
    return offset <= length && text[length] == '\0';
  }
  return offset == 0 || std::memchr(text, '\0', static_cast<std::size_t>(offset)) == nullptr;
}

// What every search checks before it runs: true to go on, with *must_at
// where the must-text stands; false with the result in *result.
bool check_text(const re_program* prog, const char* text, int32_t length, int32_t offset,
                re_search_stats* stats, const char** must_at, int* result) {
  if (!offset_within(text, length, offset)) {
    re_diagnose("offset outside the text");
    *result = RE_EINVAL;
    return false;
  }
  *must_at = nullptr;
  if (prog->must_text != nullptr) {
    *must_at = find_must_text(prog, text + offset, length >= 0 ? text + length : nullptr);
    if (*must_at == nullptr) {
      if (stats != nullptr) {
        stats->why = RE_WHY_MUST_TEXT;
      }
      *result = 0;
      return false;
    }
    // Every match holds the must-text, so none ends before its first place.
    if (!fits_offset(reinterpret_cast<const unsigned char*>(text),
                     reinterpret_cast<const unsigned char*>(*must_at))) {
      re_diagnose("text too long for 32-bit offsets");
      *result = RE_ETOOLONG;
      return false;
    }
  }
  return true;
}

void start_state(re_match_state* state, const re_program* prog, const unsigned char* first,
                 const re_match_options& options, const char* text, int32_t length, int nspans,
                 re_span* spans, re_search_stats* stats) {
  state->prog = prog;
  state->text_start = reinterpret_cast<const unsigned char*>(text);
  state->input = state->text_start;
  state->length = length;
  state->spans = spans;
  state->nspans = nspans;
  state->spans_unset = false;
  state->start_plan = options.start_plan;
  state->first_node = first;
  state->memo_allowed = options.memo;
  state->memo_at_once = options.memo_at_once;
  state->steps = 0;
  state->memo_check_at = memo_first_check(options);
  state->memo = nullptr;
  state->stats = stats;
  state->trace = nullptr;
  state->must_at = nullptr;
  state->attempt_at = state->input;
  state->frames = 0;
  state->sets.used = 0;
  state->sets.next = 0;
  stack_init(&state->stack, options.stack_max_bytes);
}

// The scans from the state's input, chosen by the program's hints: one body
// for plain and statistics searches. prefix is the first-character scan's
// literal, plan the general scan's.
template <bool kStats>
int run_scans(re_match_state* state, int32_t offset, const char* prefix, std::size_t prefix_length,
              const re_start_plan* plan) {
  const re_program* prog = state->prog;
  if (prog->anchored) {
    return offset == 0 ? re_try_at<kStats>(state, state->input) : 0;
  }
  if (prog->first_char != '\0') {
    return scan_first_char<kStats>(state, prefix, prefix_length);
  }
  return scan_general<kStats>(state, *plan);
}

// What a statistics search leaves in the record once its scans have run.
void finish_stats(re_match_state* state, re_search_stats* stats, int result) {
  stats->memo_used = state->memo != nullptr ? 1 : 0;
  stats->memo_bytes = memo_bytes(state);
  if (result == 0) {
    explain_no_match(stats);
  } else {
    stats->furthest_offset = -1;
    stats->furthest_node = -1;
  }
}

// ---- re_search: planned for its one call ---------------------------------------------

// What a folded must-text settles: when the program's only way begins with
// it, the first attempt goes where it stands, and when the way is nothing
// else (and the search saw all of it) that place is the match.
int settle_by_folded_lead(const re_program* prog, const char* text, const char* must_at, int nspans,
                          re_span* spans, int32_t* start) {
  const unsigned char* node = first_node(prog);
  if (reinterpret_cast<const char*>(re_operand(node)) != prog->must_text) {
    return -1;
  }
  *start = static_cast<int32_t>(must_at - text);
  int32_t covered = 0;
  for (; node != nullptr && covered < prog->must_len; node = re_next_node(node)) {
    covered +=
        re_is_letter_pair(node)
            ? 1
            : static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(re_operand(node))));
  }
  const bool whole = node != nullptr && re_opcode_of(node) == END && covered == prog->must_len &&
                     prog->must_len <= RE_FOLDED_MUST_MAX;
  return whole
             ? literal_match(text, must_at, static_cast<std::size_t>(prog->must_len), nspans, spans)
             : -1;
}

// What the program's shape settles before any state is set up: -1 when the
// search must run, else its result. *start is where the first attempt goes:
// when every match begins with the must-text, no match begins before the
// place where the prefilter found it, and none that begins there is missed.
// A program that is one literal matches at that literal's first place. The
// anchored start and literal strategies answer the same way. end is the
// text's end when its length is known, else null.
int settle_by_shape(const re_program* prog, const char* text, const char* end, int32_t offset,
                    const char* must_at, int nspans, re_span* spans, int32_t* start) {
  if (prog->anchored) {
    if (offset != 0) {
      return 0;  // no attempt, as the scan makes none
    }
    const char* literal = anchored_literal(prog);
    if (literal != nullptr) {
      if (!literal_stands_at(literal, reinterpret_cast<const unsigned char*>(text))) {
        return no_match(nspans, spans);
      }
    }
    return -1;
  }
  if (re_must_text_folded(prog)) {
    return settle_by_folded_lead(prog, text, must_at, nspans, spans, start);
  }
  const re_leading_literal lead = leading_literal(prog);
  if (lead.text == nullptr) {
    return -1;
  }
  if (lead.text == prog->must_text) {
    *start = static_cast<int32_t>(must_at - text);
    if (lead.whole) {
      return literal_match(text, must_at, static_cast<std::size_t>(prog->must_len), nspans, spans);
    }
    return -1;
  }
  if (lead.whole) {
    const std::size_t length = std::strlen(lead.text);
    const char* at = find_literal_within(text + offset, end, lead.text, length);
    return at == nullptr ? no_match(nspans, spans) : literal_match(text, at, length, nspans, spans);
  }
  return -1;
}

// The scans of one search, their plan made here. Apart from the checks, so
// that a call they answer sets up no large frame.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int search_once(const re_program* prog, const char* text, int32_t length, int32_t offset,
                int nspans, re_span* spans, re_search_stats* stats,
                const re_match_options& options, const char* must_at, re_trace* trace) {
  int32_t start = offset;
  if (options.start_plan && stats == nullptr) {
    const int settled = settle_by_shape(prog, text, length >= 0 ? text + length : nullptr, offset,
                                        must_at, nspans, spans, &start);
    if (settled >= 0) {
      return settled;
    }
  }
  re_match_state state;
  start_state(&state, prog, first_node(prog), options, text, length, nspans, spans, stats);
  state.trace = stats != nullptr ? trace : nullptr;
  state.must_at = must_at;
  state.input = state.text_start + start;
  re_start_plan plan;
  const bool general = !prog->anchored && prog->first_char == '\0';
  if (general) {
    plan_general_scan(prog, options.start_plan, stats != nullptr, &state.sets, &plan);
  }
  int result = 0;
  if (stats != nullptr) {
    result = run_scans<true>(&state, start, nullptr, 0, &plan);
    finish_stats(&state, stats, result);
  } else {
    const char* prefix =
        options.start_plan && prog->first_char != '\0' ? first_char_prefix(prog) : nullptr;
    result = run_scans<false>(&state, start, prefix, prefix != nullptr ? std::strlen(prefix) : 0,
                              &plan);
  }
  finish_search(&state);
  return result;
}

// ---- re_find: planned once ----------------------------------------------------------------

// A statistics search on a matcher: the interpreter's scans with their
// statistics plan, whatever the strategy, from the offset itself, so that it
// counts what re_search counts. Apart, so that its state takes no room in a
// plain search's frame.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int find_with_stats(const re_matcher& m, const char* text, int32_t length, int32_t offset,
                    int nspans, re_span* spans, re_search_stats* stats, const char* must_at) {
  re_match_state state;
  start_search(&state, m, text, length, nspans, spans, stats);
  state.must_at = must_at;
  state.input = state.text_start + offset;
  const int result = run_scans<true>(&state, offset, nullptr, 0, &m.stats);
  finish_stats(&state, stats, result);
  finish_search(&state);
  return result;
}

}  // namespace

int no_match(int nspans, re_span* spans) {
  if (spans != nullptr) {
    for (int i = 0; i < nspans; ++i) {
      spans[i].start = -1;
      spans[i].end = -1;
    }
  }
  return 0;
}

int literal_match(const char* text, const char* at, std::size_t literal_length, int nspans,
                  re_span* spans) {
  if (!fits_offset(reinterpret_cast<const unsigned char*>(text),
                   reinterpret_cast<const unsigned char*>(at + literal_length))) {
    re_diagnose("text too long for 32-bit offsets");
    return RE_ETOOLONG;
  }
  no_match(nspans, spans);
  if (spans != nullptr && nspans >= 1) {
    spans[0].start = static_cast<int32_t>(at - text);
    spans[0].end = spans[0].start + static_cast<int32_t>(literal_length);
  }
  return 1;
}

void start_search(re_match_state* state, const re_matcher& m, const char* text, int32_t length,
                  int nspans, re_span* spans, re_search_stats* stats) {
  start_state(state, m.prog, m.first_node, m.options, text, length, nspans, spans, stats);
  // The tables the planning built, so that no search builds them again.
  state->sets.used = m.sets.used;
  std::memcpy(state->sets.slots, m.sets.slots,
              static_cast<std::size_t>(m.sets.used) * sizeof m.sets.slots[0]);
}

void finish_search(re_match_state* state) {
  release_memo(state);
  stack_release(&state->stack);
}

int matcher_search(const re_matcher& m, re_scratch* scratch, const char* text, int32_t length,
                   int32_t offset, int nspans, re_span* spans, re_search_stats* stats) {
  if (stats != nullptr) {
    clear_stats(stats);
  }
  if (text == nullptr) {
    re_diagnose("NULL argument to re_find");
    return RE_EINVAL;
  }
  const char* must_at = nullptr;
  int result = 0;
  if (!check_text(m.prog, text, length, offset, stats, &must_at, &result)) {
    return result;
  }
  if (stats != nullptr) {
    return find_with_stats(m, text, length, offset, nspans, spans, stats, must_at);
  }
  if (m.prog->anchored && offset != 0) {
    return 0;  // no match starts past the text's start, and no attempt leaves the spans
  }
  const re_find_call call{&m, scratch, text, length, offset, nspans, spans, must_at};
  return m.strategy->find(call);
}

int re_search_with(const re_program* prog, const char* text, int32_t length, int32_t offset,
                   int nspans, re_span* spans, re_search_stats* stats,
                   const re_match_options& options) {
  return re_search_traced_with(prog, text, length, offset, nspans, spans, stats, nullptr, options);
}

int re_search_traced_with(const re_program* prog, const char* text, int32_t length, int32_t offset,
                          int nspans, re_span* spans, re_search_stats* stats, re_trace* trace,
                          const re_match_options& options) {
  if (stats != nullptr) {
    clear_stats(stats);
  }
  if (prog == nullptr || text == nullptr) {
    re_diagnose("NULL argument to regexec");
    return RE_EINVAL;
  }
  if (prog->code[0] != RE_MAGIC) {
    re_diagnose("corrupted regexp");
    return RE_EINVAL;
  }
  const char* must_at = nullptr;
  int result = 0;
  if (!check_text(prog, text, length, offset, stats, &must_at, &result)) {
    return result;
  }
  return search_once(prog, text, length, offset, nspans, spans, stats, options, must_at, trace);
}

// The options of every public search.
constexpr re_match_options kDefaultOptions{};

int re_search(const re_program* prog, const char* text, int32_t length, int32_t offset, int nspans,
              re_span* spans, re_search_stats* stats) {
  return re_search_with(prog, text, length, offset, nspans, spans, stats, kDefaultOptions);
}

int re_search_traced(const re_program* prog, const char* text, int32_t length, int32_t offset,
                     int nspans, re_span* spans, re_search_stats* stats, re_trace* trace) {
  if (trace != nullptr) {
    trace->recorded = 0;
    trace->total = 0;
    if (trace->capacity < 0 || (trace->capacity > 0 && trace->steps == nullptr)) {
      re_diagnose("bad trace buffer");
      return RE_EINVAL;
    }
  }
  // The steps are counted in the statistics, which the caller need not keep.
  re_search_stats own{};
  return re_search_traced_with(prog, text, length, offset, nspans, spans,
                               stats != nullptr ? stats : &own, trace, kDefaultOptions);
}

int regexec(const re_program* prog, const char* text, int nspans, re_span* spans) {
  return re_search_with(prog, text, -1, 0, nspans, spans, nullptr, kDefaultOptions);
}

int re_find(const re_matcher* m, re_scratch* scratch, const char* text, int32_t length,
            int32_t offset, int nspans, re_span* spans, re_search_stats* stats) {
  if (m == nullptr) {
    if (stats != nullptr) {
      clear_stats(stats);
    }
    re_diagnose("NULL argument to re_find");
    return RE_EINVAL;
  }
  return matcher_search(*m, scratch, text, length, offset, nspans, spans, stats);
}
