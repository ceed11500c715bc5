// The lines of one Try it, from the two texts alone: matches with their
// groups, "No match", error lines, and no regex object outliving a call.
#include "app/result_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/support/test_allocator.h"

namespace {

using Lines = std::vector<std::string>;

struct TryItCase {
  const char* expression;
  std::string subject;
  Lines lines;
  TryItOutcome outcome;
};

// ---- Lines of a Try it -----------------------------------------------------

const TryItCase kCases[] = {
    {"", "", {""}, TryItOutcome::kMatch},
    {"z", "abc", {"No match"}, TryItOutcome::kNoMatch},
    {"(a)|(b)", "b", {"b", "-", "b"}, TryItOutcome::kMatch},
    {"(x*)y", "y", {"y", ""}, TryItOutcome::kMatch},
    {"x*", "abc", {""}, TryItOutcome::kMatch},
    {"a(b)(c)?", "ab", {"ab", "b", "-"}, TryItOutcome::kMatch},
    {"((a)|(b))*", "ab", {"ab", "b", "a", "b"}, TryItOutcome::kMatch},
    {"(\\d+)-(\\d+)", "tel 555-0199", {"555-0199", "555", "0199"}, TryItOutcome::kMatch},
    {"caf\xE9", "un caf\xE9!", {"caf\xE9"}, TryItOutcome::kMatch},
    {"[\x80-\xFF]+", "ab\x80\xFE\xFFz", {"\x80\xFE\xFF"}, TryItOutcome::kMatch},
    {"a.c", "a\nc", {"a\nc"}, TryItOutcome::kMatch},
    // A matched text may read like one of the fixed lines.
    {"No match", "No match", {"No match"}, TryItOutcome::kMatch},
    {"-", "-", {"-"}, TryItOutcome::kMatch},
    {"*", "x", {"Regexp Error: quantifier operator invalid"}, TryItOutcome::kRegexpError},
    {"(", "", {"Regexp Error: parenteses () not balanced"}, TryItOutcome::kRegexpError},
    {"a)", "a", {"Regexp Error: parenteses () not balanced"}, TryItOutcome::kRegexpError},
    {"[a", "a", {"Regexp Error: brackets [] not balanced"}, TryItOutcome::kRegexpError},
    {"[z-a]", "a", {"Regexp Error: invalid character range"}, TryItOutcome::kRegexpError},
    {"a\\", "a", {"Regexp Error: invalid escape \\ sequence"}, TryItOutcome::kRegexpError},
    {"()*", "", {"Regexp Error: quantifier operator invalid"}, TryItOutcome::kRegexpError},
};

TEST(ResultLines, LinesOfEachTryIt) {
  for (const TryItCase& c : kCases) {
    SCOPED_TRACE(std::string(c.expression) + " on " + c.subject);
    const CResultLines result = BuildResultLines(c.expression, c.subject);
    EXPECT_EQ(result.m_lines, c.lines);
    EXPECT_EQ(result.m_selected, 0);
  }
}

TEST(ResultLines, TryItTellsTheOutcomeTheLinesShow) {
  for (const TryItCase& c : kCases) {
    SCOPED_TRACE(std::string(c.expression) + " on " + c.subject);
    const CTryItResult result = TryIt(c.expression, c.subject);
    EXPECT_EQ(result.m_result.m_lines, c.lines);
    EXPECT_EQ(result.m_outcome, c.outcome);
  }
}

TEST(ResultLines, RepeatedTryItGivesTheSameLines) {
  const CResultLines first = BuildResultLines("(a)|(b)", "b");
  const CResultLines second = BuildResultLines("(a)|(b)", "b");
  EXPECT_EQ(first.m_lines, second.m_lines);
}

TEST(ResultLines, OneLinePerGroupAfterAMatchWhateverTheText) {
  for (const char* subject : {"a", "b", "xxab", "bbbb"}) {
    SCOPED_TRACE(subject);
    EXPECT_EQ(BuildResultLines("(a)?(b)?((c))?", subject).m_lines.size(), 5u);
  }
}

TEST(ResultLines, FixedLinesAreThoseOfTheDialog) {
  EXPECT_STREQ(kNoMatchLine, "No match");
  EXPECT_EQ(RegexpErrorLine(RE_EPAREN), "Regexp Error: parenteses () not balanced");
  EXPECT_EQ(RegexpErrorLine(-9), "Regexp Error: unknown error code (0x9)!");
}

// ---- Storage -------------------------------------------------------------------

TEST(ResultLinesStorage, EveryOutcomeReleasesItsProgram) {
  for (const TryItCase& c : kCases) {
    SCOPED_TRACE(c.expression);
    test_allocator::Reset();
    BuildResultLines(c.expression, c.subject);
    EXPECT_EQ(test_allocator::LiveBlocks(), 0);
  }
}

TEST(ResultLinesStorage, RefusedProgramStorageIsAnErrorLine) {
  test_allocator::Reset();
  test_allocator::FailRequest(1);
  EXPECT_EQ(BuildResultLines("abc", "abc").m_lines, Lines{"Regexp Error: out of memory"});
  EXPECT_EQ(test_allocator::LiveBlocks(), 0);
}

}  // namespace
