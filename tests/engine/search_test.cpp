// re_search: a search from an offset (anchors, word assertions and spans as
// the whole text sees them), its agreement with regexec, and the record of
// what a search did: why it found no match, how far an attempt got, and how
// the counts grow. Counts are checked only by their relations, never exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/program_fixture.h"

namespace {

using Spans = std::vector<std::pair<int, int>>;

struct Outcome {
  int result = 0;
  Spans spans;
};

// Searches with one span per group, all unset first, as the regex object does.
Outcome SearchProgram(const re_program* prog, const std::string& text, int32_t length,
                      int32_t offset, re_search_stats* stats) {
  std::vector<re_span> spans(static_cast<std::size_t>(re_nsubexp(prog)), re_span{-1, -1});
  Outcome out;
  out.result = re_search(prog, text.c_str(), length, offset, static_cast<int>(spans.size()),
                         spans.data(), stats);
  if (out.result == 1) {
    for (const re_span& s : spans) out.spans.emplace_back(s.start, s.end);
  }
  return out;
}

Outcome SearchFrom(const std::string& expr, const std::string& text, int32_t offset,
                   re_search_stats* stats = nullptr) {
  Compiled compiled = CompileExpr(expr);
  EXPECT_EQ(compiled.code, RE_OK) << expr;
  if (compiled.code != RE_OK)
    return {};
  return SearchProgram(compiled.program.get(), text, -1, offset, stats);
}

re_search_stats StatsOf(const std::string& expr, const std::string& text, int32_t offset = 0) {
  re_search_stats stats;
  SearchFrom(expr, text, offset, &stats);
  return stats;
}

// ---- the offset -----------------------------------------------------------------

struct OffsetCase {
  const char* expr;
  std::string text;
  int32_t offset;
  int result;
  Spans spans;  // empty unless result is 1
};

TEST(SearchFromOffset, AnchorsWordsSpansAndEmptyMatches) {
  const OffsetCase cases[] = {
      // ^ is the start of the whole text, never the offset.
      {"^a", "aa", 0, 1, {{0, 1}}},
      {"^a", "aa", 1, 0, {}},
      {"^", "ab", 1, 0, {}},
      {"b|^a", "ab", 1, 1, {{1, 2}}},
      // \< sees the byte before the offset.
      {"\\<b", "ab", 1, 0, {}},
      {"\\<b", " b", 1, 1, {{1, 2}}},
      {"\\<b", "ab b", 1, 1, {{3, 4}}},
      {"b\\>", "abc b", 1, 1, {{4, 5}}},
      // $ and empty matches at and after the offset.
      {"$", "ab", 2, 1, {{2, 2}}},
      {"x*", "abc", 1, 1, {{1, 1}}},
      {"x*", "abc", 3, 1, {{3, 3}}},
      {"a|", "aa", 2, 1, {{2, 2}}},
      // Spans count from the text's start.
      {"(b)(c)", "abcbc", 2, 1, {{3, 5}, {3, 4}, {4, 5}}},
      {"(a)|(b)", "aab", 2, 1, {{2, 3}, {-1, -1}, {2, 3}}},
      // Each way of choosing start positions begins at the offset.
      {"bc", "bcbc", 1, 1, {{2, 4}}},      // first character
      {"ab|cd", "abcd", 1, 1, {{2, 4}}},   // literal choices
      {"[bc]+", "bxcc", 1, 1, {{2, 4}}},   // first bytes
      {"a*bc", "bcxabc", 1, 1, {{3, 6}}},  // must-text after the lead
      {"a*bc", "bcxx", 1, 0, {}},          // must-text only before the offset
      {"(a|aa)*c", "ac" + std::string(2000, 'a') + "c", 2, 1, {{2, 2003}, {2001, 2002}}},
  };
  for (const OffsetCase& c : cases) {
    SCOPED_TRACE(std::string(c.expr) + " at " + std::to_string(c.offset));
    const Outcome out = SearchFrom(c.expr, c.text, c.offset);
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.spans, c.spans);
  }
}

TEST(SearchFromOffset, GivenLengthOrMeasured) {
  Compiled compiled = CompileExpr("c");
  const Outcome measured = SearchProgram(compiled.program.get(), "abc", -1, 1, nullptr);
  const Outcome given = SearchProgram(compiled.program.get(), "abc", 3, 1, nullptr);
  EXPECT_EQ(measured.result, 1);
  EXPECT_EQ(measured.spans, given.spans);
}

TEST(SearchFromOffset, InvalidArguments) {
  Compiled compiled = CompileExpr("a");
  const re_program* prog = compiled.program.get();
  re_span span{7, 7};
  re_search_stats stats;
  stats.attempts = 99;
  const struct {
    const char* title;
    const re_program* prog;
    const char* text;
    int32_t length;
    int32_t offset;
  } cases[] = {
      {"null program", nullptr, "a", -1, 0},      {"null text", prog, nullptr, -1, 0},
      {"negative offset", prog, "a", -1, -1},     {"offset past the end", prog, "a", -1, 2},
      {"past a given length", prog, "abc", 1, 2}, {"bad length", prog, "a", -2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(re_search(c.prog, c.text, c.length, c.offset, 1, &span, &stats), RE_EINVAL);
    EXPECT_EQ(span.start, 7);
    EXPECT_EQ(stats.attempts, 0);
    EXPECT_EQ(stats.why, RE_WHY_NONE);
    EXPECT_EQ(stats.furthest_offset, -1);
    EXPECT_EQ(stats.furthest_node, -1);
  }
  compiled.program->code[0] = 0x9D;
  EXPECT_EQ(re_search(prog, "a", -1, 0, 1, &span, nullptr), RE_EINVAL);
}

// ---- the same answers as regexec ------------------------------------------------

TEST(SearchFromStart, AgreesWithRegexecWithAndWithoutStatistics) {
  const char* expressions[] = {
      "a",      "abc",      "a*bc",     "ab|cd",    "abc|abd",   "(a|b)*c", "x(ab|cd)",
      "[ab]+c", "^ab",      "\\<t\\w*", "a+bc",     "(a)|(b)",   "b*a",     "(ab)*$",
      "x*",     "a(b|c)+d", ".*z",      "(a|aa)*b", "\\d+-\\d+", "[^x]*y",  "(a*b)*c",
  };
  const std::string texts[] = {
      "",
      "abc",
      "xxabd",
      "ababc",
      "the other tie",
      "aaab",
      "xxabcbce",
      "cdab ab",
      "555-0199",
      "bbba",
      "xcdx",
      "zzz",
      "abababab",
      std::string(6000, 'a') + "b",
      "x",
      "aabbcc y",
  };
  for (const char* expr : expressions) {
    Compiled compiled = CompileExpr(expr);
    ASSERT_EQ(compiled.code, RE_OK) << expr;
    const re_program* prog = compiled.program.get();
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::string(expr) + " on " + text.substr(0, 20));
      std::vector<re_span> expected(static_cast<std::size_t>(re_nsubexp(prog)), re_span{-1, -1});
      const int result =
          regexec(prog, text.c_str(), static_cast<int>(expected.size()), expected.data());
      Spans expected_spans;
      if (result == 1) {
        for (const re_span& s : expected) expected_spans.emplace_back(s.start, s.end);
      }
      re_search_stats stats;
      for (re_search_stats* record : {static_cast<re_search_stats*>(nullptr), &stats}) {
        const Outcome out = SearchProgram(prog, text, -1, 0, record);
        EXPECT_EQ(out.result, result);
        EXPECT_EQ(out.spans, expected_spans);
      }
    }
  }
}

// ---- why there is no match ------------------------------------------------------

struct WhyCase {
  const char* title;
  const char* expr;
  const char* text;
  int32_t offset;
  int why;
  int32_t furthest_offset;
  int32_t furthest_node;  // the node's position, as fennick-cli --dump numbers it
};

TEST(SearchStatistics, WhyAndHowFar) {
  const WhyCase cases[] = {
      // 1 ALT, 4 LITERAL "a", 9 GROUP_OPEN_1, 12 ALT, 15 "b", 20 ALT, 23 "c", ...,
      // 43 LITERAL "d": at 7 ('e') b, c and then d fail, d last.
      {"worked case", "a(b|c)+d", "xxabcbce", 0, RE_WHY_FURTHEST, 7, 43},
      {"literal fails at its first mismatch", "abc", "abx", 0, RE_WHY_FURTHEST, 2, 4},
      {"a later start got further", "abc", "xabd", 0, RE_WHY_FURTHEST, 3, 4},
      // 4 LITERAL "a", 9 ANY: nothing left for '.'.
      {"any at the end", "a.", "xa", 0, RE_WHY_FURTHEST, 2, 9},
      {"anchored literal", "^ab", "ac", 0, RE_WHY_FURTHEST, 1, 7},
      {"end of text", "a$", "ab", 0, RE_WHY_FURTHEST, 1, 9},
      {"word end", "a\\>", "ab", 0, RE_WHY_FURTHEST, 1, 9},
      {"word start", "a\\<", "ab", 0, RE_WHY_FURTHEST, 1, 9},
      // 10 LITERAL "ab" fails at 1, 19 "ac" matches, 28 LITERAL "d" fails at 2.
      {"after a group", "(ab|ac)d", "acx", 0, RE_WHY_FURTHEST, 2, 28},
      // Both alternatives fail at 1; the second (24 "cd") last.
      {"alternatives that fail at once", "x(ab|cd)", "xe", 0, RE_WHY_FURTHEST, 1, 24},
      // Top-level literal choices: 4 "abc" and 14 "abd" both fail at 2.
      {"literal choices", "abc|abd", "abx", 0, RE_WHY_FURTHEST, 2, 14},
      // 9 STAR of 12 "a", 17 LITERAL "b": the lengths 2, 1, 0 skipped by the
      // lookahead fail at 3, 2 and 1.
      {"lengths the lookahead skips", "xa*b", "xaac", 0, RE_WHY_FURTHEST, 3, 17},
      // 12 LITERAL "bc" fails at 3 ('d'), from the starts 0 and 1.
      {"continuation of a plus", "a+bc", "aabd bc", 0, RE_WHY_FURTHEST, 3, 12},
      // 12 IN_SET "cd" after b+ fails at 3.
      {"set after a plus", "b+[cd]", "abbx", 0, RE_WHY_FURTHEST, 3, 12},
      {"from an offset", "abc", "abxab", 2, RE_WHY_FURTHEST, 5, 4},
      // No attempt got past its start.
      {"no start", "abc", "xyz", 0, RE_WHY_NO_START, -1, -1},
      {"empty text", "abc", "", 0, RE_WHY_NO_START, -1, -1},
      {"only failures at the start", "\\<b", "ab ab", 0, RE_WHY_NO_START, -1, -1},
      // 4 IN_SET "ab", 10 LITERAL "c": the last attempt reaches the end.
      {"to the end", "[ab]c", "aaa", 0, RE_WHY_FURTHEST, 3, 10},
      {"anchor after the offset", "^ab", "ab", 1, RE_WHY_NO_START, -1, -1},
      {"the only start before the offset", "a(b|c)+d", "xxabcbce", 3, RE_WHY_NO_START, -1, -1},
      // The must-text prefilter.
      {"must-text missing", "a*bc", "aaax", 0, RE_WHY_MUST_TEXT, -1, -1},
      {"must-text only before the offset", "a*bc", "bcaa", 1, RE_WHY_MUST_TEXT, -1, -1},
      // A match explains nothing.
      {"match", "a(b|c)+d", "xxabcbd", 0, RE_WHY_NONE, -1, -1},
      {"empty match", "x*", "abc", 0, RE_WHY_NONE, -1, -1},
  };
  for (const WhyCase& c : cases) {
    SCOPED_TRACE(c.title);
    const re_search_stats stats = StatsOf(c.expr, c.text, c.offset);
    EXPECT_EQ(stats.why, c.why);
    EXPECT_EQ(stats.furthest_offset, c.furthest_offset);
    EXPECT_EQ(stats.furthest_node, c.furthest_node);
  }
}

TEST(SearchStatistics, CountsOfASearch) {
  // The prefilter ruled it out: nothing was attempted.
  const re_search_stats ruled_out = StatsOf("a*bc", "aaax");
  EXPECT_EQ(ruled_out.attempts, 0);
  EXPECT_EQ(ruled_out.steps, 0);
  // An anchored program is attempted once, however long the text.
  EXPECT_EQ(StatsOf("^a", std::string(1000, 'b')).attempts, 1);
  // Every start that may begin a match is attempted: each 'a', and the end.
  const re_search_stats every_a = StatsOf("[ab]c", std::string(1000, 'a'));
  EXPECT_GE(every_a.attempts, 1000);
  EXPECT_LE(every_a.attempts, 1001);
  // A search from an offset attempts nothing before it.
  EXPECT_LE(StatsOf("[ab]c", std::string(1000, 'a'), 900).attempts, 101);
  // Steps: at least one node per attempt.
  EXPECT_GE(every_a.steps, every_a.attempts);
  // A match still fills the counts.
  const re_search_stats matched = StatsOf("b", "aab");
  EXPECT_GE(matched.attempts, 1);
  EXPECT_GE(matched.steps, 2);
  EXPECT_GE(matched.deepest_backtrack, 0);
}

TEST(SearchStatistics, DeepestBacktrackFollowsPendingChoices) {
  // A plain literal holds no choices, whatever the text's length.
  EXPECT_EQ(StatsOf("ab", std::string(10, 'a')).deepest_backtrack,
            StatsOf("ab", std::string(1000, 'a')).deepest_backtrack);
  // A loop over a group keeps a choice per pass.
  std::string short_text, long_text;
  for (int i = 0; i < 10; ++i) short_text += "ab";
  for (int i = 0; i < 100; ++i) long_text += "ab";
  const int64_t shallow = StatsOf("(ab)*$", short_text).deepest_backtrack;
  const int64_t deep = StatsOf("(ab)*$", long_text).deepest_backtrack;
  EXPECT_GT(deep, shallow);
  EXPECT_GE(deep, 100);
}

TEST(SearchStatistics, MemoKeepsAPathologicalFamilyLinear) {
  // (a|aa)*c on a run of a's without a c backtracks exponentially without the
  // memo; with it, steps grow in proportion to the text.
  const re_search_stats n = StatsOf("(a|aa)*c", std::string(1500, 'a') + "b c");
  const re_search_stats two_n = StatsOf("(a|aa)*c", std::string(3000, 'a') + "b c");
  EXPECT_EQ(n.memo_used, 1);
  EXPECT_GT(n.memo_bytes, 0u);
  EXPECT_GT(two_n.steps, n.steps * 3 / 2);
  EXPECT_LT(two_n.steps, n.steps * 3);
  // A search that never backtracks much needs no memo.
  const re_search_stats plain = StatsOf("abc", "xxabd");
  EXPECT_EQ(plain.memo_used, 0);
  EXPECT_EQ(plain.memo_bytes, 0u);
}

TEST(SearchStatistics, AttemptsGrowLinearlyOnAFailingFamily) {
  // [ax][yz] over a's: every position holds a possible first byte, so an
  // attempt is made at each.
  const re_search_stats n = StatsOf("[ax][yz]", std::string(1000, 'a'));
  const re_search_stats two_n = StatsOf("[ax][yz]", std::string(2000, 'a'));
  EXPECT_GT(two_n.attempts, n.attempts);
  EXPECT_LE(two_n.attempts, 2 * n.attempts + 1);
  // [ax]*[yz]: an attempt that fails after the run a leading repeat counted
  // rules out every start inside that run, so only a few are attempted.
  EXPECT_LE(StatsOf("[ax]*[yz]", std::string(2000, 'a')).attempts, 2);
}

}  // namespace
