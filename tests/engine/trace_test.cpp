// re_search_traced: its steps are the statistics' steps, its results are
// re_search's, each event tells what the next step is, the buffer keeps the
// first steps and counts the rest, and a small fixture shows the events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/program_fixture.h"

namespace {

struct Traced {
  int result = 0;
  std::vector<re_span> spans;
  re_search_stats stats{};
  std::vector<re_trace_step> steps;
  int64_t total = 0;
};

Traced Trace(const re_program* prog, const std::string& text, int32_t offset, int64_t capacity) {
  Traced out;
  out.spans.assign(static_cast<std::size_t>(re_nsubexp(prog)), re_span{-1, -1});
  out.steps.resize(static_cast<std::size_t>(capacity));
  re_trace trace{out.steps.data(), capacity, 0, 0};
  out.result =
      re_search_traced(prog, text.c_str(), static_cast<int32_t>(text.size()), offset,
                       static_cast<int>(out.spans.size()), out.spans.data(), &out.stats, &trace);
  out.steps.resize(static_cast<std::size_t>(trace.recorded));
  out.total = trace.total;
  return out;
}

struct TraceCase {
  const char* expression;
  std::string text;
  int32_t offset;
};

std::vector<TraceCase> Cases() {
  return {
      {"ab|ac", "ac", 0},
      {"ab", "xxacab", 0},
      {"a(b|c)+d", "xxabcbce", 0},  // no match, backtracking in a loop
      {"(a|b)*c", "ababab", 0},
      {"x*", "abc", 0},
      {"^a", "ba", 0},
      {"\\<w[a-z]+\\>", "the word", 0},
      {"(a+)+b|(x)", "aaaay", 1},
      {"(a|aa)*c", std::string(200, 'a') + "b", 0},  // the memo steps in
      {"[0-9]+\\.[0-9]*", "v 12.5", 0},
      {"q", "abc", 0},  // the must-text rules the text out: no step at all
  };
}

// ---- Agreement with the statistics and with re_search ------------------------------

TEST(Trace, StepsAreTheStatisticsStepsAndResultsAreTheSearchs) {
  for (const TraceCase& c : Cases()) {
    SCOPED_TRACE(std::string(c.expression) + " on " + c.text);
    const Compiled compiled = CompileExpr(c.expression);
    ASSERT_EQ(compiled.code, RE_OK);
    const Traced traced = Trace(compiled.program.get(), c.text, c.offset, RE_TRACE_STEPS_KEPT);
    std::vector<re_span> spans(traced.spans.size(), re_span{-1, -1});
    re_search_stats stats{};
    const int result =
        re_search(compiled.program.get(), c.text.c_str(), static_cast<int32_t>(c.text.size()),
                  c.offset, static_cast<int>(spans.size()), spans.data(), &stats);
    EXPECT_EQ(traced.result, result);
    for (std::size_t i = 0; i < spans.size(); ++i) {
      EXPECT_EQ(traced.spans[i].start, spans[i].start) << i;
      EXPECT_EQ(traced.spans[i].end, spans[i].end) << i;
    }
    EXPECT_EQ(traced.total, stats.steps);
    EXPECT_EQ(traced.stats.steps, stats.steps);
    EXPECT_EQ(static_cast<int64_t>(traced.steps.size()), traced.total);
  }
}

// ---- What each event says ---------------------------------------------------------------

// ENDED only last, at the match's end; BACKTRACKED always followed by a
// step; FAILED is an attempt's last step, so the next step (if any) begins
// an attempt at the program's first node; every step lies in the text.
TEST(Trace, EachEventTellsWhatComesNext) {
  for (const TraceCase& c : Cases()) {
    SCOPED_TRACE(std::string(c.expression) + " on " + c.text);
    const Compiled compiled = CompileExpr(c.expression);
    const Traced traced = Trace(compiled.program.get(), c.text, c.offset, RE_TRACE_STEPS_KEPT);
    const std::size_t n = traced.steps.size();
    for (std::size_t i = 0; i < n; ++i) {
      const re_trace_step& step = traced.steps[i];
      ASSERT_GE(step.offset, c.offset);
      ASSERT_LE(step.offset, static_cast<int32_t>(c.text.size()));
      ASSERT_GE(step.node, 1);
      ASSERT_LT(static_cast<std::size_t>(step.node), compiled.code_size);
      const bool last = i + 1 == n;
      switch (step.event) {
        case RE_STEP_ENDED:
          ASSERT_TRUE(last) << i;
          ASSERT_EQ(traced.result, 1);
          EXPECT_EQ(step.offset, traced.spans[0].end);
          EXPECT_EQ(re_opcode_of(compiled.program->code + step.node), END);
          break;
        case RE_STEP_BACKTRACKED:
          ASSERT_FALSE(last) << i;
          break;
        case RE_STEP_FAILED:
          if (!last) {
            EXPECT_EQ(traced.steps[i + 1].node, 1) << i;
          }
          break;
        case RE_STEP_MATCHED:
          ASSERT_FALSE(last) << i;
          break;
        default:
          FAIL() << "event " << step.event;
      }
    }
    if (traced.result == 0 && n > 0) {
      EXPECT_EQ(traced.steps.back().event, RE_STEP_FAILED);
    }
  }
}

TEST(Trace, SmallFixtureStepByStep) {
  const Compiled compiled = CompileExpr("ab|ac");
  // 1 ALT -> 4 LITERAL "ab" -> END; 10 ALT -> 13 LITERAL "ac" -> END
  const Traced traced = Trace(compiled.program.get(), "xac", 0, 100);
  const std::vector<std::vector<int32_t>> expected = {
      {1, 0, RE_STEP_FAILED},  // neither way can begin with x: the ALT rejects at once
      {1, 1, RE_STEP_MATCHED},  {4, 1, RE_STEP_BACKTRACKED},
      {13, 1, RE_STEP_MATCHED}, {19, 3, RE_STEP_ENDED},
  };
  ASSERT_EQ(traced.steps.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(traced.steps[i].node, expected[i][0]);
    EXPECT_EQ(traced.steps[i].offset, expected[i][1]);
    EXPECT_EQ(traced.steps[i].event, expected[i][2]);
  }
}

// ---- The bounded buffer -------------------------------------------------------------------

TEST(Trace, TheFirstStepsAreKeptAndEveryOneCounted) {
  const Compiled compiled = CompileExpr("(a|b)*c");
  const std::string text = std::string(500, 'a') + "c";
  const Traced whole = Trace(compiled.program.get(), text, 0, RE_TRACE_STEPS_KEPT);
  const Traced cut = Trace(compiled.program.get(), text, 0, 7);
  ASSERT_GT(whole.total, 7);
  EXPECT_EQ(cut.total, whole.total);
  ASSERT_EQ(cut.steps.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(cut.steps[i].node, whole.steps[i].node);
    EXPECT_EQ(cut.steps[i].offset, whole.steps[i].offset);
    EXPECT_EQ(cut.steps[i].event, whole.steps[i].event);
  }
  const Traced none = Trace(compiled.program.get(), text, 0, 0);
  EXPECT_EQ(none.total, whole.total);
  EXPECT_EQ(none.result, whole.result);
}

TEST(Trace, BadBuffersAndNoBuffer) {
  const Compiled compiled = CompileExpr("b");
  re_trace negative{nullptr, -1, 0, 0};
  EXPECT_EQ(re_search_traced(compiled.program.get(), "abc", 3, 0, 0, nullptr, nullptr, &negative),
            RE_EINVAL);
  re_trace missing{nullptr, 4, 0, 0};
  EXPECT_EQ(re_search_traced(compiled.program.get(), "abc", 3, 0, 0, nullptr, nullptr, &missing),
            RE_EINVAL);
  re_span span{-1, -1};
  EXPECT_EQ(re_search_traced(compiled.program.get(), "abc", 3, 0, 1, &span, nullptr, nullptr), 1);
  EXPECT_EQ(span.start, 1);
}

}  // namespace
