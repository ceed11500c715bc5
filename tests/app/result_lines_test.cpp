// The lines of one Try it, from the two texts alone: matches with their
// groups, "No match", error lines, and no regex object outliving a call.
#include "app/result_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/app/result_lines_cases.h"
#include "tests/support/test_allocator.h"

namespace {

using Lines = std::vector<std::string>;

// ---- Lines of a Try it -----------------------------------------------------

// kTryItCases: tests/app/result_lines_cases.h, shared with the web page's tests.

TEST(ResultLines, LinesOfEachTryIt) {
  for (const TryItCase& c : kTryItCases) {
    SCOPED_TRACE(std::string(c.expression) + " on " + c.subject);
    // Compares the whole list, so a missing or extra group line fails as well as a wrong one.
    const CResultLines result = BuildResultLines(c.expression, c.subject);
    EXPECT_EQ(result.m_lines, c.lines);
  }
}

TEST(ResultLines, TryItTellsTheOutcomeTheLinesShow) {
  for (const TryItCase& c : kTryItCases) {
    SCOPED_TRACE(std::string(c.expression) + " on " + c.subject);
    const CTryItResult result = TryIt(c.expression, c.subject);
    EXPECT_EQ(result.m_result.m_lines, c.lines);
    // The lines alone cannot tell the outcome: "No match" found in the text "No match" gives the
    // same line as a failed search, but is a kMatch.
    EXPECT_EQ(result.m_outcome, c.outcome);
  }
}

TEST(ResultLines, RepeatedTryItGivesTheSameLines) {
  const CResultLines first = BuildResultLines("(a)|(b)", "b");
  const CResultLines second = BuildResultLines("(a)|(b)", "b");
  EXPECT_EQ(first.m_lines, second.m_lines);
}

TEST(ResultLines, OneLinePerGroupAfterAMatchWhateverTheText) {
  // Every part is optional, so each text matches, "xxab" with an empty match at its start. The
  // match and four groups make five lines, as an unset group still gets its "-".
  for (const char* subject : {"a", "b", "xxab", "bbbb"}) {
    SCOPED_TRACE(subject);
    EXPECT_EQ(BuildResultLines("(a)?(b)?((c))?", subject).m_lines.size(), 5u);
  }
}

TEST(ResultLines, FixedLinesAreThoseOfTheDialog) {
  EXPECT_STREQ(kNoMatchLine, "No match");
  EXPECT_EQ(RegexpErrorLine(RE_EPAREN), "Regexp Error: parenteses () not balanced");
  // An unknown code is shown negated and in hexadecimal: -10 becomes 0xa.
  EXPECT_EQ(RegexpErrorLine(-10), "Regexp Error: unknown error code (0xa)!");
  EXPECT_EQ(RegexpErrorLine(RE_ETOOLONG), "Regexp Error: text over 2147483647 bytes long");
}

// ---- Storage -------------------------------------------------------------------

TEST(ResultLinesStorage, EveryOutcomeReleasesItsProgram) {
  for (const TryItCase& c : kTryItCases) {
    SCOPED_TRACE(c.expression);
    // Done for each case, so that a block left behind is reported under the expression that left
    // it.
    test_allocator::Reset();
    BuildResultLines(c.expression, c.subject);
    EXPECT_EQ(test_allocator::LiveBlocks(), 0);
  }
}

TEST(ResultLinesStorage, RefusedProgramStorageIsAnErrorLine) {
  test_allocator::Reset();
  // Makes the first storage request fail; the error must come back as the only line, with no block
  // left behind.
  test_allocator::FailRequest(1);
  EXPECT_EQ(BuildResultLines("abc", "abc").m_lines, Lines{"Regexp Error: out of memory"});
  EXPECT_EQ(test_allocator::LiveBlocks(), 0);
}

}  // namespace
