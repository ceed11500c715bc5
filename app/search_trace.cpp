// TraceSearch and the lines of its steps.
#include "app/search_trace.h"

#include <cstdio>

#include "app/program_listing.h"

CSearchTrace TraceSearch(const re_program& program, const std::string& text, int64_t capacity) {
  CSearchTrace trace;
  const int count = re_nsubexp(&program);
  // Spans start as -1, the mark of a group that took no part.
  trace.m_spans.assign(count > 0 ? static_cast<std::size_t>(count) : 0, re_span{-1, -1});
  // The step buffer is allocated in full before the search, which writes into it through record. A
  // capacity of 0 or less keeps no steps.
  trace.m_steps.resize(static_cast<std::size_t>(capacity > 0 ? capacity : 0));
  re_trace record{trace.m_steps.data(), static_cast<int64_t>(trace.m_steps.size()), 0, 0};
  trace.m_result = re_search_traced(&program, text.c_str(), static_cast<int32_t>(text.size()), 0,
                                    static_cast<int>(trace.m_spans.size()), trace.m_spans.data(),
                                    &trace.m_stats, &record);
  // Cuts the buffer to the steps really written and then gives back the unused memory, which
  // matters when a short search meets a large capacity.
  trace.m_steps.resize(static_cast<std::size_t>(record.recorded));
  trace.m_steps.shrink_to_fit();
  trace.m_total = record.total;
  return trace;
}

const char* StepEventName(int32_t event) {
  switch (event) {
    case RE_STEP_MATCHED:
      return "matched";
    case RE_STEP_FAILED:
      return "failed";
    case RE_STEP_BACKTRACKED:
      return "backtracked";
    case RE_STEP_ENDED:
      return "ended";
    default:
      return "?";
  }
}

std::string TraceStepLine(const re_program& program, const re_trace_step& step) {
  char position[16];
  // Even the longest 32-bit number, 11 characters, fits with the two spaces and the NUL.
  std::snprintf(position, sizeof position, "%5d  ", step.node);
  return position + NodeSummary(program, step.node) + "  " + std::to_string(step.offset) + "  " +
         StepEventName(step.event);
}
