// fennick-cli's reports beyond one Try it, run as a process: the exact bytes
// of --all, --count, --lines, --why, --json, -f, --show and --color, the form
// of --stats, and the exit statuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "tests/app/cli_runs.h"

namespace {

// Starts fennick-cli as a child process for each table row and compares what it prints with what
// the row expects. Most tables go through ExpectReports, which passes a row's arguments and
// standard input to RunCliOn and demands an empty standard error. Where standard error, a terminal
// or the environment matters, a test calls RunCli and checks the result itself. The exit status
// follows one scheme: 0 when something matched, 1 when nothing did, 2 for an error. ExpressionFile
// supplies the files that -f reads, and its objects must outlive the runs that name them.
struct ReportCase {
  const char* title;
  Arguments arguments;
  std::string stdin_bytes;
  std::string out;
  int status;
};

// A row has no field for standard error because a malformed expression is reported on standard
// output, with status 2. The checks are EXPECTs, so a failing row does not stop the rows after it,
// and the trace names the row at fault.
void ExpectReports(const std::vector<ReportCase>& cases) {
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.title);
    const ProcessResult result = RunCliOn(c.arguments, c.stdin_bytes);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, c.status);
  }
}

// ---- --all and --count ----------------------------------------------------------

TEST(CliAll, EveryMatchLeftToRight) {
  // After a non-empty match the next search starts at its end; after an empty one it moves on a
  // byte, or it would find the same place again. So "a|" on "ba" gives 0 0, steps to 1, takes 1 2,
  // and still reports the empty match at 2. "aa" on "aaaaa" takes 0 to 2 and 2 to 4, and the fifth
  // byte is left over. In "aa a" the second a follows a word byte, so \< holds at 0 and 3 alone.
  ExpectReports({
      {"groups of each match",
       {"--all", "(\\d+)-(\\d+)", "tel 555-0199 or 555-0123"},
       "",
       "555-0199\n555\n0199\n555-0123\n555\n0123\n",
       0},
      {"empty matches step one byte", {"--all", "--spans", "x*", "ab"}, "", "0 0\n1 1\n2 2\n", 0},
      {"empty and non-empty", {"--all", "--spans", "a|", "ba"}, "", "0 0\n1 2\n2 2\n", 0},
      {"next search starts at the end", {"--all", "aa", "aaaaa"}, "", "aa\naa\n", 0},
      // ^ stays the text's start for every later search.
      {"anchor only once", {"--all", "^a", "aaa"}, "", "a\n", 0},
      {"word start sees the byte before", {"--all", "\\<a", "aa a"}, "", "a\na\n", 0},
      {"no match", {"--all", "z", "abc"}, "", "No match\n", 1},
      {"regexp error", {"--all", "(", "x"}, "", "Regexp Error: parenteses () not balanced\n", 2},
  });
}

TEST(CliCount, NumberOfMatches) {
  // A count of zero is still printed, but the status is 1, so a script can tell it from a match
  // without reading the output. With --lines the counts of the lines are added up: "a", "bab" and
  // "aa" give 1 + 1 + 2 = 4.
  ExpectReports({
      {"three", {"--count", "a", "banana"}, "", "3\n", 0},
      {"none", {"--count", "z", "abc"}, "", "0\n", 1},
      {"empty matches", {"--count", "x*", "ab"}, "", "3\n", 0},
      {"over lines", {"--count", "--lines", "a"}, "a\nbab\naa", "4\n", 0},
      {"as JSON", {"--count", "--json", "an", "banana"}, "", "{\"count\":2}\n", 0},
      {"regexp error", {"--count", "*"}, "x", "Regexp Error: quantifier operator invalid\n", 2},
  });
}

// ---- --lines ------------------------------------------------------------------------

TEST(CliLines, EachLineItsOwnSample) {
  // A line feed ends a line and does not open another, so "a\n\nb\n" is three lines and an empty
  // input is none, which prints nothing and gives status 1. One matching line is enough for status
  // 0. Offsets restart on each line: the b of "xxb" is at 2, not at 5 as in the whole text. A bad
  // expression is reported once and without a line number, however many lines there are.
  ExpectReports({
      {"numbered results",
       {"--lines", "\\d"},
       "one 1\ntwo\nthree 3\n",
       "1:1\n2:No match\n3:3\n",
       0},
      {"spans count from the line", {"--lines", "--spans", "b"}, "ab\nxxb", "1:1 2\n2:2 3\n", 0},
      {"every match of each line", {"--lines", "--all", "a"}, "aa\nba\n", "1:a\n1:a\n2:a\n", 0},
      {"empty line in between", {"--lines", "^$"}, "a\n\nb\n", "1:No match\n2:\n3:No match\n", 0},
      {"$ at each line's end", {"--lines", "b$"}, "ab\nba\n", "1:b\n2:No match\n", 0},
      {"no line matches", {"--lines", "z"}, "a\nb\n", "1:No match\n2:No match\n", 1},
      {"no lines at all", {"--lines", "a"}, "", "", 1},
      {"regexp error once",
       {"--lines", "("},
       "a\nb\n",
       "Regexp Error: parenteses () not balanced\n",
       2},
  });
}

// ---- --why -----------------------------------------------------------------------------

TEST(CliWhy, WhyNoMatchAndWhereTheCompilerStopped) {
  // The caret stands under the reported offset, after the indent of two: in "xxabcbce" the run
  // "abcbc" ends at 7, so nine spaces precede it. A long text is cut to 60 bytes around the
  // offset: for 52 the window starts at 22, and the caret follows 2 + 3 + 30 = 35 columns, the 3
  // being the dots. For a bad expression the offset counts in the expression, so the outer star of
  // "(a*)*" is at 4. The node numbers belong to the compiled program, so a change in its layout
  // changes these rows.
  ExpectReports({
      {"furthest offset",
       {"--why", "a(b|c)+d", "xxabcbce"},
       "",
       "No match\n"
       "Why: an attempt matched the text up to offset 7, where node 43 (LITERAL \"d\") failed:\n"
       "  xxabcbce\n"
       "         ^\n",
       1},
      {"caret past escaped bytes",
       {"--why", "a$", "a\tb\xE9"},
       "",
       "No match\n"
       "Why: an attempt matched the text up to offset 1, where node 9 (LINE_END) failed:\n"
       "  a\\tb\\xE9\n"
       "   ^\n",
       1},
      {"long text cut around the offset",
       {"--why", "abc", std::string(50, 'x') + "abd" + std::string(50, 'y')},
       "",
       "No match\n"
       "Why: an attempt matched the text up to offset 52, where node 4 (LITERAL \"abc\") failed:\n"
       "  ..." +
           std::string(28, 'x') + "abd" + std::string(29, 'y') +
           "...\n"
           "                                   ^\n",
       1},
      {"caret at the end",
       {"--why", "ab", "xa"},
       "",
       "No match\n"
       "Why: an attempt matched the text up to offset 2, where node 4 (LITERAL \"ab\") failed:\n"
       "  xa\n"
       "    ^\n",
       1},
      {"must-text",
       {"--why", "a*bc", "aaa"},
       "",
       "No match\nWhy: the text never holds \"bc\", which every match contains\n",
       1},
      {"no start",
       {"--why", "abc", "xyz"},
       "",
       "No match\nWhy: no position can start a match\n",
       1},
      {"a match needs no why", {"--why", "b", "abc"}, "", "b\n", 0},
      {"per line",
       {"--why", "--lines", "ab"},
       "ab\nac\n",
       "1:ab\n2:No match\n"
       "2:Why: an attempt matched the text up to offset 1, where node 4 (LITERAL \"ab\") failed:\n"
       "2:  ac\n"
       "2:   ^\n",
       0},
      {"empty operand",
       {"--why", "(a*)*", "x"},
       "",
       "Regexp Error: quantifier operator invalid\n"
       "Why: *+ operand could be empty, at offset 4:\n"
       "  (a*)*\n"
       "      ^\n",
       2},
      {"too big",
       {"--why", std::string(40000, 'a'), "x"},
       "",
       "Regexp Error: regular expression too big\nWhy: regexp too big\n",
       2},
  });
}

// ---- --json -------------------------------------------------------------------------------

TEST(CliJson, OneObjectPerResult) {
  // An unset group keeps its place in spans as -1, -1 and null, so that group numbers still equal
  // array indexes, while an empty match has the text "". The byte E9 alone is not valid UTF-8 and
  // is written as the lone surrogate DC00 + E9 = DCE9, which keeps it distinct from a real
  // character. With --lines, the line number is a member of the object instead of a prefix, so
  // each output line stays valid JSON.
  ExpectReports({
      {"match with an unset group",
       {"--json", "(a)|(b)", "xb"},
       "",
       "{\"outcome\":\"match\",\"spans\":[{\"start\":1,\"end\":2,\"text\":\"b\"},"
       "{\"start\":-1,\"end\":-1,\"text\":null},{\"start\":1,\"end\":2,\"text\":\"b\"}]}\n",
       0},
      {"a line feed, a dash and high bytes stay apart",
       {"--json", "--all", ".-|\n\xE9\"\\\\", "a-\n\xE9\"\\"},
       "",
       "{\"outcome\":\"match\",\"spans\":[{\"start\":0,\"end\":2,\"text\":\"a-\"}]}\n"
       "{\"outcome\":\"match\",\"spans\":[{\"start\":2,\"end\":6,\"text\":\"\\n\\udce9\\\"\\\\\"}]}"
       "\n",
       0},
      {"empty match",
       {"--json", "x*", "ab"},
       "",
       "{\"outcome\":\"match\",\"spans\":[{\"start\":0,\"end\":0,\"text\":\"\"}]}\n",
       0},
      {"no match", {"--json", "z", "abc"}, "", "{\"outcome\":\"no match\"}\n", 1},
      {"no match, why",
       {"--json", "--why", "a(b|c)+d", "xxabcbce"},
       "",
       "{\"outcome\":\"no match\",\"why\":\"furthest\",\"furthest_offset\":7,\"furthest_node\":43,"
       "\"node\":\"LITERAL \\\"d\\\"\"}\n",
       1},
      {"must-text, why",
       {"--json", "--why", "a*bc", "x"},
       "",
       "{\"outcome\":\"no match\",\"why\":\"must text\",\"must_text\":\"bc\"}\n",
       1},
      {"error",
       {"--json", "(a*)*", "x"},
       "",
       "{\"outcome\":\"error\",\"code\":-7,\"message\":\"quantifier operator invalid\","
       "\"offset\":4,\"detail\":\"*+ operand could be empty\"}\n",
       2},
      {"per line",
       {"--json", "--lines", "b"},
       "ab\nc",
       "{\"line\":1,\"outcome\":\"match\",\"spans\":[{\"start\":1,\"end\":2,\"text\":\"b\"}]}\n"
       "{\"line\":2,\"outcome\":\"no match\"}\n",
       0},
  });
}

// ---- -f FILE --------------------------------------------------------------------------------

class ExpressionFile {
 public:
  explicit ExpressionFile(const std::string& content) {
    // mkstemp writes the unique name over the six X's in place, so this has to be a writable array
    // and not a pointer to a literal.
    char name[] = "/tmp/fennick-expression-XXXXXX";
    const int fd = mkstemp(name);
    // Copied after mkstemp, when the array holds the real name; the destructor needs it to remove
    // the file.
    m_path = name;
    // The stream takes over the descriptor, so the one fclose below closes both.
    FILE* file = fdopen(fd, "wb");
    std::fwrite(content.data(), 1, content.size(), file);
    // Closing flushes the buffered bytes, which has to happen before the child process opens the
    // file.
    std::fclose(file);
  }
  ~ExpressionFile() { std::remove(m_path.c_str()); }
  // A copy would hold the same path, and the first of the two to be destroyed would remove the
  // file under the other.
  ExpressionFile(const ExpressionFile&) = delete;
  ExpressionFile& operator=(const ExpressionFile&) = delete;
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

TEST(CliExpressionFile, ExpressionFromAFile) {
  const ExpressionFile plain("b+\n");
  // One of the two line feeds belongs to the expression: "a\n" is what remains, and it matches 0
  // to 2 of "a\n\n". Dropping both would give 0 1.
  const ExpressionFile two_feeds("a\n\n");
  const ExpressionFile dashes("-x");
  // With -f the first operand is the TEXT, since the expression is already given. That also lets
  // an expression begin with a dash, as "-x" does, without being read as an option.
  ExpectReports({
      {"final line feed dropped", {"-f", plain.Path(), "abbc"}, "", "bb\n", 0},
      {"long form, text from stdin", {"--expression-file", plain.Path()}, "xbx", "b\n", 0},
      {"joined form", {"--expression-file=" + plain.Path(), "--spans", "bb"}, "", "0 2\n", 0},
      {"only one line feed dropped", {"-f", two_feeds.Path(), "--spans", "a\n\n"}, "", "0 2\n", 0},
      {"expression that looks like an option", {"-f", dashes.Path(), "a-x"}, "", "-x\n", 0},
      {"with --all", {"-f", plain.Path(), "--all", "babb"}, "", "b\nbb\n", 0},
  });
  // Checked apart from the table because ExpectReports demands an empty standard error. An
  // unreadable file is reported there, with the system's reason, and nothing reaches standard
  // output.
  const ProcessResult missing = RunCli({"-f", "/nonexistent/expression", "x"}, {});
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "fennick-cli: cannot read '/nonexistent/expression': No such file or directory\n");
  EXPECT_EQ(missing.status, 2);
}

// ---- --show and --color --------------------------------------------------------------------

TEST(CliShow, TextWithEveryMatchMarked) {
  // Square brackets enclose the match and round ones each group that is set, so "(a(b))|(x)" on
  // "zab" shows nothing for the third group. Marks that the text itself holds get a backslash, or
  // "a[b]" could not be told from a match. In colour no such doubt arises, and they stay as they
  // are. There the match is in reverse video (7) and the groups add 31, then 32; the x between two
  // groups has 7 alone.
  ExpectReports({
      {"brackets for match and groups",
       {"--show", "--color=never", "(a)(n)", "banana"},
       "",
       "b[(a)(n)][(a)(n)]a\n",
       0},
      {"nested and unset groups", {"--show", "(a(b))|(x)", "zab"}, "", "z[(a(b))]\n", 0},
      {"empty matches", {"--show", "x*", "ab"}, "", "[]a[]b[]\n", 0},
      {"empty group", {"--show", "a(x*)b", "ab"}, "", "[a()b]\n", 0},
      {"the text's own marks escaped",
       {"--show", "b", "a[b]\\c(\n"},
       "",
       "a\\[[b]\\]\\\\c\\(\\n\n",
       0},
      {"control and high bytes", {"--show", "\xE9", "\x01\xE9"}, "", "\\x01[\\xE9]\n", 0},
      {"no match shows the text", {"--show", "z", "a(b"}, "", "a\\(b\n", 1},
      {"no match, why",
       {"--show", "--why", "ab", "xa"},
       "",
       "xa\nWhy: an attempt matched the text up to offset 2, where node 4 (LITERAL \"ab\") "
       "failed:\n  xa\n    ^\n",
       1},
      {"per line", {"--show", "--lines", "a"}, "ab\nc\n", "1:[a]b\n2:c\n", 0},
      {"colour: match and each group",
       {"--show", "--color=always", "(a)x(n)", "banaxna"},
       "",
       "ban\x1b[0m\x1b[7;31ma\x1b[0m\x1b[7mx\x1b[0m\x1b[7;32mn\x1b[0ma\n",
       0},
      {"colour: whole match and its text's brackets",
       {"--show", "--color=always", "b+", "a[bb]"},
       "",
       "a[\x1b[0m\x1b[7mbb\x1b[0m]\n",
       0},
  });
}

// The option outranks NO_COLOR, which outranks the terminal. An empty NO_COLOR counts as not set,
// so "NO_COLOR=" on a terminal still gives colour.
TEST(CliShow, ColourOnlyWhereAsked) {
  const struct {
    const char* title;
    Arguments arguments;
    bool terminal;
    std::vector<std::string> environment;
    bool coloured;
  } cases[] = {
      {"auto on a pipe", {"--show", "b", "abc"}, false, {"NO_COLOR"}, false},
      {"auto on a terminal", {"--show", "b", "abc"}, true, {"NO_COLOR"}, true},
      {"auto, NO_COLOR set", {"--show", "b", "abc"}, true, {"NO_COLOR=1"}, false},
      {"auto, NO_COLOR empty", {"--show", "b", "abc"}, true, {"NO_COLOR="}, true},
      {"always on a pipe", {"--show", "--color=always", "b", "abc"}, false, {"NO_COLOR=1"}, true},
      {"never on a terminal", {"--show", "--color=never", "b", "abc"}, true, {"NO_COLOR"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ProcessInput input;
    input.kind = c.terminal ? StdinKind::kTerminal : StdinKind::kBytes;
    input.environment = c.environment;
    const ProcessResult result = RunCli(c.arguments, input);
    // An escape byte anywhere in the output is the sign of colour; the exact sequences are held by
    // the table above.
    EXPECT_EQ(result.out.find('\x1b') != std::string::npos, c.coloured) << result.out;
    // In colour, escape sequences separate the three letters, so just the b is looked for; without
    // it the brackets must surround the match.
    EXPECT_NE(result.out.find(c.coloured ? "b" : "a[b]c"), std::string::npos) << result.out;
    EXPECT_EQ(result.status, 0);
  }
}

// ---- --stats -----------------------------------------------------------------------------

TEST(CliStats, WhatTheSearchDidOnStandardError) {
  // The numbers vary with the machine and the engine, so the form alone is fixed. regex_match has
  // to cover the whole of standard error, so an extra line, such as the warning below, would fail
  // here.
  const std::regex form(
      "stats: searches 1\n"
      "stats: attempts [0-9]+\n"
      "stats: steps [0-9]+\n"
      "stats: memo none\n"
      "stats: deepest backtrack [0-9]+\n"
      "stats: time [0-9]+\\.[0-9]{3} ms\n"
      "stats: strategy literal\n");
  const ProcessResult plain = RunCli({"--stats", "b", "abc"}, {});
  EXPECT_EQ(plain.out, "b\n");
  EXPECT_TRUE(std::regex_match(plain.err, form)) << plain.err;
  EXPECT_EQ(plain.status, 0);

  ProcessInput heavy;
  // No c follows the 3000 a's, and (a|aa)* can split them in a huge number of ways before giving
  // up, which makes the engine keep a memo. The match is the bare c at offset 3002, with no turn
  // of the loop, so the group is unset and printed as "-".
  heavy.bytes = std::string(3000, 'a') + "b c";
  const ProcessResult backtracking = RunCli({"--stats", "(a|aa)*c"}, heavy);
  EXPECT_EQ(backtracking.out, "c\n-\n");
  EXPECT_TRUE(std::regex_search(backtracking.err, std::regex("\nstats: memo [1-9][0-9]* bytes\n")))
      << backtracking.err;
  const std::string warning =
      "fennick-cli: warning: this expression backtracks heavily on this text\n";
  // Compares the tail, so the warning has to come last, after the statistics.
  EXPECT_EQ(backtracking.err.substr(backtracking.err.size() - warning.size()), warning);

  const ProcessResult every = RunCli({"--stats", "--all", "a", "aaa"}, {});
  EXPECT_EQ(every.out, "a\na\na\n");
  // Three searches find an a and a fourth finds that none is left. rfind from position 0 tests
  // whether the text starts with the line.
  EXPECT_EQ(every.err.rfind("stats: searches 4\n", 0), 0u) << every.err;
}

// The strategy line names the matcher's choice, so a user sees why a search
// is fast or slow.
TEST(CliStats, NamesTheStrategy) {
  // Small changes of shape change the strategy: "H[a-z]*s" ends in a literal and is run between
  // literals, while "H[a-z]*" without the s falls back to its first byte. The text is the same for
  // all rows, so the expression alone makes the difference.
  const struct {
    const char* expr;
    const char* line;
  } cases[] = {
      {"^The ", "stats: strategy anchored start\n"},
      {"H[a-z]*s", "stats: strategy run between literals\n"},
      {"H[a-z]*", "stats: strategy first byte\n"},
      {"[0-9]+", "stats: strategy class run\n"},
      {"Holmes|Watson", "stats: strategy literal set\n"},
      {"([A-Z][a-z]+) ([0-9]+)", "stats: strategy groups in one pass\n"},
      {"(a|aa)*c", "stats: strategy lazy DFA\n"},
      {"\\<", "stats: strategy general scan\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult result = RunCli({"--stats", "--all", c.expr, "The Hats 42 Watson aac"}, {});
    EXPECT_NE(result.err.find(c.line), std::string::npos) << c.expr << "\n" << result.err;
  }
}

// ---- usage errors ------------------------------------------------------------------------

TEST(CliReportErrors, RefusedCommandLines) {
  // Ends every message in this table, so a row holds just the part that differs.
  const char see_help[] = " (see fennick-cli --help)\n";
  const struct {
    Arguments arguments;
    std::string err;
  } cases[] = {
      {{"--color=sometimes", "a", "a"}, "--color takes auto, always or never, not 'sometimes'"},
      {{"--count", "--spans", "a", "a"}, "--count and --spans do not go together"},
      {{"--show", "--json", "a", "a"}, "--show and --json do not go together"},
      {{"a", "-f"}, "-f needs a FILE"},
      {{"--dump", "--all", "a"}, "--dump takes no search option"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const ProcessResult result = RunCli(c.arguments, {});
    EXPECT_EQ(result.out, "");
    // Unlike a malformed expression, a refused command line is reported on standard error and
    // leaves standard output empty, though both give status 2.
    EXPECT_EQ(result.err, "fennick-cli: " + c.err + see_help);
    EXPECT_EQ(result.status, 2);
  }
}

}  // namespace
