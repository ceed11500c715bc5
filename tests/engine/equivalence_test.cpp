// Every way of searching against the plain reference backtracker, from every
// offset (tests/support/equivalence.h), on chosen cases; and the reference's
// own answers, worked out by hand, so that the harness stands on something.
#include "tests/support/equivalence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cases.h"
#include "tests/support/generator.h"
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
      {"(a)*", "aaa", 0, "result 1 (0,3) (2,3)"},                   // the last pass
      {"((a)|(b))*", "ab", 0, "result 1 (0,2) (1,2) (0,1) (1,2)"},  // an earlier pass kept
      {"(a(b)?)+", "aba", 0, "result 1 (0,3) (2,3) (1,2)"},
      {"(a)|b", "b", 0, "result 1 (0,1) (-1,-1)"},
      {"a*", "baaa", 0, "result 1 (0,0)"},
      {"$", "ab", 0, "result 1 (2,2)"},
      {"^a", "aa", 1, "result 0 (-1,-1)"},    // ^ is the text's start, not the offset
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

// Every row of the shared table, on its own texts and the common ones.
TEST(EveryPath, ChosenCasesFromEveryOffset) {
  for (const cases::Chosen& chosen : cases::ChosenCases()) {
    std::vector<std::string> texts = chosen.texts;
    texts.insert(texts.end(), cases::CommonTexts().begin(), cases::CommonTexts().end());
    EXPECT_EQ(equivalence::CheckExpression(chosen.expr, texts), "") << chosen.what;
  }
}

// Every row of the shared table compiled with each option, on texts where
// the options show.
TEST(EveryPath, ChosenCasesUnderEveryOption) {
  for (const equivalence::CompileOption& option : equivalence::CompileOptions()) {
    for (const cases::Chosen& chosen : cases::ChosenCases()) {
      std::vector<std::string> texts = chosen.texts;
      texts.insert(texts.end(), cases::OptionTexts().begin(), cases::OptionTexts().end());
      EXPECT_EQ(equivalence::CheckExpression(chosen.expr, texts, equivalence::Coverage{},
                                             option.options),
                "")
          << chosen.what << ", " << option.name;
    }
  }
}

// Expressions whose shape the scans settle, on short texts of their bytes:
// every offset meets every shortcut's edge.
TEST(EveryPath, ShortcutShapesOnGeneratedTexts) {
  const char* exprs[] = {"ab",       "ba(a|b)*", "^ab",   "^a(b)",     "[ab]b(a)",
                         "(a)(b)+a", "a\\wb",    "ab|ba", "[ab]a|bb$", "(ab|b)a|a",
                         "b(a+)b",   "ab*a",     "a(b)*b"};
  generator::Generator generate(41, generator::kShapes);
  std::vector<std::string> texts;
  for (int round = 0; round < 300; ++round) {
    texts.push_back(generate.TextFrom("ab ", 11));
  }
  for (const char* expr : exprs) {
    EXPECT_EQ(equivalence::CheckExpression(expr, texts), "");
  }
}

// The shapes that strategies answer without the interpreter (literal sets,
// a run between literals, groups in one pass), and their near misses, on
// texts of their bytes.
TEST(EveryPath, LiteralShapesOnGeneratedTexts) {
  const char* exprs[] = {"ab|ba",      "[Aa]b|b[Aa]", "(ab|a)(b|ba)", "ab\\>|b a", "a?b|ba",
                         "ab[ab]*|ba", "a[b ]*a",     "a[b ]+ba",     "A[ab]*b",   "(a+) (b+)",
                         "(a+)b",      "a(b*)(a)",    "(a+)a"};
  generator::Generator generate(18, generator::kShapes);
  std::vector<std::string> texts;
  for (int round = 0; round < 200; ++round) {
    texts.push_back(generate.TextFrom("abAB ", 13));
  }
  for (const char* expr : exprs) {
    EXPECT_EQ(equivalence::CheckExpression(expr, texts), "");
  }
}

// The shared generator's expressions, from every offset.
TEST(EveryPath, GeneratedExpressionsFromEveryOffset) {
  constexpr int kExpressions = 1500;
  constexpr int kTexts = 4;
  constexpr int kLongestText = 16;
  generator::Generator generate(20261225, generator::kShapes);
  int checked = 0;
  for (int i = 0; i < kExpressions; ++i) {
    const std::string expr = generate.Expression();
    // Each expression compiled with the next row's options.
    const auto& options = equivalence::CompileOptions();
    const equivalence::CompileOption& option = options[static_cast<std::size_t>(i) % options.size()];
    re_program* prog = nullptr;
    if (re_compile_with(&prog, expr.c_str(), option.options, nullptr) != RE_OK) {
      continue;
    }
    std::vector<std::string> texts;
    for (int t = 0; t < kTexts; ++t) {
      texts.push_back(t % 2 == 0 ? generate.Text(kLongestText)
                                 : generate.TextOf(expr, kLongestText));
    }
    re_release(prog);
    ASSERT_EQ(equivalence::CheckExpression(expr, texts, equivalence::Coverage{}, option.options),
              "")
        << option.name;
    ++checked;
  }
  EXPECT_GT(checked, kExpressions / 2);
}

// ---- former bugs ---------------------------------------------------------------

TEST(FormerBugs, EachRowNamesItsFault) {
  struct Row {
    const char* expr;
    unsigned options;
    const char* text;
    const char* fault;
  };
  const Row rows[] = {
      {"xax", RE_OPT_ICASE, "_ aabb_a1_b",
       "the lazy DFA searched a folded must-text's member list as its bytes, past the text's NUL"},
      {"the", RE_OPT_ICASE, "the theme, then",
       "the lazy DFA wrote the spans where the folded must-text is missing from the offset on"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(equivalence::CheckExpression(row.expr, {row.text}, equivalence::Coverage{},
                                           row.options),
              "")
        << row.fault;
  }
}

}  // namespace
