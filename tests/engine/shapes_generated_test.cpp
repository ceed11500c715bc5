// The shapes answered without the interpreter, on the shared generator's
// expressions: wherever the literal expansion (whole), the class run or the
// one-pass groups take a program, they answer as re_search does from every
// offset of texts made of the expression's own bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "tests/support/generator.h"
#include "tests/support/shapes.h"

namespace {

// Expressions generated, and texts searched for each one a shape takes.
constexpr int kExpressions = 50000;
constexpr int kTexts = 6;
constexpr int kTextLength = 40;

std::string Where(const std::string& expr, const std::string& text, int32_t offset) {
  return expr + " in \"" + text + "\" from " + std::to_string(offset);
}

TEST(GeneratedShapes, AnswerAsTheMatcherDoes) {
  generator::Generator gen(18, generator::kShapes);
  int taken[5] = {};
  for (int n = 0; n < kExpressions; ++n) {
    const std::string expr = gen.Expression();
    re_program* prog = nullptr;
    if (re_compile(&prog, expr.c_str()) != RE_OK) {
      continue;
    }
    const shapes::Shapes takers(prog);
    taken[0] += takers.expanded() ? 1 : 0;
    taken[1] += takers.ran() ? 1 : 0;
    taken[2] += takers.passed() ? 1 : 0;
    taken[3] += takers.tailed() ? 1 : 0;
    taken[4] += takers.alone() ? 1 : 0;
    for (int t = 0; t < kTexts && takers.any(); ++t) {
      const std::string text = gen.TextOf(expr, kTextLength);
      const auto exact = std::make_unique<char[]>(text.size() + 1);
      std::memcpy(exact.get(), text.c_str(), text.size() + 1);
      const auto size = static_cast<int32_t>(text.size());
      for (int32_t offset = 0; offset <= size; ++offset) {
        re_span want[shapes::kSpans];
        const int matched =
            re_search(prog, exact.get(), size, offset, shapes::kSpans, want, nullptr);
        ASSERT_GE(matched, 0) << Where(expr, text, offset);
        ASSERT_EQ(takers.Disagreement(exact.get(), text.size(), static_cast<std::size_t>(offset),
                                      matched, want),
                  "")
            << Where(expr, text, offset);
      }
    }
    re_release(prog);
  }
  // The generator reaches every shape: otherwise this test would test nothing.
  EXPECT_GT(taken[0], 20);
  EXPECT_GT(taken[1], 20);
  EXPECT_GT(taken[2], 20);
  EXPECT_GT(taken[3], 20);
  EXPECT_GT(taken[4], 20);
  RecordProperty("literal_sets", taken[0]);
  RecordProperty("class_runs", taken[1]);
  RecordProperty("one_pass", taken[2]);
  RecordProperty("runs_before_tails", taken[3]);
  RecordProperty("lone_repeats", taken[4]);
}

}  // namespace
