// The pattern matcher's entry points. regexec, re_search and re_find report
// the leftmost match, taking the first way through the program (alternatives
// in order, repetitions greedy), with the span of the whole match and of every
// group. Here they check their arguments, rule a text out by its must-text and
// hand the search to the matcher's strategy (strategy.h); re_search prepares a
// matcher on the machine stack for its one call. The interpreter, the start
// planning, the byte sets, the failure memo and the backtracking stack each
// have a file of their own.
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

}  // namespace

void start_search(re_match_state* state, const re_matcher& m, const char* text, int32_t length,
                  int nspans, re_span* spans, re_search_stats* stats) {
  const re_match_options& options = m.options;
  state->prog = m.prog;
  state->text_start = reinterpret_cast<const unsigned char*>(text);
  state->input = state->text_start;
  state->length = length;
  state->spans = spans;
  state->nspans = nspans;
  state->spans_unset = false;
  state->start_plan = options.start_plan;
  state->first_node = m.first_node;
  state->memo_allowed = options.memo;
  state->memo_at_once = options.memo_at_once;
  state->steps = 0;
  state->memo_check_at = memo_first_check(options);
  state->memo = nullptr;
  state->stats = stats;
  state->must_at = nullptr;
  state->attempt_at = state->input;
  state->frames = 0;
  state->sets.used = 0;
  state->sets.next = 0;
  stack_init(&state->stack, options.stack_max_bytes);
}

void finish_search(re_match_state* state) {
  release_memo(state);
  stack_release(&state->stack);
}

namespace {

// What every search checks before its strategy runs: true to go on, with
// *must_at where the must-text stands; false with the result in *result.
bool check_text(const re_program* prog, const char* text, int32_t length, int32_t offset,
                re_search_stats* stats, const char** must_at, int* result) {
  if (!offset_within(text, length, offset)) {
    re_diagnose("offset outside the text");
    *result = RE_EINVAL;
    return false;
  }
  *must_at = nullptr;
  if (prog->must_text != nullptr) {
    *must_at =
        find_literal(text + offset, prog->must_text, static_cast<std::size_t>(prog->must_len));
    if (*must_at == nullptr) {
      if (stats != nullptr) {
        stats->why = RE_WHY_MUST_TEXT;
      }
      *result = 0;
      return false;
    }
  }
  return true;
}

// A statistics search: the interpreter's scans with their statistics plan,
// whatever the strategy, from the offset itself.
int search_with_stats(const re_matcher& m, const char* text, int32_t length, int32_t offset,
                      int nspans, re_span* spans, re_search_stats* stats, const char* must_at) {
  const re_program* prog = m.prog;
  re_match_state state;
  start_search(&state, m, text, length, nspans, spans, stats);
  state.must_at = must_at;
  state.input = state.text_start + offset;
  int result = 0;
  if (prog->anchored) {
    result = offset == 0 ? re_try_at<true>(&state, state.input) : 0;
  } else if (prog->first_char != '\0') {
    result = scan_first_char<true>(&state, nullptr, 0);
  } else {
    result = scan_general<true>(&state, m.stats);
  }
  stats->memo_used = state.memo != nullptr ? 1 : 0;
  stats->memo_bytes = memo_bytes(&state);
  if (result == 0) {
    explain_no_match(stats);
  } else {
    stats->furthest_offset = -1;
    stats->furthest_node = -1;
  }
  finish_search(&state);
  return result;
}

int run_matcher(const re_matcher& m, re_scratch* scratch, const char* text, int32_t length,
                int32_t offset, int nspans, re_span* spans, re_search_stats* stats,
                const char* must_at) {
  if (stats != nullptr) {
    return search_with_stats(m, text, length, offset, nspans, spans, stats, must_at);
  }
  if (m.prog->anchored && offset != 0) {
    return 0;  // no match starts past the text's start, and no attempt leaves the spans
  }
  re_scratch own{};
  re_find_call call{&m, scratch != nullptr ? scratch : &own, text, length, offset, nspans, spans,
                    must_at};
  const int result = m.strategy->find(call);
  if (scratch == nullptr) {
    scratch_clear(&own);
  }
  return result;
}

}  // namespace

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
  return run_matcher(m, scratch, text, length, offset, nspans, spans, stats, must_at);
}

int re_search_with(const re_program* prog, const char* text, int32_t length, int32_t offset,
                   int nspans, re_span* spans, re_search_stats* stats,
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
  re_matcher m;
  const int prepared = matcher_init(&m, prog, options, nullptr, true, stats != nullptr);
  if (prepared != RE_OK) {
    return prepared;
  }
  result = run_matcher(m, nullptr, text, length, offset, nspans, spans, stats, must_at);
  matcher_finish(&m);
  return result;
}

// The options of every public search.
constexpr re_match_options kDefaultOptions{};

int re_search(const re_program* prog, const char* text, int32_t length, int32_t offset, int nspans,
              re_span* spans, re_search_stats* stats) {
  return re_search_with(prog, text, length, offset, nspans, spans, stats, kDefaultOptions);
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
