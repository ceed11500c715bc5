// End-to-end tests of the real Fennick.exe under Wine: another process types
// into its fields, presses its buttons, reads its results box and waits for
// its exit code, as a user would see the program behave.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/win/resource.h"
#include "app/winkit/centre_rule.h"
#include "tests/win/fennick_process.h"
#include "tests/win/probe_client.h"

namespace {

using Lines = std::vector<std::string>;

// ---- Try it: one program, one case after another ---------------------------

struct CTryItCase {
  const char* name;
  std::string expression;
  std::string subject;
  Lines lines;
};

const CTryItCase kTryItCases[] = {
    {"both fields empty: one empty line", "", "", {""}},
    {"a lone quantifier", "*", "", {"Regexp Error: quantifier operator invalid"}},
    {"an open parenthesis", "(", "", {"Regexp Error: parenteses () not balanced"}},
    {"no match", "z", "abc", {"No match"}},
    {"the second alternative: the first group unset", "(a)|(b)", "b", {"b", "-", "b"}},
    {"a group that matched empty text is an empty line", "(x*)y", "y", {"y", ""}},
    {"one line per group, whatever the text", "(a)(b)(c)", "xxabcxx", {"abc", "a", "b", "c"}},
    {"the leftmost match wins", "b+", "abbcbbb", {"bb"}},
    {"an 8-bit character passes through", "caf\xe9", "un caf\xe9", {"caf\xe9"}},
};

class TryItTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_program = new CFennickProcess(); }
  static void TearDownTestSuite() {
    delete s_program;
    s_program = nullptr;
  }
  static CFennickProcess* s_program;
};
CFennickProcess* TryItTest::s_program = nullptr;

TEST_F(TryItTest, EachCaseShowsItsLinesWithTheFirstSelected) {
  ASSERT_NE(s_program->Main(), nullptr);
  for (const CTryItCase& c : kTryItCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(s_program->TryIt(c.expression, c.subject), c.lines);
    EXPECT_EQ(s_program->SelectedLine(), 0);
    EXPECT_EQ(WindowText(s_program->Item(IDC_RESULTS)), c.lines[0]);
  }
}

}  // namespace
