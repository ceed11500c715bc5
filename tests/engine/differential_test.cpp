// Differential test of the matcher against PCRE2: expressions in our dialect are
// translated, by a parser of their own (tests/support/dialect_translation.h),
// into PCRE2 patterns with the same meaning, and both engines search the same
// texts; every span must agree. Every other way of searching is held to the
// same answers by the equivalence harness on the same texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fuzz/printable.h"
#include "fuzz/search_budget.h"
#include "tests/support/dialect_translation.h"
#include "tests/support/equivalence.h"
#include "tests/support/generator.h"
#include "tests/support/handles.h"
#include "tests/support/pcre_oracle.h"

namespace {

using equivalence::Outcome;
using equivalence::Show;

// One expression against the oracle: compile codes must agree with the
// translation's verdict, and every text must get the same answer from both.
// Returns a description of every disagreement, empty when there is none.
class Comparison {
 public:
  explicit Comparison(const std::string& expression) : expression_(expression) {
    translation_ = dialect::Translate(expression);
    re_program* prog = nullptr;
    compile_result_ = re_compile(&prog, expression.c_str());
    ours_.reset(prog);
    if (compile_result_ != translation_.expected) {
      Report("compile gives " + std::to_string(compile_result_) + ", the dialect says " +
             std::to_string(translation_.expected));
      return;
    }
    if (compile_result_ != RE_OK) {
      return;
    }
    if (re_nsubexp(ours_.get()) != translation_.span_count) {
      Report("re_nsubexp gives " + std::to_string(re_nsubexp(ours_.get())) + ", expected " +
             std::to_string(translation_.span_count));
      return;
    }
    std::string error;
    pcre_ = pcre_oracle::Compile(translation_.pattern, &error);
    if (pcre_ == nullptr) {
      Report("PCRE2 refuses the translation: " + error);
      return;
    }
    harness_ = std::make_unique<equivalence::Harness>(ours_.get());
  }

  bool Searchable() const { return ours_ != nullptr && pcre_ != nullptr && faults_.empty(); }
  bool Refused() const { return compile_result_ != RE_OK; }
  int CompileResult() const { return compile_result_; }

  // regexec with every span; the harness checks what it writes beside them.
  Outcome Ours(const std::string& text) {
    Outcome answer;
    answer.spans.assign(static_cast<std::size_t>(translation_.span_count), re_span{-1, -1});
    answer.result = regexec(ours_.get(), text.c_str(), translation_.span_count, answer.spans.data());
    if (answer.result != 1) {
      answer.spans.assign(answer.spans.size(), re_span{-1, -1});
    }
    return answer;
  }

  // Searches text with both, and every other way of ours from the text's
  // start against the reference; true when PCRE2 found a match.
  bool Search(const std::string& text) {
    if (!Searchable()) {
      return false;
    }
    const Outcome ours = Ours(text);
    Outcome theirs;
    theirs.result =
        pcre_oracle::Search(pcre_.get(), text, 0, translation_.span_count, 0, &theirs.spans);
    if (ours != theirs) {
      Report("text " + Printable(text) + ": ours " + Show(ours) + ", PCRE2 " + Show(theirs));
    }
    const std::string paths = harness_->Check(text, equivalence::kFromStart);
    if (!paths.empty()) {
      Report("text " + Printable(text) + ":\n" + paths);
    }
    return theirs.result == 1;
  }

  const std::string& Faults() const { return faults_; }

 private:
  void Report(const std::string& what) {
    faults_ += "expression " + Printable(expression_) + " (PCRE2 " +
               Printable(translation_.pattern) + "): " + what + "\n";
  }

  std::string expression_;
  dialect::Translation translation_;
  int compile_result_ = RE_OK;
  Program ours_;
  pcre_oracle::Code pcre_;
  std::unique_ptr<equivalence::Harness> harness_;
  std::string faults_;
};

// ---- fixed cases -------------------------------------------------------------

// Expected spans as "s,e" pairs, "-" for an unset group, or "none".
struct FixedCase {
  const char* expression;
  const char* text;
  const char* expected;
};

std::string Expected(const Outcome& answer) {
  if (answer.result != 1) {
    return answer.result == 0 ? "none" : "code " + std::to_string(answer.result);
  }
  std::string text;
  for (const re_span& span : answer.spans) {
    text += text.empty() ? "" : " ";
    text += span.start < 0 ? "-" : std::to_string(span.start) + "," + std::to_string(span.end);
  }
  return text;
}

void CheckFixedCases(const std::vector<FixedCase>& cases) {
  for (const FixedCase& c : cases) {
    Comparison comparison(c.expression);
    ASSERT_TRUE(comparison.Searchable()) << comparison.Faults();
    EXPECT_EQ(Expected(comparison.Ours(c.text)), c.expected)
        << Printable(c.expression) << " on " << Printable(c.text);
    comparison.Search(c.text);
    EXPECT_EQ(comparison.Faults(), "");
  }
}

// Where the dialect and PCRE2's defaults part ways, the translation must carry
// the dialect's meaning; each row pins one such place.
TEST(DifferentialFixed, DialectMeaningsSurviveTranslation) {
  CheckFixedCases({
      {".", "\n", "0,1"},              // '.' takes a newline
      {"a$", "a\n", "none"},           // '$' only at the very end
      {"$", "ab", "2,2"},              // the end itself is tried
      {"x|^b", "ab", "none"},          // '^' only at the very start
      {"[\\d]", "d", "0,1"},           // the backslash is a set member
      {"[\\d]", "5", "none"},          //
      {"[]a]", "]", "0,1"},            // ']' first is a member
      {"[^-a]", "-a-b", "3,4"},        //
      {"[a-c-e]", "d", "0,1"},         // a range's high end starts the next range
      {"[\x61-\xE9]", "\xC0", "0,1"},  // ranges compare unsigned bytes
      {"\\>", " x", "0,0"},            // the current character only
      {"\\>", "ab cd", "2,2"},         //
      {"\\>", "", "0,0"},              //
      {"the\\>", "theory", "none"},    //
      {"\\<the\\>", "other the", "6,9"},
      {"\\b+", "a \t b", "1,4"},     // \b is a blank, not a boundary
      {"\\t", "t", "0,1"},           // unknown escapes are the character itself
      {"\\W", "\xE9", "0,1"},        // complements take 0x80-0xFF
      {"\\C", "\x7F", "none"},       //
      {"\\S+", "a\xFF b", "0,2"},    //
      {"\\n+", "a!/:@[`{~", "1,9"},  // \n is punctuation
      {"x{2}", "x{2}", "0,4"},       // no counted repetitions
      {"abc*", "abx", "0,2"},        // the quantifier takes the last character only
      {"abc*", "abccc", "0,5"},
  });
}

TEST(DifferentialFixed, BacktrackingOrderAndGroupSpans) {
  CheckFixedCases({
      {"a|ab", "ab", "0,1"},  // first way, not longest
      {"(a*)b", "aab", "0,3 0,2"},
      {"(a)*", "aaa", "0,3 2,3"},               // the last pass wins
      {"((a)|(b))*", "ab", "0,2 1,2 0,1 1,2"},  // group 2 keeps an earlier pass
      {"(a(b)?)+", "aba", "0,3 2,3 1,2"},
      {"(a)|b", "b", "0,1 -"},
      {"(.*)-(.*)", "a-b-c", "0,5 0,3 4,5"},
      {"a*ab", "aaab", "0,4"},
      {"a*", "baaa", "0,0"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "abcdefghijk",
       "0,11 0,1 1,2 2,3 3,4 4,5 5,6 6,7 7,8 8,9 9,10 10,11"},
      {"a*bcd", "xxbcd", "2,5"},
      {"\\c*", "", "0,0"},
      {"()", "", "0,0 0,0"},
      {"(x*)y", "y", "0,1 0,0"},
  });
}

// Compile verdicts: the translation must predict each, and the compiler give it.
TEST(DifferentialFixed, RefusalsMatchTheDialect) {
  struct Row {
    const char* expression;
    int code;
  };
  const Row rows[] = {
      {"()*", RE_EQUANT},   {"()+", RE_EQUANT},   {"()?", RE_OK},        {"a**", RE_EQUANT},
      {"a*?", RE_EQUANT},   {"*a", RE_EQUANT},    {"(*a)", RE_EQUANT},   {"^*", RE_EQUANT},
      {"(a?)*", RE_EQUANT}, {"(a|)+", RE_EQUANT}, {"(a+)*", RE_OK},      {"$?", RE_OK},
      {"\\<*", RE_EQUANT},  {")", RE_EPAREN},     {"a)", RE_EPAREN},     {"(a", RE_EPAREN},
      {"[]", RE_EBRACKET},  {"[a", RE_EBRACKET},  {"[a-\\]", RE_ERANGE}, {"[z-a]", RE_ERANGE},
      {"[a--]", RE_ERANGE}, {"\\", RE_EESCAPE},   {"a|", RE_OK},         {"|", RE_OK},
      {"[z-a", RE_ERANGE},  {"(a**", RE_EQUANT},  {"[--a]", RE_OK},      {"[a-]", RE_OK},
  };
  for (const Row& row : rows) {
    Comparison comparison(row.expression);
    EXPECT_EQ(comparison.CompileResult(), row.code) << Printable(row.expression);
    EXPECT_EQ(comparison.Faults(), "");
  }
}

// ---- generated cases -----------------------------------------------------------

// Overridable for longer runs: FENNICK_DIFF_SEED and FENNICK_DIFF_CASES.
constexpr unsigned kDefaultSeed = 20240607;
constexpr int kDefaultExpressions = 20000;  // a few seconds, even under the sanitizers
constexpr int kShortTexts = 8;              // per expression, up to kShortTextLength
constexpr int kLongTexts = 2;               // per expression, up to kLongTextLength
constexpr int kOwnTexts = 4;  // per expression, of its own bytes, up to kLongTextLength
constexpr int kShortTextLength = 8;
constexpr int kLongTextLength = 40;     // long enough for runs, loops and late starts
constexpr int kMaxReportedFaults = 25;  // the first few say it all
// Backtracking steps one search may plausibly take: our matcher has no bound on
// its work, so expressions with many choices get shorter texts (see
// search_budget.h). About a millisecond.
constexpr double kSearchBudget = 1e6;

unsigned long EnvironmentNumber(const char* name, unsigned long fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoul(value, nullptr, 10) : fallback;
}

TEST(DifferentialGenerated, EverySpanAgreesWithPcre2) {
  const unsigned seed = static_cast<unsigned>(EnvironmentNumber("FENNICK_DIFF_SEED", kDefaultSeed));
  const int expressions =
      static_cast<int>(EnvironmentNumber("FENNICK_DIFF_CASES", kDefaultExpressions));
  generator::Generator generator(seed, generator::kDialect);
  int faults = 0;
  int searched = 0;
  int matched = 0;
  int refused = 0;
  int skipped = 0;
  for (int i = 0; i < expressions && faults < kMaxReportedFaults; ++i) {
    const std::string expression = generator.Expression();
    Comparison comparison(expression);
    if (comparison.Refused()) {
      ++refused;
    }
    const int cap =
        static_cast<int>(fennick_budget::TextLengthCap(expression, kSearchBudget, kLongTextLength));
    // Many '?' and '|' make a failing search exponential in the expression
    // alone: such an expression is only compiled, never searched.
    const bool affordable = fennick_budget::FitsBudget(expression, kSearchBudget);
    skipped += affordable || !comparison.Searchable() ? 0 : 1;
    for (int t = 0;
         t < kShortTexts + kLongTexts + kOwnTexts && comparison.Searchable() && affordable; ++t) {
      const std::string text = t < kShortTexts ? generator.Text(std::min(cap, kShortTextLength))
                               : t < kShortTexts + kLongTexts
                                   ? generator.Text(std::min(cap, kLongTextLength))
                                   : generator.TextOf(expression, std::min(cap, kLongTextLength));
      matched += comparison.Search(text) ? 1 : 0;
      ++searched;
    }
    if (!comparison.Faults().empty()) {
      ++faults;
      ADD_FAILURE() << "seed " << seed << ", case " << i << ": " << comparison.Faults();
    }
  }
  std::printf(
      "differential: seed %u, %d expressions (%d refused, %d too costly to search), %d texts "
      "searched, %d matched\n",
      seed, expressions, refused, skipped, searched, matched);
  // A generator gone wrong would pass trivially: every kind must be common.
  EXPECT_GT(searched, expressions * 4) << "too few expressions compiled";
  EXPECT_GT(refused, expressions / 20) << "too few refusals generated";
  EXPECT_GT(matched, searched / 5) << "too few matches";
  EXPECT_LT(matched, searched - searched / 5) << "too few texts without a match";
}

}  // namespace
