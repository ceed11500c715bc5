// fennick-cli's argument parsing: which run each command line asks for, with
// which expression and text, and which command lines are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli/options.h"

namespace {

using Arguments = std::vector<std::string>;

TEST(CliArguments, AcceptedCommandLines) {
  const struct {
    Arguments arguments;
    CliMode mode;
    bool spans;
    const char* expression;
    bool from_stdin;
    const char* text;
  } cases[] = {
      {{}, CliMode::kInteractive, false, "", true, ""},
      {{"a"}, CliMode::kTryIt, false, "a", true, ""},
      {{"a", "-"}, CliMode::kTryIt, false, "a", true, ""},
      {{"a", "b"}, CliMode::kTryIt, false, "a", false, "b"},
      {{"a", ""}, CliMode::kTryIt, false, "a", false, ""},
      {{"", "b"}, CliMode::kTryIt, false, "", false, "b"},
      {{"-", "-"}, CliMode::kTryIt, false, "-", true, ""},
      {{"--spans", "a", "b"}, CliMode::kTryIt, true, "a", false, "b"},
      {{"a", "b", "--spans"}, CliMode::kTryIt, true, "a", false, "b"},
      {{"--", "--spans", "-b"}, CliMode::kTryIt, false, "--spans", false, "-b"},
      {{"--", "a", "--"}, CliMode::kTryIt, false, "a", false, "--"},
      {{"--dump", "a"}, CliMode::kDump, false, "a", true, ""},
      {{"--dump", "--help"}, CliMode::kHelp, false, "", true, ""},
      {{"--help", "--dump", "x"}, CliMode::kHelp, false, "", true, ""},
      {{"--version", "a", "b", "c"}, CliMode::kVersion, false, "", true, ""},
      {{"--help", "--version"}, CliMode::kHelp, false, "", true, ""},
  };
  for (const auto& c : cases) {
    std::string title;
    for (const std::string& argument : c.arguments) {
      title += "[" + argument + "]";
    }
    SCOPED_TRACE(title);
    const CliParse parse = ParseArguments(c.arguments);
    ASSERT_TRUE(parse.m_ok) << parse.m_error;
    EXPECT_EQ(parse.m_options.m_mode, c.mode);
    EXPECT_EQ(parse.m_options.m_spans, c.spans);
    EXPECT_EQ(parse.m_options.m_expression, c.expression);
    EXPECT_EQ(parse.m_options.m_text_from_stdin, c.from_stdin);
    EXPECT_EQ(parse.m_options.m_text, c.text);
  }
}

TEST(CliArguments, RefusedCommandLines) {
  const struct {
    Arguments arguments;
    const char* error;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"a", "-x"}, "unknown option '-x'"},
      {{"--help", "--nope"}, "unknown option '--nope'"},
      {{"--spans"}, "no EXPRESSION given"},
      {{"--"}, "no EXPRESSION given"},
      {{"a", "b", "c"}, "too many arguments: 'c' follows the TEXT"},
      {{"--dump", "a", "b"}, "--dump takes an EXPRESSION and no TEXT"},
      {{"--dump", "--spans", "a"}, "--dump and --spans do not go together"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const CliParse parse = ParseArguments(c.arguments);
    EXPECT_FALSE(parse.m_ok);
    EXPECT_EQ(parse.m_error, c.error);
  }
}

}  // namespace
