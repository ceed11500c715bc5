// Every way of searching against the plain reference backtracker, from every
// offset (tests/support/equivalence.h), on chosen cases; and the reference's
// own answers, worked out by hand, so that the harness stands on something.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/equivalence.h"
#include "tests/support/reference_search.h"

namespace {

using equivalence::Show;

// ---- the reference ----------------------------------------------------------------

std::string ReferenceOf(const char* expr, const std::string& text, int32_t offset) {
  re_program* prog = nullptr;
  if (re_compile(&prog, expr) != RE_OK) {
    return "refused";
  }
  const std::string shown = Show(equivalence::Reference(prog, text, offset));
  re_release(prog);
  return shown;
}

TEST(Reference, GivesTheDialectsAnswers) {
  struct Row {
    const char* expr;
    const char* text;
    int32_t offset;
    const char* want;
  };
  const Row rows[] = {
      {"a|ab", "ab", 0, "result 1 (0,1)"},  // the first way, not the longest
      {"(a*)b", "aab", 0, "result 1 (0,3) (0,2)"},
      {"(a)*", "aaa", 0, "result 1 (0,3) (2,3)"},                       // the last pass
      {"((a)|(b))*", "ab", 0, "result 1 (0,2) (1,2) (0,1) (1,2)"},     // an earlier pass kept
      {"(a(b)?)+", "aba", 0, "result 1 (0,3) (2,3) (1,2)"},
      {"(a)|b", "b", 0, "result 1 (0,1) (-1,-1)"},
      {"a*", "baaa", 0, "result 1 (0,0)"},
      {"$", "ab", 0, "result 1 (2,2)"},
      {"^a", "aa", 1, "result 0 (-1,-1)"},   // ^ is the text's start, not the offset
      {"\\<b", "ab b", 1, "result 1 (3,4)"},  // \< sees the byte before the offset
      {"\\>", " x", 0, "result 1 (0,0)"},
      {"[^a]+", "ab\xE9!", 0, "result 1 (1,4)"},
      {"\\W", "ab\xE9", 0, "result 1 (2,3)"},
      {"x(y+)z", "xyyz", 1, "result 0 (-1,-1) (-1,-1)"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "abcdefghijk", 0,
       "result 1 (0,11) (0,1) (1,2) (2,3) (3,4) (4,5) (5,6) (6,7) (7,8) (8,9) (9,10) (10,11)"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReferenceOf(row.expr, row.text, row.offset), row.want)
        << row.expr << " on '" << row.text << "' from " << row.offset;
  }
}

// ---- every way of searching --------------------------------------------------------

TEST(EveryPath, ChosenCasesFromEveryOffset) {
  struct Case {
    const char* expr;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"the", {"the theme, then", "", "th"}},
      {"Sherlock Holmes", {"Sherlock, Sherlock Holmes.", "Holmes Sherlock"}},
      {"a*bcd", {"xxbcd", "aaab", "abcdbcd"}},
      {"(a|b)*c", {"ababc", "abab", "c"}},
      {"^From ", {"From here", "x From "}},
      {"\\<the\\>", {"other the", "the theory the"}},
      {"([A-Z][a-z]+) ([A-Z][a-z]+)", {"I saw Mr Holmes and Dr Watson, A B"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equivalence::CheckExpression(c.expr, c.texts), "");
  }
}

}  // namespace
