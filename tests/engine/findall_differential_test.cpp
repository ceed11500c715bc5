// Find-all against PCRE2: random expressions of the shared generator in our
// dialect and, by the shared translator, as PCRE2 patterns with the same
// meaning; both engines then find every match of random texts with the one
// find-all loop (tests/support/find_all.h), PCRE2 through its start offset so
// that ^ and word boundaries see the whole text. Every match and every span
// must agree. Our side sees the engine through its public header only.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fuzz/printable.h"
#include "tests/support/dialect_translation.h"
#include "tests/support/find_all.h"
#include "tests/support/generator.h"
#include "tests/support/pcre_oracle.h"

namespace {

// Expressions and texts per run: enough to meet every construct many times
// in a few seconds, even under the sanitizers.
constexpr int kExpressions = 4000;
constexpr int kTextsPerExpression = 6;
constexpr int kMaxTextLength = 24;
// A find-all stops here; far more than a text of kMaxTextLength can hold.
constexpr int kMaxMatches = 100;
// PCRE2's own backtracking limit: a search that hits it is left out.
constexpr uint32_t kPcreMatchLimit = 1000000;

using find_all::Match;

Match MatchOf(const std::vector<re_span>& spans) {
  Match match;
  for (const re_span& s : spans) match.emplace_back(s.start, s.end);
  return match;
}

// Our --all loop: false when a search ended with a code.
bool OurMatches(const re_program* prog, const std::string& text, std::vector<Match>& matches) {
  const int count = re_nsubexp(prog);
  const auto length = static_cast<int32_t>(text.size());
  std::vector<re_span> spans(static_cast<std::size_t>(count));
  return find_all::FindAll(length, kMaxMatches,
                           [&](int32_t offset, Match* match) {
                             spans.assign(spans.size(), re_span{-1, -1});
                             const int result = re_search(prog, text.c_str(), length, offset,
                                                          count, spans.data(), nullptr);
                             *match = MatchOf(spans);
                             return result;
                           },
                           &matches) == 0;
}

// The same loop on PCRE2; false when it hit its match limit.
bool PcreMatches(const pcre2_code* code, int count, const std::string& text,
                 std::vector<Match>& matches) {
  std::vector<re_span> spans;
  return find_all::FindAll(static_cast<int32_t>(text.size()), kMaxMatches,
                           [&](int32_t offset, Match* match) {
                             const int result =
                                 pcre_oracle::Search(code, text, static_cast<std::size_t>(offset),
                                                     count, kPcreMatchLimit, &spans);
                             *match = MatchOf(spans);
                             return result;
                           },
                           &matches) == 0;
}

TEST(FindAllDifferential, EveryMatchAgreesWithPcre2) {
  generator::Generator generate(20261222, generator::kFindAll);
  int compared = 0;
  int matches = 0;
  int expressions = 0;
  for (int e = 0; e < kExpressions; ++e) {
    const std::string expression = generate.Expression();
    const dialect::Translation twin = dialect::Translate(expression);
    re_program* prog = nullptr;
    ASSERT_EQ(re_compile(&prog, expression.c_str()), twin.expected) << Printable(expression);
    if (twin.expected != RE_OK) {
      continue;
    }
    ++expressions;
    const std::unique_ptr<re_program, void (*)(re_program*)> ours(prog, re_release);
    std::string error;
    const pcre_oracle::Code code = pcre_oracle::Compile(twin.pattern, &error);
    ASSERT_NE(code, nullptr) << twin.pattern << ": " << error;
    ASSERT_EQ(re_nsubexp(prog), twin.span_count) << Printable(expression);
    for (int t = 0; t < kTextsPerExpression; ++t) {
      const std::string text = generate.Text(kMaxTextLength);
      std::vector<Match> mine;
      std::vector<Match> theirs;
      if (!OurMatches(prog, text, mine) || !PcreMatches(code.get(), twin.span_count, text, theirs)) {
        continue;
      }
      ++compared;
      matches += static_cast<int>(mine.size());
      ASSERT_EQ(mine, theirs) << "ours " << Printable(expression) << "  pcre2 "
                              << Printable(twin.pattern) << "  text " << Printable(text);
    }
  }
  EXPECT_GT(expressions, kExpressions * 3 / 4);
  EXPECT_GT(compared, expressions * kTextsPerExpression * 9 / 10);
  EXPECT_GT(matches, compared);  // most texts hold several matches
  std::printf("find-all compared on %d texts, %d matches\n", compared, matches);
}

}  // namespace
