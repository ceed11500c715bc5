// fennick-cli run as a process: the exact bytes it writes on standard output
// and standard error, and its exit status, for each kind of run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/cli_runs.h"

namespace {

// Starts fennick-cli for each case and compares both output streams byte for byte, along with the
// exit status. Most cases are rows for ExpectRuns: a title, the arguments, the bytes on standard
// input, then the expected output, error text and status. Cases that need a special standard input
// or output, or only part of the text checked, call RunCli themselves. Status 0 stands for a match
// or a completed request, 1 for no match and 2 for an error. This constant is the tail shared by
// the usage errors.
const char kSeeHelp[] = " (see fennick-cli --help)\n";

// ---- One Try it -------------------------------------------------------------

TEST(CliTryIt, LinesAndStatus) {
  // A match prints one line for the whole and one for each group. "(a)|(b)" on "b" gives "b", then
  // "-" for group 1, which took no part, then "b" for group 2. A group that matched the empty text
  // gives an empty line instead, so the two can be told apart. Since a match may itself read "No
  // match" or "Regexp Error: x", a script has to go by the status.
  ExpectRuns({
      {"groups, one unset", {"(a)|(b)", "b"}, "", "b\n-\nb\n", "", 0},
      {"empty group match", {"(x*)y", "y"}, "", "y\n\n", "", 0},
      {"both empty", {"", ""}, "", "\n", "", 0},
      {"no match", {"z", "abc"}, "", "No match\n", "", 1},
      // The status comes from the search, not from what the lines read.
      {"match that reads No match", {"No match", "No match"}, "", "No match\n", "", 0},
      {"match that reads like an error",
       {"Regexp Error: .*", "Regexp Error: x"},
       "",
       "Regexp Error: x\n",
       "",
       0},
      {"regexp error", {"*", "x"}, "", "Regexp Error: quantifier operator invalid\n", "", 2},
      {"unbalanced", {"(", "x"}, "", "Regexp Error: parenteses () not balanced\n", "", 2},
      {"high bytes", {"caf\xE9+", "un caf\xE9\xE9!"}, "", "caf\xE9\xE9\n", "", 0},
      {"high byte range", {"[\x80-\xFF]+", "ab\x80\xFE\xFFz"}, "", "\x80\xFE\xFF\n", "", 0},
  });
}

TEST(CliTryIt, TextFromStandardInput) {
  std::string long_text(1 << 20, 'a');
  // The only "z" is the last of 1,048,577 bytes, so "az$" matches only if the whole input was
  // read; a reader that stopped early would report no match.
  long_text += "z";
  // Nothing is trimmed from standard input: "c$" fails on "abc\n" because the line feed is still
  // there and $ means the end of the text, not of a line. Empty input is a text of length 0, which
  // "^$" matches.
  ExpectRuns({
      {"no TEXT", {"b+"}, "abbbc", "bbb\n", "", 0},
      {"TEXT -", {"b+", "-"}, "xbb", "bb\n", "", 0},
      {"empty input", {"^$"}, "", "\n", "", 0},
      {"every byte kept, newline too", {"c$"}, "abc\n", "No match\n", "", 1},
      {"newline inside", {"a.c"}, "a\nc", "a\nc\n", "", 0},
      {"high bytes", {"[\x80-\xFF]+"}, "ab\x80\xFF\xFEz", "\x80\xFF\xFE\n", "", 0},
      {"a megabyte, whole", {"az$"}, long_text, "az\n", "", 0},
  });
}

// ---- Options ------------------------------------------------------------------

TEST(CliOptions, SpansDoubleDashHelpVersion) {
  // --spans prints a start and an end per group in place of its text, with the end one past the
  // last byte, so "b+" in "abbc" gives 1 3. An unset group gives -1 -1, while an empty match at
  // the start gives 0 0. After "--" nothing is an option, which is how "--spans" can be both the
  // expression and the text.
  ExpectRuns({
      {"spans", {"--spans", "(a)|(b)", "b"}, "", "0 1\n-1 -1\n0 1\n", "", 0},
      {"spans of empty match", {"--spans", "x*", "abc"}, "", "0 0\n", "", 0},
      {"spans after operands", {"(b+)", "--spans"}, "abbc", "1 3\n1 3\n", "", 0},
      {"spans, no match", {"--spans", "z", "abc"}, "", "No match\n", "", 1},
      {"spans, error",
       {"--spans", "(", "x"},
       "",
       "Regexp Error: parenteses () not balanced\n",
       "",
       2},
      {"-- then dash operands", {"--", "-a", "x-a"}, "", "-a\n", "", 0},
      {"-- then an option's name", {"--", "--spans", "--spans"}, "", "--spans\n", "", 0},
      {"lone dash is an operand", {"-", "a-b"}, "", "-\n", "", 0},
      {"version", {"--version"}, "", "fennick-cli 1.0\n", "", 0},
  });
}

TEST(CliOptions, HelpGoesToStandardOutput) {
  const ProcessResult result = RunCli({"--help"}, {});
  // Searching backwards from position 0 can only succeed at the very start, so this is a prefix
  // check. The rest of the help may change without touching the test.
  EXPECT_EQ(result.out.rfind("Usage: fennick-cli", 0), 0u) << result.out;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

// ---- Search options ----------------------------------------------------------------

TEST(CliSearchOptions, EachSwitchAsAPersonUsesIt) {
  // Offsets stay in bytes under --utf8: two letters of two bytes each, after an "x", span 1 to 5.
  // A stray byte such as \x80 counts as one character, so "a.b" spans 0 to 3 there. Some strings
  // are split after a hex escape because the escape takes in every hex digit that follows:
  // "a\x80b" in one piece would make the b part of the escape.
  ExpectRuns({
      {"-i", {"-i", "sherlock", "Mr SHERLOCK Holmes"}, "", "SHERLOCK\n", "", 0},
      {"--ignore-case, a set", {"--ignore-case", "[a-c]+", "xAbCd"}, "", "AbC\n", "", 0},
      {"without -i", {"sherlock", "SHERLOCK"}, "", "No match\n", "", 1},
      {"-i keeps \\w ASCII", {"-i", "--utf8", "\\w+", "\xC3\x89t\xC3\xA9"}, "", "t\n", "", 0},
      {"--utf8: . is a character", {"--utf8", "caf.", "caf\xC3\xA9!"}, "", "caf\xC3\xA9\n", "", 0},
      {"bytes: . is a byte", {"caf.", "caf\xC3\xA9!"}, "", "caf\xC3\n", "", 0},
      {"--utf8: a quantifier repeats the character",
       {"--utf8", "--spans", "\xC3\xA9+", "x\xC3\xA9\xC3\xA9y"},
       "",
       "1 5\n",
       "",
       0},
      {"--utf8: a range of code points",
       {"--utf8", "[\xC3\xA0-\xC3\xBC]+", "Z\xC3\xBCrich"},
       "",
       "\xC3\xBC\n",
       "",
       0},
      {"--utf8 -i: Unicode's folding",
       {"--utf8", "-i",
        "stra\xC3\x9F"
        "e",
        "STRA\xE1\xBA\x9E"
        "E"},
       "",
       "STRA\xE1\xBA\x9E"
       "E\n",
       "",
       0},
      {"--utf8: a stray byte is one character",
       {"--utf8", "--spans", "a.b",
        "a\x80"
        "b"},
       "",
       "0 3\n",
       "",
       0},
      {"--multiline", {"--multiline", "--spans", "^b$", "a\nb\nc"}, "", "2 3\n", "", 0},
      {"without --multiline", {"^b$", "a\nb\nc"}, "", "No match\n", "", 1},
      {"--multiline, find-all", {"--multiline", "--all", "^\\w"}, "ab\ncd\n", "a\nc\n", "", 0},
      {"options after operands", {"x", "aXb", "-i"}, "", "X\n", "", 0},
      {"--utf8 --show shows characters, a stray byte escaped",
       {"--utf8", "--show", "\xC3\xA9+", "x\xC3\xA9\xC3\xA9 \x80"},
       "",
       "x[\xC3\xA9\xC3\xA9] \\x80\n",
       "",
       0},
      {"bytes --show escapes them",
       {"--show", "\xC3\xA9", "x\xC3\xA9"},
       "",
       "x[\\xC3\\xA9]\n",
       "",
       0},
  });
}

TEST(CliSearchOptions, ErrorsAndTheProgram) {
  // The caret line is measured in shown characters: "ab" takes two places after the indent of two,
  // so the caret has four spaces before it and stands under the start of the escaped \xFF. In the
  // listings the number on the left is a node's place and the one after its name is the next node,
  // so "^a$" runs 4, 7, 12, 15. The must-text row ends in status 1, as any search without a match
  // does.
  ExpectRuns({
      {"invalid UTF-8 in the expression",
       {"--utf8", "--why", "ab\xFF", "x"},
       "",
       "Regexp Error: invalid argument\nWhy: invalid UTF-8 sequence, at offset 2:\n  ab\\xFF\n    "
       "^\n",
       "",
       2},
      {"the same bytes without --utf8", {"ab\xFF", "ab\xFF"}, "", "ab\xFF\n", "", 0},
      {"multi-line nodes in the listing",
       {"--multiline", "--dump", "^a$"},
       "",
       "    1  ALT              15  node at 4\n"
       "    4  MLINE_START       7\n"
       "    7  LITERAL          12  \"a\"\n"
       "   12  MLINE_END        15\n"
       "   15  END               -\n"
       "group_count 1\nfirst_char none\nanchored 0\nmust_text none\n",
       "",
       0},
      {"the UTF-8 dot in the listing",
       {"--utf8", "--dump", "."},
       "",
       "    1  ALT               8  node at 4\n"
       "    4  ANY_CHAR_BUT      8  \"\"\n"
       "    8  END               -\n"
       "group_count 1\nfirst_char none\nanchored 0\nmust_text none\n",
       "",
       0},
      {"a folded must-text, and why it rules out",
       {"-i", "--why", "holmes", "Sherlock"},
       "",
       "No match\nWhy: the text never holds \"holmes\" in any case, which every match contains\n",
       "",
       1},
  });
}

// ---- Usage errors and bad input ---------------------------------------------------

TEST(CliErrors, OneLineOnStandardErrorAndStatusTwo) {
  // The std::string wrapper is needed because a literal and a char array cannot be joined with +.
  // The NUL row passes its length, 3, since the constructor without one would stop at the NUL and
  // leave just "a". That row fails on its input, not its command line, so its message has no
  // pointer to --help.
  ExpectRuns({
      {"unknown option",
       {"--bogus", "a", "a"},
       "",
       "",
       std::string("fennick-cli: unknown option '--bogus'") + kSeeHelp,
       2},
      {"unknown short option",
       {"-x"},
       "",
       "",
       std::string("fennick-cli: unknown option '-x'") + kSeeHelp,
       2},
      {"no expression",
       {"--spans"},
       "",
       "",
       std::string("fennick-cli: no EXPRESSION given") + kSeeHelp,
       2},
      {"too many operands",
       {"a", "b", "c"},
       "",
       "",
       std::string("fennick-cli: too many arguments: 'c' follows the TEXT") + kSeeHelp,
       2},
      {"dump with a text",
       {"--dump", "a", "b"},
       "",
       "",
       std::string("fennick-cli: --dump takes an EXPRESSION and no TEXT") + kSeeHelp,
       2},
      {"NUL in the text",
       {"a"},
       std::string("a\0b", 3),
       "",
       "fennick-cli: the text holds a NUL byte at offset 1, which the engine cannot take\n",
       2},
  });
}

TEST(CliErrors, UnreadableStandardInput) {
  ProcessInput input;
  // A directory can be opened for reading but not read, so the failure comes from the read itself
  // and the system's own wording ends the message.
  input.kind = StdinKind::kDirectory;
  const ProcessResult result = RunCli({"a"}, input);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "fennick-cli: cannot read standard input: Is a directory\n");
  EXPECT_EQ(result.status, 2);
}

TEST(CliErrors, UnwritableStandardOutput) {
  ProcessInput input;
  // The search for "a" in "a" succeeds, yet the status must be 2: output that could not be written
  // may not pass for a match.
  input.stdout_full = true;
  const ProcessResult result = RunCli({"a", "a"}, input);
  EXPECT_EQ(result.err, "fennick-cli: cannot write standard output: No space left on device\n");
  EXPECT_EQ(result.status, 2);
}

TEST(CliErrors, NoArgumentsOffATerminalPrintUsage) {
  // The same empty command line opens the workbench on a terminal. Here standard input is not one,
  // so the usage goes to standard error with status 2, unlike --help, which writes it to standard
  // output with status 0.
  const ProcessResult result = RunCli({}, {});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("Usage: fennick-cli", 0), 0u) << result.err;
  EXPECT_EQ(result.status, 2);
}

// ---- Program listing ------------------------------------------------------------------

TEST(CliDump, ListingOfTheWorkedExample) {
  // The loop of "(b|c)*" can be followed by place: the ALT at 9 either enters the group at 12 or
  // goes on to 37. LOOP_BACK at 34 returns to the ALT, 34 - 25 = 9, for another round. Inside, the
  // ALTs at 15 and 23 lead to "b" and "c", and both literals go on to 31, where the group closes.
  // group_count is 2 for one group because the whole match counts as well.
  const std::string listing =
      "    1  ALT              48  node at 4\n"
      "    4  LITERAL           9  \"a\"\n"
      "    9  ALT              37  node at 12\n"
      "   12  GROUP_OPEN_1     15\n"
      "   15  ALT              23  node at 18\n"
      "   18  LITERAL          31  \"b\"\n"
      "   23  ALT              31  node at 26\n"
      "   26  LITERAL          31  \"c\"\n"
      "   31  GROUP_CLOSE_1    34\n"
      "   34  LOOP_BACK         9  (back 25)\n"
      "   37  ALT              40  node at 40\n"
      "   40  EMPTY            43\n"
      "   43  LITERAL          48  \"d\"\n"
      "   48  END               -\n"
      "group_count 2\n"
      "first_char 'a'\n"
      "anchored 0\n"
      "must_text none\n";
  ExpectRuns({
      {"a(b|c)*d", {"--dump", "a(b|c)*d"}, "", listing, "", 0},
      {"does not compile",
       {"--dump", "("},
       "",
       "Regexp Error: parenteses () not balanced\n",
       "",
       2},
  });
}

TEST(CliDump, MustTextNamesItsNode) {
  const ProcessResult result = RunCli({"--dump", "x*ab.cd"}, {});
  // Both "ab" and "cd" are in every match and both are two bytes long; the listing is expected to
  // name the later one. The line feeds around the text make sure a whole line is compared.
  EXPECT_NE(result.out.find("\nmust_text \"cd\" in the node at 21, must_len 2\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.status, 0);
}

// ---- Interactive workbench ---------------------------------------------------------------

// The terminal's own line ends (\r\n) read as plain ones.
std::string WithoutReturns(std::string text) {
  // std::remove only moves the kept characters forward and returns where they end; the erase then
  // cuts off the leftover tail.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

TEST(CliWorkbench, AsksUntilEndOfInputOnATerminal) {
  const TempFolder state;
  ProcessInput input;
  input.kind = StdinKind::kTerminal;
  input.prompts = {"Regular Expression: ", "Match: "};
  // XDG_STATE_HOME points at the temporary folder, so the run neither reads nor changes the state
  // directory of whoever runs the tests. NO_COLOR keeps colour codes out of the expected text,
  // where brackets mark the match instead.
  input.environment = {"XDG_STATE_HOME=" + state.Path(), "TERM=xterm", "NO_COLOR=1"};
  // Two rounds of expression and text, then Ctrl-D (\x04) on an empty line, which a terminal takes
  // as the end of input. The second expression is invalid on purpose.
  input.bytes = "(a)|b\nxb\n*\nx\n\x04";
  const ProcessResult result = RunCli({}, input);
  // The line editor echoes what is typed, and Ctrl-D as ^D.
  EXPECT_EQ(WithoutReturns(result.out),
            "Regular Expression: (a)|b\nMatch: xb\nb\n-\nText: x[b]\n"
            "Regular Expression: *\nMatch: x\nRegexp Error: quantifier operator invalid\n"
            "Why: ?+* follows nothing, at offset 0:\n  *\n  ^\n"
            "Regular Expression: ^D\n");
  // The regexp error of the second round does not carry over: leaving by the end of input counts
  // as success.
  EXPECT_EQ(result.status, 0);
}

}  // namespace
