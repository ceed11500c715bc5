// CRegExp and CRegExpException on the real engine: construction failures and
// their codes, what Match reports per group, the index rules, and that no
// failing step of construction leaves a program allocated.
#include "regex/regexp.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/regex/failing_new.h"
#include "tests/support/test_allocator.h"

namespace {

using Groups = std::vector<std::optional<std::string>>;  // nullopt: took no part

// Tables of expressions and texts run through CRegExp on the real engine, and each row is compared
// with the expected code, message or spans. The storage tests add two ways to refuse memory:
// test_allocator numbers the engine's own requests, while failing_new hits the span array, which
// comes from operator new. Their fixture checks after each test that no engine block is still
// live, so objects there must be gone before the test body ends. The last test needs gigabytes and
// skips itself where they are not available.
static_assert(!std::is_copy_constructible_v<CRegExp>, "one program, one owner");
static_assert(!std::is_copy_assignable_v<CRegExp>, "one program, one owner");
// Since std::exception is polymorphic, this also means CRegExpException does not derive from it: a
// handler for std::exception does not catch it, and callers must name the type.
static_assert(!std::is_polymorphic_v<CRegExp> && !std::is_polymorphic_v<CRegExpException>,
              "no virtual operations");

// Gives 0 when construction succeeds. Only CRegExpException becomes a code; a bad_alloc passes
// through to the test. The object is destroyed before the return, so block counts read afterwards
// show what was left behind.
int CodeOfConstructing(const char* expression) {
  try {
    CRegExp regexp(expression);
  } catch (const CRegExpException& error) {
    return error.GetCode();
  }
  return 0;
}

// ---- Construction ------------------------------------------------------

struct BadExpression {
  const char* expression;
  int code;
  const char* message;
};

TEST(RegExpConstruction, RefusedExpressionsThrowTheirCodeAndMessage) {
  const BadExpression cases[] = {
      {"(a", RE_EPAREN, "parenteses () not balanced"},
      {")", RE_EPAREN, "parenteses () not balanced"},
      {nullptr, RE_EINVAL, "invalid argument"},
      {"*", RE_EQUANT, "quantifier operator invalid"},
      {"a**", RE_EQUANT, "quantifier operator invalid"},
      {"[a", RE_EBRACKET, "brackets [] not balanced"},
      {"[z-a]", RE_ERANGE, "invalid character range"},
      {"a\\", RE_EESCAPE, "invalid escape \\ sequence"},
  };
  for (const BadExpression& c : cases) {
    // One row's expression is null, which cannot be printed as a string.
    SCOPED_TRACE(c.expression ? c.expression : "(null)");
    try {
      CRegExp regexp(c.expression);
      ADD_FAILURE() << "compiled";
    } catch (const CRegExpException& error) {
      EXPECT_EQ(error.GetCode(), c.code);
      EXPECT_EQ(error.GetErrorMessage(), c.message);
    }
  }
}

TEST(RegExpConstruction, SpanCountIsGroupsPlusOneAndAllUnsetBeforeMatch) {
  const struct {
    const char* expression;
    // One span for the whole match plus one per group: "((a)|(b))*" has three groups, so 4.
    int count;
  } cases[] = {{"", 1}, {"abc", 1}, {"a(b)(c)", 3}, {"((a)|(b))*", 4}, {"()", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    CRegExp regexp(c.expression);
    ASSERT_EQ(regexp.GetMatchCount(), c.count);
    for (unsigned int i = 0; i < static_cast<unsigned int>(c.count); ++i) {
      EXPECT_FALSE(regexp.IsMatched(i));
      EXPECT_EQ(regexp.GetMatch(i), "");
    }
  }
}

// ---- Match -----------------------------------------------------------------

struct MatchCase {
  const char* expression;
  std::string text;
  bool matched;
  Groups groups;  // every span, whole match first
};

// IsMatched is checked beside the text because an unset group and an empty match both read as "".
// The count comes first, since the loop covers only the expected groups. A failed ASSERT leaves
// this helper, not the calling test.
void ExpectSpans(const CRegExp& regexp, const Groups& groups) {
  ASSERT_EQ(regexp.GetMatchCount(), static_cast<int>(groups.size()));
  for (unsigned int i = 0; i < groups.size(); ++i) {
    SCOPED_TRACE("span " + std::to_string(i));
    EXPECT_EQ(regexp.IsMatched(i), groups[i].has_value());
    EXPECT_EQ(regexp.GetMatch(i), groups[i].value_or(""));
  }
}

TEST(RegExpMatch, ReportsEverySpan) {
  // A group in a loop keeps its last round: for "((a)|(b))*" on "ab", round one sets groups 1 and
  // 2 to "a", round two sets 1 and 3 to "b", and group 2 still holds "a". In "(x*)y" group 1
  // matched nothing but took part, so it is "" and not nullopt.
  const MatchCase cases[] = {
      {"(a)|b", "xb", true, {"b", std::nullopt}},
      {"abc", "xyz", false, {std::nullopt}},
      {"x*", "abc", true, {""}},
      {"", "", true, {""}},
      {"(x*)y", "y", true, {"y", ""}},
      {"(a*)b", "aab", true, {"aab", "aa"}},
      {"(a)*", "aaa", true, {"aaa", "a"}},
      {"((a)|(b))*", "ab", true, {"ab", "b", "a", "b"}},
      {"(.*)-(.*)", "a-b-c", true, {"a-b-c", "a-b", "c"}},
      {"$", "ab", true, {""}},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)",
       "abcdefghijk",
       true,
       {"abcdefghijk", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}},
      {"\xE9+", "caf\xE9\xE9s", true, {"\xE9\xE9"}},
      {"([\x80-\xFF]+)z", "ab\x80\xFE\xFFz", true, {"\x80\xFE\xFFz", "\x80\xFE\xFF"}},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.expression) + " on " + c.text);
    CRegExp regexp(c.expression);
    EXPECT_EQ(regexp.Match(c.text), c.matched);
    ExpectSpans(regexp, c.groups);
  }
}

TEST(RegExpMatch, IndexAtOrPastTheCountIsUnsetAndEmpty) {
  CRegExp regexp("(a)(b)");
  ASSERT_TRUE(regexp.Match("ab"));
  const unsigned int count = static_cast<unsigned int>(regexp.GetMatchCount());
  const unsigned int negative_one = static_cast<unsigned int>(-1);
  // The count is 3, so this tries 3, 4 and two values with the top bit set. Compared as signed
  // numbers, those two would be negative and pass as below the count.
  for (unsigned int index : {count, count + 1, negative_one, static_cast<unsigned int>(INT_MIN)}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(regexp.IsMatched(index));
    EXPECT_EQ(regexp.GetMatch(index), "");
  }
}

TEST(RegExpMatch, SecondMatchReplacesTextAndSpans) {
  CRegExp regexp("(a)|b");
  ASSERT_TRUE(regexp.Match("a"));
  ASSERT_TRUE(regexp.Match("xb"));
  // Group 1 was "a" after the first search and takes no part in the second, so a span left over
  // would show here.
  ExpectSpans(regexp, {"b", std::nullopt});
  EXPECT_FALSE(regexp.Match("zzz"));
  EXPECT_FALSE(regexp.IsMatched(0));
}

TEST(RegExpMatch, SpansReferToTheObjectsOwnCopy) {
  CRegExp regexp("b+");
  std::string text = "abbc";
  ASSERT_TRUE(regexp.Match(text));
  // Overwrites the caller's string after the search; spans read against it would give "zz".
  text = "zzzzzzzz";
  EXPECT_EQ(regexp.GetMatch(0), "bb");
}

// ---- Exception -------------------------------------------------------------

TEST(RegExpException, MessageOfEachCode) {
  const struct {
    int code;
    const char* message;
  } cases[] = {
      {0, "no errors detected"},         {5, "no errors detected"},
      {RE_ENOMEM, "out of memory"},      {RE_EINTERNAL, "internal error!"},
      {RE_ETOOLONG, "text over 2147483647 bytes long"},
      {-10, "unknown error code (0xa)!"}, {INT_MIN, "unknown error code (0x80000000)!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const CRegExpException error(c.code);
    const CRegExpException copy = error;
    EXPECT_EQ(copy.GetCode(), c.code);
    EXPECT_EQ(copy.GetErrorMessage(), c.message);
  }
}

// ---- Substring rule ----------------------------------------------------------

TEST(ClampedSubstring, CutsToTheText) {
  const struct {
    long long start;
    long long length;
    const char* expected;
  } cases[] = {
      {0, 3, "abc"},
      {2, 2, "cd"},
      {2, 100, "cdef"},
      {-5, 2, "ab"},
      {-5, 100, "abcdef"},
      {3, -4, ""},
      {3, 0, ""},
      {6, 1, ""},
      {10, 2, ""},
      {1, LLONG_MAX, "bcdef"},
      {LLONG_MIN, LLONG_MAX, "abcdef"},
      {LLONG_MAX, LLONG_MAX, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ", " + std::to_string(c.length));
    EXPECT_EQ(ClampedSubstring("abcdef", c.start, c.length), c.expected);
  }
}

// ---- Nothing left allocated ----------------------------------------------------

class RegExpStorage : public testing::Test {
 protected:
  void SetUp() override { test_allocator::Reset(); }
  // Runs even when an ASSERT ended the test early, so the leak check covers failing paths too.
  void TearDown() override {
    failing_new::Disarm();
    EXPECT_EQ(test_allocator::LiveBlocks(), 0);
    EXPECT_EQ(test_allocator::GuardViolations(), 0);
  }
};

TEST_F(RegExpStorage, MalformedExpressionObtainsNothing) {
  EXPECT_EQ(CodeOfConstructing("(a"), RE_EPAREN);
  // The fault is found before the engine asks for any storage.
  EXPECT_EQ(test_allocator::Allocations(), 0);
}

TEST_F(RegExpStorage, RefusedProgramStorageBecomesOutOfMemory) {
  test_allocator::FailRequest(1);
  EXPECT_EQ(CodeOfConstructing("a(b)c"), RE_ENOMEM);
}

TEST_F(RegExpStorage, RefusedSpanStorageReleasesTheProgramAndPassesBadAllocOn) {
  bool caught = false;
  try {
    // One group makes two spans. This refusal arises in operator new, not in the engine, so it
    // arrives as the exception itself and not as RE_ENOMEM.
    failing_new::FailNextOfSize(2 * sizeof(re_span));
    CRegExp regexp("a(b)c");
  } catch (const failing_new::FailedNew&) {
    caught = true;
  }
  EXPECT_TRUE(caught);
  // Shows the armed size was really requested; a wrong size would leave it waiting.
  EXPECT_FALSE(failing_new::Armed());
  // Only the program had been obtained, so the spans are allocated before the matcher is prepared.
  EXPECT_EQ(test_allocator::Allocations(), 1);
}

// The program, its prepared matcher, the plan its strategy keeps (its groups
// are found in one pass) and the scratch for its searches; a search obtains
// nothing more.
constexpr int kObjectBlocks = 4;

TEST_F(RegExpStorage, ObjectHoldsItsBlocksUntilDestroyed) {
  {
    CRegExp regexp("a(b)c");
    EXPECT_EQ(test_allocator::LiveBlocks(), kObjectBlocks);
    EXPECT_TRUE(regexp.Match("xabc"));
    EXPECT_EQ(test_allocator::LiveBlocks(), kObjectBlocks);
  }
  // Counts every block ever obtained, so a search that freed one and took another would show here
  // though the live count stayed at 4.
  EXPECT_EQ(test_allocator::Allocations(), kObjectBlocks);
}

// The matcher's block (the second request), its strategy's plan (the third)
// or the scratch's (the fourth) refused: out of memory, and what was obtained
// is returned (TearDown).
TEST_F(RegExpStorage, RefusedMatcherOrScratchStorageBecomesOutOfMemory) {
  for (int request : {2, 3, 4}) {
    SCOPED_TRACE(request);
    // Starts the request numbering again, so that each round refuses its own request of the same
    // construction.
    test_allocator::Reset();
    test_allocator::FailRequest(request);
    EXPECT_EQ(CodeOfConstructing("a(b)c"), RE_ENOMEM);
    EXPECT_EQ(test_allocator::LiveBlocks(), 0);
  }
}

// ---- A text past INT32_MAX bytes -------------------------------------------------

// MemAvailable from /proc/meminfo in bytes; 0 where it cannot be read.
std::uint64_t AvailableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  // Each line is a name, a number and mostly a unit; the ignore below drops the rest up to the
  // newline. If the file does not open, the loop never runs and the result is 0, which makes the
  // test skip.
  while (meminfo >> key >> kib) {
    if (key == "MemAvailable:") {
      return kib * 1024;
    }
    meminfo.ignore(64, '\n');
  }
  return 0;
}

// One real text of 2 GiB + 1 bytes: refused with its own code before the
// object copies it, and the object stays usable. Skipped where memory is short.
TEST(RegExpLongText, RefusedBeforeTheCopy) {
  constexpr std::uint64_t kNeeded = std::uint64_t{3} << 30;  // the text, and room to spare
  if (sizeof(void*) < 8 || AvailableMemory() < kNeeded) {
    GTEST_SKIP() << "needs a 64-bit system with 3 GiB of memory available";
  }
  // One byte over the limit, 2147483648. The cast comes before the addition because INT32_MAX + 1
  // overflows an int.
  const std::string text(static_cast<std::size_t>(INT32_MAX) + 1, 'a');
  CRegExp regexp("a");
  try {
    regexp.Match(text);
    ADD_FAILURE() << "searched";
  } catch (const CRegExpException& error) {
    EXPECT_EQ(error.GetCode(), RE_ETOOLONG);
    EXPECT_EQ(error.GetErrorMessage(), "text over 2147483647 bytes long");
  }
  EXPECT_FALSE(regexp.IsMatched(0));
  EXPECT_TRUE(regexp.Match("ba"));
  EXPECT_EQ(regexp.GetMatch(0), "a");
}

}  // namespace
