// The backtracking stack: ordinary searches keep to the block inside the
// match state, deep ones grow it on the heap and free every block, and a
// refused block or the size cap ends the search with RE_ENOMEM, never with a
// wrong answer.
#include <gtest/gtest.h>

#include <string>

#include "engine/match_state.h"
#include "tests/engine/program_fixture.h"
#include "tests/support/test_allocator.h"

namespace {

std::string Passes(const char* unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) {
    text += unit;
  }
  return text;
}

// Without the memo, every allocation of a search is a block of its stack.
re_match_options StackOnly(std::size_t max_bytes = RE_STACK_MAX_BYTES) {
  re_match_options options;
  options.memo = false;
  options.stack_max_bytes = max_bytes;
  return options;
}

int SearchWith(const re_program* prog, const std::string& text, re_span* spans, int nspans,
               const re_match_options& options) {
  return re_search_with(prog, text.c_str(), -1, 0, nspans, spans, nullptr, options);
}

// ---- growth ---------------------------------------------------------------------

TEST(BacktrackStack, DeepSearchesGrowItAndFreeEveryBlock) {
  struct Case {
    const char* expr;
    std::string text;
    re_span group;  // the last pass
  };
  const Case cases[] = {
      {"(ab)*", Passes("ab", 100000), {199998, 200000}},
      {"(a|b)*c", Passes("ab", 100000) + "c", {199999, 200000}},
      {"((ab)|x)*$", Passes("ab", 100000), {199998, 200000}},
  };
  for (const Case& c : cases) {
    const Compiled compiled = CompileExpr(c.expr);
    ASSERT_EQ(compiled.code, RE_OK) << c.expr;
    const int live = test_allocator::LiveBlocks();
    test_allocator::Reset();
    re_span spans[3] = {};
    ASSERT_EQ(SearchWith(compiled.program.get(), c.text, spans, 2, StackOnly()), 1) << c.expr;
    EXPECT_EQ(spans[0].end, static_cast<int32_t>(c.text.size())) << c.expr;
    EXPECT_EQ(spans[1].start, c.group.start) << c.expr;
    EXPECT_EQ(spans[1].end, c.group.end) << c.expr;
    EXPECT_GT(test_allocator::Allocations(), 3) << c.expr << ": the stack never grew";
    EXPECT_EQ(test_allocator::LiveBlocks(), live) << c.expr;
    EXPECT_EQ(test_allocator::GuardViolations(), 0) << c.expr;
  }
}

// ---- refusals -------------------------------------------------------------------

// Each growth refused in turn: RE_ENOMEM, the spans left unset, nothing held.
TEST(BacktrackStack, EveryRefusedGrowthEndsTheSearchWithOutOfMemory) {
  const Compiled compiled = CompileExpr("(a|b)*c");
  ASSERT_EQ(compiled.code, RE_OK);
  const std::string text = Passes("ab", 50000) + "c";
  test_allocator::Reset();
  re_span spans[2] = {};
  ASSERT_EQ(SearchWith(compiled.program.get(), text, spans, 2, StackOnly()), 1);
  const int growths = test_allocator::Allocations();
  ASSERT_GT(growths, 3);
  for (int refused = 1; refused <= growths; ++refused) {
    const int live = test_allocator::LiveBlocks();
    test_allocator::Reset();
    test_allocator::FailRequest(refused);
    const int result = SearchWith(compiled.program.get(), text, spans, 2, StackOnly());
    test_allocator::FailRequest(0);
    EXPECT_EQ(result, RE_ENOMEM) << "refusing growth " << refused;
    EXPECT_EQ(spans[0].start, -1) << "refusing growth " << refused;
    EXPECT_EQ(spans[1].start, -1) << "refusing growth " << refused;
    EXPECT_EQ(test_allocator::LiveBlocks(), live) << "refusing growth " << refused;
  }
}

// With the memo as well, only a refused stack block can end a search early.
TEST(BacktrackStack, RefusalsWithTheMemoGiveTheAnswerOrOutOfMemory) {
  const Compiled compiled = CompileExpr("(a|aa)*c");
  ASSERT_EQ(compiled.code, RE_OK);
  const std::string text = std::string(40000, 'a') + "c";
  re_match_options defaults;
  for (int refused = 1; refused <= 12; ++refused) {
    test_allocator::Reset();
    test_allocator::FailRequest(refused);
    re_span spans[2] = {};
    const int result = SearchWith(compiled.program.get(), text, spans, 2, defaults);
    test_allocator::FailRequest(0);
    EXPECT_TRUE(result == 1 || result == RE_ENOMEM) << "refusing request " << refused;
    if (result == 1) {
      EXPECT_EQ(spans[0].start, 0);
      EXPECT_EQ(spans[0].end, 40001);
    }
  }
}

// ---- the cap ----------------------------------------------------------------------

TEST(BacktrackStack, TheCapEndsADeeperSearchWithOutOfMemory) {
  const Compiled compiled = CompileExpr("(ab)*");
  ASSERT_EQ(compiled.code, RE_OK);
  constexpr std::size_t kCap = std::size_t{64} << 10;
  struct Case {
    int passes;
    int result;
  };
  // 24 bytes a pass: the 4 KiB inside the state and 64 KiB on the heap hold
  // about 2,900 passes; blocks double, so the cap falls a little short of that.
  const Case cases[] = {{100, 1}, {1000, 1}, {3000, RE_ENOMEM}, {100000, RE_ENOMEM}};
  for (const Case& c : cases) {
    const int live = test_allocator::LiveBlocks();
    re_span spans[2] = {};
    EXPECT_EQ(SearchWith(compiled.program.get(), Passes("ab", c.passes), spans, 2, StackOnly(kCap)),
              c.result)
        << c.passes << " passes";
    EXPECT_EQ(test_allocator::LiveBlocks(), live);
  }
}

}  // namespace
