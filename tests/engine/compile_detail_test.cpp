// re_compile_detailed: for each way a compile fails, the offset at which the
// compiler stopped and its own words; and that it answers as re_compile does.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/program_fixture.h"

namespace {

// The longest plain literal that fits: code is the magic byte, the top ALT,
// the LITERAL's header, its characters and NUL, and END, within RE_MAX_CODE.
constexpr int kLongestLiteral = RE_MAX_CODE - 1 - 3 * RE_NODE_HEADER - 1;

std::string Groups(int n) {
  std::string expr;
  for (int i = 0; i < n; ++i) expr += "(a)";
  return expr;
}

struct DetailCase {
  const char* title;
  std::string expr;
  int code;
  int32_t offset;
  const char* detail;  // null on success
};

TEST(CompileDetail, WhereAndWhyTheCompilerStopped) {
  const DetailCase cases[] = {
      {"compiles", "a(b|c)*d", RE_OK, -1, nullptr},
      {"unterminated group", "(ab", RE_EPAREN, 3, "unterminated ()"},
      {"unmatched close", "ab)c", RE_EPAREN, 2, "unmatched ()"},
      {"quantifier first", "*a", RE_EQUANT, 0, "?+* follows nothing"},
      {"quantifier after a bar", "a|+", RE_EQUANT, 2, "?+* follows nothing"},
      {"operand could be empty", "(a*)*", RE_EQUANT, 4, "*+ operand could be empty"},
      {"nested quantifiers", "a*?", RE_EQUANT, 2, "nested *?+"},
      {"unmatched bracket", "x[ab", RE_EBRACKET, 4, "unmatched []"},
      {"reversed range", "[z-a]", RE_ERANGE, 3, "invalid [] range"},
      {"trailing backslash", "ab\\", RE_EESCAPE, 3, "trailing \\"},
      // The 128th group's parenthesis.
      {"128 groups", Groups(128), RE_ETOOBIG, 3 * 127, "Too many ()"},
      {"127 groups", Groups(127), RE_OK, -1, nullptr},
      {"literal too long", std::string(kLongestLiteral + 1, 'a'), RE_ETOOBIG, -1, "regexp too big"},
      {"longest literal", std::string(kLongestLiteral, 'a'), RE_OK, -1, nullptr},
  };
  for (const DetailCase& c : cases) {
    SCOPED_TRACE(c.title);
    re_program* prog = nullptr;
    re_compile_detail detail{77, "untouched"};
    EXPECT_EQ(re_compile_detailed(&prog, c.expr.c_str(), &detail), c.code);
    EXPECT_EQ(detail.offset, c.offset);
    if (c.detail == nullptr) {
      EXPECT_EQ(detail.detail, nullptr);
    } else {
      ASSERT_NE(detail.detail, nullptr);
      EXPECT_STREQ(detail.detail, c.detail);
    }
    EXPECT_EQ(prog != nullptr, c.code == RE_OK);
    re_release(prog);
    // re_compile gives the same code, and needs no record.
    prog = nullptr;
    EXPECT_EQ(re_compile(&prog, c.expr.c_str()), c.code);
    re_release(prog);
    EXPECT_EQ(re_compile_detailed(&prog, c.expr.c_str(), nullptr), c.code);
    re_release(prog);
  }
}

TEST(CompileDetail, InvalidArguments) {
  re_compile_detail detail{77, nullptr};
  re_program* prog = nullptr;
  EXPECT_EQ(re_compile_detailed(&prog, nullptr, &detail), RE_EINVAL);
  EXPECT_EQ(detail.offset, -1);
  EXPECT_STREQ(detail.detail, "Invalid expression");
  EXPECT_EQ(re_compile_detailed(nullptr, "a", &detail), RE_EINVAL);
  EXPECT_STREQ(detail.detail, "Invalid out regexp pointer");
}

TEST(CompileDetail, OutOfStorage) {
  re_compile_detail detail{77, nullptr};
  re_program* prog = nullptr;
  test_allocator::Reset();
  test_allocator::FailRequest(1);
  EXPECT_EQ(re_compile_detailed(&prog, "abc", &detail), RE_ENOMEM);
  EXPECT_EQ(detail.offset, -1);
  EXPECT_STREQ(detail.detail, "out of space");
  test_allocator::Reset();
}

}  // namespace
