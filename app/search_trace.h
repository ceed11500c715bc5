// One search recorded step by step, for fennick-cli --trace and the web
// page's debugger: the steps kept (the first RE_TRACE_STEPS_KEPT), how many
// there were, and each step as a line that names its node as --dump does.
#ifndef FENNICK_APP_SEARCH_TRACE_H
#define FENNICK_APP_SEARCH_TRACE_H

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"

struct CSearchTrace {
  int m_result = 0;  // the search's: 1 match, 0 none, negative a code
  std::vector<re_span> m_spans;
  std::vector<re_trace_step> m_steps;  // the first steps, at most the capacity asked for
  int64_t m_total = 0;                 // every step, == m_stats.steps
  re_search_stats m_stats{};
};

// Searches text (its size is its length; it holds no NUL) for the first
// match, from offset 0, keeping at most capacity steps.
CSearchTrace TraceSearch(const re_program& program, const std::string& text,
                         int64_t capacity = RE_TRACE_STEPS_KEPT);

// "matched", "failed", "backtracked" or "ended"; "?" for any other value.
const char* StepEventName(int32_t event);

// One step as a line: the node's position, the node as --dump names it, the
// text's offset and the event, e.g. "    4  LITERAL \"ab\"  0  matched".
std::string TraceStepLine(const re_program& program, const re_trace_step& step);

#endif
