// fennick-cli --explain run as a process: the parts in plain words, indented
// under the part they are in, each with the bytes of the expression it stands
// for; a regexp error as --why shows one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/run_process.h"

namespace {

// Runs the fennick-cli binary through one helper and compares what it writes and its exit status
// with listings spelled out in full. The tables hold an expression, or a whole argument list,
// beside the exact listing, so a change in wording, indent or column padding shows up as a failing
// row. Explanations and regexp errors are expected on standard output, a refused command line on
// standard error.
ProcessResult Explain(const std::vector<std::string>& arguments) {
  return RunProcess(FENNICK_CLI_PATH, arguments, {});
}

TEST(CliExplain, PartsInPlainWords) {
  const struct {
    const char* expression;
    std::string out;
  } cases[] = {
      {"(ab)*c",
       "zero or more of            (ab)*\n"
       "  group 1                  (ab)\n"
       "    the literal text \"ab\"  ab\n"
       "the character \"c\"          c\n"},
      {"a|b+|",
       "one of 3 alternatives, tried in order  a|b+|\n"
       "  alternative 1                        a\n"
       "    the character \"a\"                  a\n"
       "  alternative 2                        b+\n"
       "    one or more of                     b+\n"
       "      the character \"b\"                b\n"
       "  alternative 3: the empty text\n"},
      {"^\\<[a-z_]\\w*\\>$",
       "start of text                            ^\n"
       "start of a word                          \\<\n"
       "any character of a-z_                    [a-z_]\n"
       "zero or more of                          \\w*\n"
       "  a word character (letter, digit or _)  \\w\n"
       "end of a word                            \\>\n"
       "end of text                              $\n"},
      {"[^0-9]?.\\D\\.",
       "zero or one of                  [^0-9]?\n"
       "  any character except 0-9      [^0-9]\n"
       "any character, a line feed too  .\n"
       "any character but a digit       \\D\n"
       "the character \".\"               \\.\n"},
      {"", "the empty text\n"},
      {"caf(\xC3\xA9)",
       "the literal text \"caf\"  caf\n"
       "group 1                 (\xC3\xA9)\n"
       "  the literal text \"\xC3\xA9\"  \xC3\xA9\n"},
  };
  // The right column starts two spaces after the widest wording of the listing, so one longer line
  // moves every row. For "(ab)*c" the widest is the indented literal at 4 + 21 = 25, which puts
  // the expression text at column 27. Width counts characters, not bytes: in the last case the
  // indented line for the two-byte letter is 22 wide, the same as the "caf" line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    const ProcessResult result = Explain({"--explain", c.expression});
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST(CliExplain, InTheSearchOptionsWords) {
  const struct {
    std::vector<std::string> arguments;
    std::string out;
  } cases[] = {
      {{"--explain", "-i", "--multiline", "^ab[x-z]$"},
       "start of a line                        ^\n"
       "the literal text \"ab\", in either case  ab\n"
       "any character of x-z, in either case   [x-z]\n"
       "end of a line                          $\n"},
      // With UTF-8 a character of two bytes is one character.
      {{"--explain", "--utf8", "\xC3\xA9+"},
       "one or more of       \xC3\xA9+\n"
       "  the character \"\xC3\xA9\"  \xC3\xA9\n"},
  };
  for (const auto& c : cases) {
    // Index 2 is "--multiline" in the first row and the expression in the second. It serves only
    // as a label, but a new row needs at least three arguments or this reads past the end of the
    // vector.
    SCOPED_TRACE(c.arguments[2]);
    const ProcessResult result = Explain(c.arguments);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.status, 0);
  }
}

TEST(CliExplain, ErrorsAndRefusals) {
  // The caret stands under the offset: two spaces of indent plus offset 3 gives five spaces, one
  // place past the last byte of "a(b", where the closing parenthesis was still awaited.
  const ProcessResult error = Explain({"--explain", "a(b"});
  EXPECT_EQ(error.out,
            "Regexp Error: parenteses () not balanced\n"
            "Why: unterminated (), at offset 3:\n"
            "  a(b\n"
            "     ^\n");
  EXPECT_EQ(error.status, 2);
  // Status 2 again, but this is a usage error, so the message carries the program's name and goes
  // to standard error.
  const ProcessResult text = Explain({"--explain", "a", "a"});
  EXPECT_EQ(text.err,
            "fennick-cli: --explain takes an EXPRESSION and no TEXT (see fennick-cli "
            "--help)\n");
  EXPECT_EQ(text.status, 2);
}

}  // namespace
