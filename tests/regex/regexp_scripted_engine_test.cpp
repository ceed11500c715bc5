// CRegExp against a scripted engine: the program is released exactly once on
// every path (its matcher and scratch too), failures of re_nsubexp, re_prepare
// and the search arrive as their codes, the
// search sees the object's own copy, and GetMatch cuts any span to the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/regexp.h"
#include "tests/regex/failing_new.h"
#include "tests/regex/scripted_engine.h"

namespace {

// Tests set the answers of the engine's entry points in one shared script, build a CRegExp, and
// read back the counts and arguments the script recorded. Answers for compiling, group counting,
// preparing and scratch must be in place before the object is built, while a search answer can
// still change between calls. Because the script is global, SetUp renews it for each test.
// TearDown disarms operator new, so a refusal that was never used up cannot hit a later test.
class RegExpScripted : public testing::Test {
 protected:
  void SetUp() override { ResetScript(); }
  void TearDown() override { failing_new::Disarm(); }
};

// ---- Construction guard ----------------------------------------------------

TEST_F(RegExpScripted, FailedCompileReleasesNothing) {
  Script().compile_result = RE_EPAREN;
  EXPECT_THROW(CRegExp("x"), CRegExpException);
  // The scripted re_release counts a call with null too, so 0 means it was not called at all.
  EXPECT_EQ(Script().releases, 0);
}

TEST_F(RegExpScripted, FailedGroupCountThrowsItsCodeAndReleasesOnce) {
  for (int code : {RE_EINVAL, RE_EINTERNAL, -50}) {
    SCOPED_TRACE(code);
    // SetUp runs once per test, not per code: without this reset the second round would count 2
    // releases.
    ResetScript();
    Script().nsubexp_result = code;
    try {
      CRegExp regexp("x");
      ADD_FAILURE() << "constructed";
    } catch (const CRegExpException& error) {
      EXPECT_EQ(error.GetCode(), code);
    }
    EXPECT_EQ(Script().releases, 1);
    EXPECT_EQ(Script().released, ScriptedProgram());
  }
}

TEST_F(RegExpScripted, GuardRethrowsAnyExceptionUnchanged) {
  // ForeignError has no base class, so cleanup tied to a known exception type would leave the
  // count at 0.
  Script().nsubexp_throws = true;
  try {
    CRegExp regexp("x");
    ADD_FAILURE() << "constructed";
  } catch (const ForeignError& error) {
    EXPECT_EQ(error.value, 42);
  }
  EXPECT_EQ(Script().releases, 1);
}

TEST_F(RegExpScripted, BadAllocForSpansReleasesOnce) {
  Script().nsubexp_result = 3;
  // A group count of 3 makes the object ask for three spans, and that size singles out the
  // request. It comes after compiling, so there is a program to release.
  failing_new::FailNextOfSize(3 * sizeof(re_span));
  EXPECT_THROW(CRegExp("x"), failing_new::FailedNew);
  EXPECT_EQ(Script().releases, 1);
}

TEST_F(RegExpScripted, DestructorReleasesTheProgramOnce) {
  { CRegExp regexp("x"); }
  EXPECT_EQ(Script().compiles, 1);
  EXPECT_EQ(Script().releases, 1);
  EXPECT_EQ(Script().released, ScriptedProgram());
  EXPECT_EQ(Script().matcher_releases, 1);
  EXPECT_EQ(Script().scratch_releases, 1);
  EXPECT_TRUE(Script().matcher_outlived);
}

// A failed re_prepare or re_scratch_new throws its code and releases what was
// built, the matcher before its program.
TEST_F(RegExpScripted, FailedPrepareOrScratchThrowsItsCodeAndReleasesOnce) {
  const struct {
    const char* what;
    int prepare;
    int scratch;
    // 0 where re_prepare fails, since no matcher was handed out; 1 where the scratch fails after a
    // matcher exists.
    int matchers_released;
  } cases[] = {
      {"prepare", RE_ENOMEM, RE_OK, 0},
      {"prepare refuses", RE_EINVAL, RE_OK, 0},
      {"scratch", RE_OK, RE_ENOMEM, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetScript();
    Script().prepare_result = c.prepare;
    Script().scratch_result = c.scratch;
    try {
      CRegExp regexp("x");
      ADD_FAILURE() << "constructed";
    } catch (const CRegExpException& error) {
      EXPECT_EQ(error.GetCode(), c.prepare != RE_OK ? c.prepare : c.scratch);
    }
    EXPECT_EQ(Script().releases, 1);
    EXPECT_EQ(Script().matcher_releases, c.matchers_released);
    EXPECT_EQ(Script().scratch_releases, 0);
    // Stays true when no matcher was released, so it says something about order only in the
    // "scratch" row.
    EXPECT_TRUE(Script().matcher_outlived);
  }
}

// ---- Match ------------------------------------------------------------------

TEST_F(RegExpScripted, SearchRunsOverTheObjectsCopyWithEverySpanUnset) {
  Script().nsubexp_result = 3;
  // The first search fills all three spans with {0, 1}; the second must still find -1 in each,
  // which shows they are cleared before every search.
  Script().spans_to_write = {{0, 1}, {0, 1}, {0, 1}};
  CRegExp regexp("x");
  ASSERT_TRUE(regexp.Match("first"));
  const std::string text = "second";
  ASSERT_TRUE(regexp.Match(text));
  EXPECT_NE(Script().searched_pointer, text.c_str());
  EXPECT_EQ(Script().searched_text, "second");
  EXPECT_EQ(Script().searched_nspans, 3);
  for (const re_span& span : Script().spans_on_entry) {
    EXPECT_EQ(span.start, -1);
    EXPECT_EQ(span.end, -1);
  }
}

TEST_F(RegExpScripted, NegativeSearchResultThrowsAndObjectStaysUsable) {
  CRegExp regexp("x");
  Script().regexec_result = RE_EINTERNAL;
  try {
    regexp.Match("abc");
    ADD_FAILURE() << "no exception";
  } catch (const CRegExpException& error) {
    EXPECT_EQ(error.GetCode(), RE_EINTERNAL);
    EXPECT_EQ(error.GetErrorMessage(), "scripted text of -99");
  }
  Script().regexec_result = 1;
  Script().spans_to_write = {{1, 3}};
  ASSERT_TRUE(regexp.Match("abcd"));
  EXPECT_EQ(regexp.GetMatch(0), "bc");
}

TEST_F(RegExpScripted, NegativeSearchResultEndsAReplaceWithItsCode) {
  CRegExp regexp("x");
  Script().regexec_result = RE_ENOMEM;
  try {
    regexp.Replace("abc", "y");
    ADD_FAILURE() << "no exception";
  } catch (const CRegExpException& error) {
    EXPECT_EQ(error.GetCode(), RE_ENOMEM);
  }
}

TEST_F(RegExpScripted, ZeroSearchResultIsNoMatch) {
  Script().regexec_result = 0;
  CRegExp regexp("x");
  EXPECT_FALSE(regexp.Match("abc"));
}

// ---- Spans cut to the text ------------------------------------------------------

TEST_F(RegExpScripted, GetMatchCutsEverySpanToTheText) {
  // Only a start of -1 means unmatched: {-1, 3} is, {2, -1} and {-2, -2} are not. The length is
  // end minus start and survives moving a negative start to 0, so {-5, 2} has length 7 and gives
  // all of "abcdef", not "ab". The last row's length does not fit 32 bits.
  const struct {
    re_span span;
    bool matched;
    const char* text;
  } cases[] = {
      {{0, 3}, true, "abc"}, {{2, 100}, true, "cdef"}, {{-5, 2}, true, "abcdef"},
      {{4, 2}, true, ""},    {{3, 3}, true, ""},       {{6, 8}, true, ""},
      {{10, 12}, true, ""},  {{-1, 3}, false, ""},     {{2, -1}, true, ""},
      {{-1, -1}, false, ""}, {{-2, -2}, true, ""},     {{INT32_MIN, INT32_MAX}, true, "abcdef"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.span.start) + ", " + std::to_string(c.span.end));
    ResetScript();
    Script().spans_to_write = {c.span};
    CRegExp regexp("x");
    ASSERT_TRUE(regexp.Match("abcdef"));
    EXPECT_EQ(regexp.IsMatched(0), c.matched);
    EXPECT_EQ(regexp.GetMatch(0), c.text);
  }
}

}  // namespace
