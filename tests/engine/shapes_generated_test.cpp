// The shapes answered without the interpreter, on the shared generator's
// expressions: wherever the literal expansion (whole), the class run or the
// one-pass groups take a program, they answer as re_search does from every
// offset of texts made of the expression's own bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/class_run.h"
#include "engine/engine.h"
#include "engine/literal_set.h"
#include "engine/one_pass.h"
#include "tests/support/generator.h"

namespace {

// Expressions generated, and texts searched for each one a shape takes.
constexpr int kExpressions = 50000;
constexpr int kTexts = 6;
constexpr int kTextLength = 40;
// Spans compared for the one-pass groups: its bound and one entry past it.
constexpr int kSpans = RE_ONE_PASS_MAX_GROUPS + 1;

std::string Where(const std::string& expr, const std::string& text, int32_t offset) {
  return expr + " in \"" + text + "\" from " + std::to_string(offset);
}

TEST(GeneratedShapes, AnswerAsTheMatcherDoes) {
  generator::Generator gen(18, generator::kShapes);
  int taken[3] = {};
  for (int n = 0; n < kExpressions; ++n) {
    const std::string expr = gen.Expression();
    re_program* prog = nullptr;
    if (re_compile(&prog, expr.c_str()) != RE_OK) {
      continue;
    }
    re_literal_expansion expansion{};
    re_literal_set set;
    bool expanded = re_expand_literals(prog, &expansion) && expansion.whole;
    if (expanded) {
      const char* pointers[RE_LITSET_MAX];
      for (int i = 0; i < expansion.count; ++i) {
        pointers[i] = expansion.bytes[i];
      }
      expanded = set.assign(pointers, expansion.lengths, expansion.count);
    }
    re_class_run run;
    const bool ran = run.assign(prog);
    re_one_pass pass;
    const bool passed = pass.assign(prog);
    taken[0] += expanded ? 1 : 0;
    taken[1] += ran ? 1 : 0;
    taken[2] += passed ? 1 : 0;
    for (int t = 0; t < kTexts && (expanded || ran || passed); ++t) {
      const std::string text = gen.TextOf(expr, kTextLength);
      const auto exact = std::make_unique<char[]>(text.size() + 1);
      std::memcpy(exact.get(), text.c_str(), text.size() + 1);
      const auto size = static_cast<int32_t>(text.size());
      for (int32_t offset = 0; offset <= size; ++offset) {
        re_span want[kSpans];
        const int matched = re_search(prog, exact.get(), size, offset, kSpans, want, nullptr);
        ASSERT_GE(matched, 0) << Where(expr, text, offset);
        const auto from = static_cast<std::size_t>(offset);
        if (expanded) {
          re_litset_hit hit{};
          const bool found = set.find(exact.get(), text.size(), from, &hit);
          ASSERT_EQ(found, matched == 1) << "literal set: " << Where(expr, text, offset);
          if (found) {
            EXPECT_EQ(static_cast<int32_t>(hit.start), want[0].start) << Where(expr, text, offset);
            EXPECT_EQ(static_cast<int32_t>(hit.start) + expansion.lengths[hit.literal], want[0].end)
                << Where(expr, text, offset);
          }
        }
        if (ran) {
          std::size_t start = 0;
          std::size_t end = 0;
          const bool found = run.find(exact.get(), text.size(), from, &start, &end);
          ASSERT_EQ(found, matched == 1) << "class run: " << Where(expr, text, offset);
          if (found) {
            EXPECT_EQ(static_cast<int32_t>(start), want[0].start) << Where(expr, text, offset);
            EXPECT_EQ(static_cast<int32_t>(end), want[0].end) << Where(expr, text, offset);
          }
        }
        if (passed) {
          re_span got[kSpans];
          std::size_t resume = 0;
          const int found =
              pass.find(exact.get(), text.size(), from, kSpans, got, ~std::size_t{0}, &resume);
          ASSERT_EQ(found, matched) << "one pass: " << Where(expr, text, offset);
          for (int i = 0; found == 1 && i < kSpans; ++i) {
            EXPECT_EQ(got[i].start, want[i].start) << i << ": " << Where(expr, text, offset);
            EXPECT_EQ(got[i].end, want[i].end) << i << ": " << Where(expr, text, offset);
          }
        }
      }
    }
    re_release(prog);
  }
  // The generator reaches every shape: otherwise this test would test nothing.
  EXPECT_GT(taken[0], 20);
  EXPECT_GT(taken[1], 20);
  EXPECT_GT(taken[2], 20);
  RecordProperty("literal_sets", taken[0]);
  RecordProperty("class_runs", taken[1]);
  RecordProperty("one_pass", taken[2]);
}

}  // namespace
