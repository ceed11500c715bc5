// fennick-cli's argument parsing: which run each command line asks for, with
// which expression and text, and which command lines are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli/options.h"

namespace {

using Arguments = std::vector<std::string>;

// Hands argument lists straight to ParseArguments, with no process started, and checks the
// CliParse that comes back. An accepted list has m_ok set and its meaning in m_options; a refused
// one has its reason in m_error. The tables cover the mode and operands first, then the switches,
// colour and expression file, and last the combinations that are turned down.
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
      // Brackets keep empty arguments visible in a failure: {"a", ""} is shown as [a][] and
      // differs from [a].
      title += "[" + argument + "]";
    }
    SCOPED_TRACE(title);
    const CliParse parse = ParseArguments(c.arguments);
    // A refused parse has no options worth comparing, so the test stops here and prints the
    // parser's reason.
    ASSERT_TRUE(parse.m_ok) << parse.m_error;
    // An empty command line is the interactive mode, while --help wins over --dump on either side
    // of it. Under --help and --version the operands are neither counted nor kept: "--version a b
    // c" passes although three operands are otherwise too many.
    EXPECT_EQ(parse.m_options.m_mode, c.mode);
    EXPECT_EQ(parse.m_options.m_spans, c.spans);
    EXPECT_EQ(parse.m_options.m_expression, c.expression);
    // This flag is what tells a missing TEXT from an empty one, since m_text is "" for both: {"a"}
    // reads standard input, {"a", ""} searches the empty text. A "-" means standard input only as
    // TEXT; as EXPRESSION it is a plain dash.
    EXPECT_EQ(parse.m_options.m_text_from_stdin, c.from_stdin);
    EXPECT_EQ(parse.m_options.m_text, c.text);
  }
}

TEST(CliArguments, SearchOptions) {
  // The last switch follows both operands, so this also checks that options are still recognised
  // after EXPRESSION and TEXT.
  const CliParse all = ParseArguments({"--all", "--lines", "--json", "--stats", "a", "b", "--why"});
  ASSERT_TRUE(all.m_ok) << all.m_error;
  const CliOptions& o = all.m_options;
  EXPECT_TRUE(o.m_all && o.m_lines && o.m_why && o.m_json && o.m_stats);
  EXPECT_FALSE(o.m_show || o.m_spans || o.m_count);
  // --count is parsed on its own because it is refused beside --why, which the list above
  // contains.
  EXPECT_TRUE(ParseArguments({"--count", "a"}).m_options.m_count);
  EXPECT_TRUE(WantsSearchReport(o));
  // --spans alone changes how a match is printed but does not ask for the search report.
  EXPECT_FALSE(WantsSearchReport(ParseArguments({"--spans", "a"}).m_options));

  const struct {
    Arguments arguments;
    CliColor color;
  } colours[] = {
      {{"--show", "a"}, CliColor::kAuto},
      {{"--color=never", "--color", "a"}, CliColor::kAuto},
      {{"--color=always", "a"}, CliColor::kAlways},
      {{"--color=never", "a"}, CliColor::kNever},
  };
  // With no --color the value is kAuto. A bare --color also means auto and, being later, overrides
  // the --color=never before it.
  for (const auto& c : colours) {
    const CliParse parse = ParseArguments(c.arguments);
    ASSERT_TRUE(parse.m_ok) << parse.m_error;
    EXPECT_EQ(parse.m_options.m_color, c.color);
  }

  // -f takes the next argument as FILE, whatever it looks like; the
  // operands are then only TEXT.
  const struct {
    Arguments arguments;
    const char* file;
    bool from_stdin;
    const char* text;
  } files[] = {
      {{"-f", "e.txt"}, "e.txt", true, ""},
      {{"-f", "--all", "x"}, "--all", false, "x"},
      {{"--expression-file", "e", "-"}, "e", true, ""},
      {{"--expression-file=e", "t"}, "e", false, "t"},
  };
  for (const auto& c : files) {
    SCOPED_TRACE(c.file);
    const CliParse parse = ParseArguments(c.arguments);
    ASSERT_TRUE(parse.m_ok) << parse.m_error;
    EXPECT_TRUE(parse.m_options.m_expression_from_file);
    // In {"-f", "--all", "x"} the option's argument is "--all", so no switch is set by it and "x"
    // becomes the TEXT. The same holds for the long spelling, with the FILE either as the next
    // argument or after "=".
    EXPECT_EQ(parse.m_options.m_expression_file, c.file);
    // With the expression coming from a file, the first operand is already the TEXT, and "-" there
    // still means standard input.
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
      {{"--dump", "--why", "a"}, "--dump takes no search option"},
      {{"--count", "--show", "a"}, "--count and --show do not go together"},
      {{"--count", "--why", "a"}, "--count and --why do not go together"},
      {{"--show", "--spans", "a"}, "--show and --spans do not go together"},
      {{"--json", "--spans", "a"}, "--json and --spans do not go together"},
      {{"--color=maybe", "a"}, "--color takes auto, always or never, not 'maybe'"},
      {{"a", "--expression-file"}, "--expression-file needs a FILE"},
      {{"-f", "e", "t", "u"}, "too many arguments: 'u' follows the TEXT"},
  };
  // --help does not excuse an unknown option: {"--help", "--nope"} is refused. Nor does
  // {"--spans"} fall back to the interactive mode as the empty list does; once an option is given,
  // an EXPRESSION is required.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const CliParse parse = ParseArguments(c.arguments);
    EXPECT_FALSE(parse.m_ok);
    // The message is the bare reason, without the program's name or the pointer to --help; the
    // process tests expect those around it on standard error.
    EXPECT_EQ(parse.m_error, c.error);
  }
}

}  // namespace
