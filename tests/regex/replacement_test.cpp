// Replacement templates and CRegExp::Replace on the real engine: what each
// kind of reference gives, how matches advance (empty ones too), and where a
// template that cannot be used is refused.
#include "regex/replacement.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "regex/regexp.h"

namespace {

// ---- Replacing ------------------------------------------------------------

struct ReplaceCase {
  const char* expression;
  std::string text;
  std::string replacement;
  bool every;
  std::string expected;
};

template <std::size_t kCount>
void ExpectReplaced(const ReplaceCase (&cases)[kCount]) {
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(std::string(c.expression) + " / " + c.replacement + " on " + c.text);
    CRegExp regexp(c.expression);
    EXPECT_EQ(regexp.Replace(c.text, c.replacement, c.every), c.expected);
  }
}

TEST(Replace, EveryKindOfReference) {
  const ReplaceCase cases[] = {
      {"b+", "abbcb", "<$0>", true, "a<bb>c<b>"},
      {"b+", "abbcb", "<$0>", false, "a<bb>cb"},
      {"(a)(b)?", "ab a", "[$2$1]", true, "[ba] [a]"},  // group 2 took no part: nothing
      {"(x)", "x", "${1}1", true, "x1"},
      {"x", "axb", "$$", true, "a$b"},
      {"x", "axb", "a$$0", true, "aa$0b"},
      {"x", "axb", "", true, "ab"},
      {"z", "axb", "<$0>", true, "axb"},  // no match: the text as it was
      {"caf\xE9", "un caf\xE9!", "[$0]", true, "un [caf\xE9]!"},
      {"\\w+", "one two", "${0}${0}", true, "oneone twotwo"},
  };
  ExpectReplaced(cases);
}

TEST(Replace, TwoDigitReferencesTakeTwoDigitsAtMost) {
  CRegExp regexp("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)");
  EXPECT_EQ(regexp.Replace("abcdefghijkl", "$12|$10|$1|$123|${12}3"), "l|j|a|l3|l3");
}

// Matches advance as fennick-cli --all finds them: after an empty match the
// next search starts one byte further, and that byte is kept.
TEST(Replace, EmptyMatchesAdvanceOneByte) {
  const ReplaceCase cases[] = {
      {"x*", "axb", "-", true, "-a--b-"},
      {"x*", "", "-", true, "-"},
      {"^", "ab", "-", true, "-ab"},
      {"$", "ab", "-", true, "ab-"},
      {"b*", "abb", "<$0>", true, "<>a<bb><>"},
      {"\\<", "ab cd", "|", true, "|ab |cd"},
  };
  ExpectReplaced(cases);
}

TEST(Replace, SpansAreTheLastMatchs) {
  CRegExp regexp("(\\d)");
  EXPECT_EQ(regexp.Replace("a1b2c", "#"), "a#b#c");
  EXPECT_EQ(regexp.GetMatch(1), "2");
  EXPECT_EQ(regexp.Replace("abc", "#"), "abc");
  EXPECT_FALSE(regexp.IsMatched(0));
}

// ---- Templates that cannot be used --------------------------------------------

struct BadTemplate {
  std::string replacement;
  int group_count;
  int offset;
  std::string message;
};

TEST(ReplacementTemplate, FaultsAreRefusedWithTheirOffset) {
  const char kDollar[] = "\"$\" must be followed by a group number, \"{\" or \"$\"";
  const char kBrace[] = "\"${\" must be followed by a group number and \"}\"";
  const BadTemplate cases[] = {
      {"$", 1, 0, kDollar},
      {"ab$", 1, 2, kDollar},
      {"a$b", 1, 1, kDollar},
      {"$$$", 1, 2, kDollar},
      {"x${", 1, 1, kBrace},
      {"${}", 1, 0, kBrace},
      {"${1", 2, 0, kBrace},
      {"${a}", 2, 0, kBrace},
      {"$1", 1, 0, "the expression has no group 1"},
      {"$0 $2", 2, 3, "the expression has no group 2"},
      {"${128}", 128, 0, "the expression has no group 128"},
      {"${99999999999999999999}", 2, 0, "the expression has no group 1000000"},
      {"$1 $", 1, 0, "the expression has no group 1"},  // the first fault counts
  };
  for (const BadTemplate& c : cases) {
    SCOPED_TRACE(c.replacement);
    const CReplacementTemplate parsed(c.replacement, c.group_count);
    EXPECT_FALSE(parsed.IsValid());
    EXPECT_EQ(parsed.ErrorOffset(), c.offset);
    EXPECT_EQ(parsed.ErrorMessage(), c.message);
  }
}

TEST(ReplacementTemplate, ReplaceThrowsBeforeSearching) {
  CRegExp regexp("(a)");
  ASSERT_TRUE(regexp.Match("a"));
  try {
    regexp.Replace("aaa", "x$2");
    ADD_FAILURE() << "replaced";
  } catch (const CReplacementException& error) {
    EXPECT_EQ(error.GetOffset(), 1);
    EXPECT_EQ(error.GetMessage(), "the expression has no group 2");
  }
  EXPECT_EQ(regexp.GetMatch(1), "a");  // the last search's spans stay
}

}  // namespace
