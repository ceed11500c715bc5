// fennick-cli --replace run as a process: the replaced text, whole or line by
// line, the same when streamed from a pipe in small pieces, on files and in
// grep's matching-lines mode, the exit statuses, and a template refused with
// its offset.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/app/cli_runs.h"

namespace {

// ---- The replaced text -------------------------------------------------------------

TEST(CliReplace, WholeText) {
  // Each row gives a title, the arguments, standard input, then the expected output, error text
  // and status. "x*" on "axb" shows the stepping: an empty match at 0, "a" copied, the "x" from 1
  // to 2, an empty match at 2, "b" copied, an empty match at 3, hence "-a--b-". A line feed is
  // added only when the result lacks one, so "foo\n" does not gain a second. Without a match the
  // text is still printed, and only status 1 tells.
  ExpectRuns({
      {"every match", {"--replace", "<$0>", "b+", "abbcb"}, "", "a<bb>c<b>\n", "", 0},
      {"= form, groups", {"--replace=$2-$1", "(\\w+) (\\w+)", "one two"}, "", "two-one\n", "", 0},
      {"no match: the text as it was", {"--replace", "x", "z", "abc"}, "", "abc\n", "", 1},
      {"empty matches", {"--replace", "-", "x*", "axb"}, "", "-a--b-\n", "", 0},
      {"the final line feed is not doubled", {"--replace", "X", "o"}, "foo\n", "fXX\n", "", 0},
      {"a line feed replaced away", {"--replace", "", "\n"}, "a\nb\n", "ab\n", "", 0},
      {"^ is the text's start only", {"--replace", ">", "^"}, "a\nb\n", ">a\nb\n", "", 0},
      {"any byte", {"--replace", "[$0]", "\xE9+"}, "caf\xE9\xE9!", "caf[\xE9\xE9]!\n", "", 0},
      {"with --all, the same", {"--all", "--replace", "#", "a"}, "banana", "b#n#n#\n", "", 0},
  });
}

TEST(CliReplace, LineByLine) {
  // A final line feed ends the last line and does not begin another: "a\nb\n" has two lines, so
  // ">" is put in twice. $ matches at the end of each line, and the last line gets a line feed
  // even where the input had none.
  ExpectRuns({
      {"each line its own text", {"--lines", "--replace", ">", "^"}, "a\nb\n", ">a\n>b\n", "", 0},
      {"a last line without its line feed",
       {"--lines", "--replace", "[$0]", "b$"},
       "ab\ncb",
       "a[b]\nc[b]\n",
       "",
       0},
      {"no line matches", {"--lines", "--replace", "#", "z"}, "a\nb\n", "a\nb\n", "", 1},
      {"empty lines stay", {"--lines", "--replace", "#", "a"}, "a\n\na\n", "#\n\n#\n", "", 0},
  });
}

TEST(CliReplace, UnderTheSearchOptions) {
  // With --utf8, "x*" matches emptily at 0, 1 and 3 in the three bytes of the text, since the step
  // from 1 passes the whole two-byte letter. In the byte run the same letter is split, with a
  // match at 0, 1 and 2.
  ExpectRuns({
      {"either case", {"-i", "--replace", "#", "ab"}, "xAbaB", "x##\n", "", 0},
      {"each line's start", {"--multiline", "--replace", ">", "^"}, "a\nb", ">a\n>b\n", "", 0},
      // After an empty match the next search starts past the whole character.
      {"UTF-8 characters kept whole",
       {"--utf8", "--replace", "|", "x*"},
       "a\xC3\xA9",
       "|a|\xC3\xA9|\n",
       "",
       0},
      {"bytes without UTF-8", {"--replace", "|", "x*"}, "\xC3\xA9", "|\xC3|\xA9|\n", "", 0},
  });
}

// ---- Streamed: the same bytes as the text replaced whole ---------------------------

// Each text through a pipe a few bytes a read, from a file, and as the TEXT
// argument, against the run that reads it whole (--stats keeps one search of
// the whole text, or one per line).
TEST(CliReplace, StreamedAsTheWholeText) {
  // The text is built to hold awkward places: an empty line, a match on the last line with no line
  // feed after it, and "x\nn", which only an expression that crosses lines can match.
  const std::string numbers = "tel 555-0199 x\nnone\n\nfax 555-0123";
  // A match of 300 bytes is much longer than any single read below, so it has to be carried across
  // many of them before its end is known. The "b" ends it, and the second run of 40 reaches the
  // end of the text.
  const std::string aaa = std::string(300, 'a') + "b" + std::string(40, 'a');
  const struct {
    const char* title;
    Arguments arguments;  // before the expression
    std::string expression;
    std::string text;
  } cases[] = {
      {"a line feed ends the text", {"--replace", "<$0>"}, "\\d+", numbers + "\n"},
      {"no line feed at the end", {"--replace", "<$0>"}, "\\d+", numbers},
      {"groups", {"--replace", "$2-$1"}, "(\\d+)-(\\d+)", numbers},
      {"a template of line feeds", {"--replace", "\n$0\n"}, "\\d+", numbers},
      {"line feeds replaced away", {"--replace", ""}, "\n", numbers + "\n"},
      {"a match across lines", {"--replace", "[$0]"}, "x\nn", numbers},
      {"empty matches", {"--replace", "-"}, "x*", "axb\nc\n"},
      {"the empty text", {"--replace", "-"}, "x*", ""},
      {"a long match", {"--replace", "<$0>"}, "a+", aaa},
      {"no match", {"--replace", "#"}, "zz", numbers},
      {"the rest of the text held whole", {"--replace", "<$0>"}, ".*", numbers},
      {"word edges", {"--replace", "|"}, "\\<|\\>", numbers},
      {"^ and $ of the text", {"--replace", "#"}, "^.|.$", numbers},
      {"each line's ^", {"--multiline", "--replace", ">"}, "^", numbers},
      {"each line's ^, then a repetition", {"--multiline", "--replace", "<$0>"}, "^(te)*.*",
       numbers},
      {"either case", {"-i", "--replace", "#"}, "TEL|FAX", numbers},
      {"UTF-8 characters across reads", {"--utf8", "--replace", "|"}, "x*",
       "a\xC3\xA9\xE2\x82\xAC\n"},
      {"bytes without UTF-8", {"--replace", "|"}, "x*", "a\xC3\xA9\xE2\x82\xAC\n"},
      {"lines", {"--lines", "--replace", "<$0>"}, "\\d+", numbers},
      {"lines ending in a line feed", {"--lines", "--replace", "<$0>"}, "\\d+", numbers + "\n"},
      {"lines, empty matches", {"--lines", "--replace", "-"}, "x*", "axb\n\nc"},
      {"lines, $ of each", {"--lines", "--replace", "#"}, "\\d$", numbers},
      {"lines, a match that would cross them", {"--lines", "--replace", "[$0]"}, "\\s+", numbers},
      {"lines, the empty text", {"--lines", "--replace", "-"}, "x*", ""},
      {"lines, one empty line", {"--lines", "--replace", "-"}, "x*", "\n"},
  };
  const TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // The same file name is used for every row, so the run that reads it has to come before the
    // next row writes it again.
    const std::string file = WriteFile(folder, "text.txt", c.text);
    // The "--" makes what follows operands, so the --text-file option in the file run has to be
    // placed before it, and the TEXT of the argument run after it.
    const Arguments expression = {"--", c.expression};
    const ProcessResult whole = RunCliOn(With(With({"--stats"}, c.arguments), expression), c.text);
    // If this run failed, the others could fail in the same way and still agree with it, so the
    // row would prove nothing. Status 1 is allowed, as one row has no match.
    ASSERT_NE(whole.status, 2) << whole.err;
    // For the rows with an empty text this passes an empty TEXT, which is not the same as leaving
    // it out: the run must not turn to standard input.
    const ProcessResult argument = RunCli(With(With(c.arguments, expression), {c.text}));
    const ProcessResult mapped = RunCli(With(With(c.arguments, {"--text-file", file}), expression));
    EXPECT_EQ(argument.out, whole.out);
    EXPECT_EQ(mapped.out, whole.out);
    EXPECT_EQ(mapped.status, whole.status);
    // One byte a read puts a boundary inside each multi-byte character, each group and each line.
    // Three bytes a read moves the boundaries, so that some reads hold the end of one thing and
    // the start of the next.
    for (const std::size_t piece : {1, 3}) {
      ProcessInput input;
      input.bytes = c.text;
      input.piece_bytes = piece;
      const ProcessResult piped = RunCli(With(c.arguments, expression), input);
      // Where the reads happen to fall must not show: output and status are those of the run that
      // held the whole text.
      EXPECT_EQ(piped.out, whole.out) << "in pieces of " << piece;
      EXPECT_EQ(piped.err, "");
      EXPECT_EQ(piped.status, whole.status);
    }
  }
}

// ---- Files and grep's matching lines ------------------------------------------------------

TEST(CliReplace, OnFiles) {
  const TempFolder folder;
  const std::string a = WriteFile(folder, "a.txt", "tel 555-0199\nnone\n");
  // No final line feed here, unlike the first file, so the output shows that one is supplied after
  // this file's last line.
  const std::string b = WriteFile(folder, "b.txt", "fax 555-0123");
  const std::string gone = folder.Path() + "/gone.txt";
  const Arguments files = {"--text-file", a, "--text-file", b};
  // ^, $ and the missing line feed are handled per file, and -H names each line of the output, not
  // of the input: a template's line feed turns "fax 555-0123" into two lines, both with the name.
  // A file that cannot be read is reported and the next one still done, but the status is 2 even
  // though that one matched. A template error concerns all the files, so it comes once and nothing
  // is printed on standard output.
  ExpectRuns({
      {"one file", {"--replace", "#", "\\d", "--text-file", a}, "", "tel ###-####\nnone\n", "", 0},
      {"several, one after another as sed prints them",
       With({"--replace", "<$0>", "\\d+-\\d+"}, files), "",
       "tel <555-0199>\nnone\nfax <555-0123>\n", "", 0},
      {"-H names every line", With({"-H", "--replace", "#", "5"}, files), "",
       a + ":tel ###-0199\n" + a + ":none\n" + b + ":fax ###-0123\n", "", 0},
      {"-H and a template's line feed", {"-H", "--replace", "\n", " ", "--text-file", b}, "",
       b + ":fax\n" + b + ":555-0123\n", "", 0},
      {"lines", With({"--lines", "--replace", "[$0]", "e$"}, files), "",
       "tel 555-0199\nnon[e]\nfax 555-0123\n", "", 0},
      {"standard input among them", {"--replace", "#", "x", "--text-file", "-", "--text-file", b},
       "xyz", "#yz\nfa# 555-0123\n", "", 0},
      {"a missing file", {"--replace", "#", "a", "--text-file", gone, "--text-file", b}, "",
       "f#x 555-0123\n", "fennick-cli: cannot read '" + gone + "': No such file or directory\n", 2},
      {"no file matches", With({"--replace", "#", "zz"}, files), "",
       "tel 555-0199\nnone\nfax 555-0123\n", "", 1},
      {"a template error, said once", With({"--replace", "$1", "a"}, files), "", "",
       "fennick-cli: --replace: the expression has no group 1, at offset 0:\n  $1\n  ^\n", 2},
  });
}

TEST(CliReplace, MatchingLines) {
  const TempFolder folder;
  const std::string a = WriteFile(folder, "a.txt", "tel 555-0199\nnone\n");
  const std::string b = WriteFile(folder, "b.txt", "fax 555-0123 and 1-2");
  const Arguments files = {"--text-file", a, "--text-file", b};
  const std::string digits = "(\\d+)-(\\d+)";
  // Only lines with a match are printed, each with all its matches replaced: "555-0123 and 1-2"
  // becomes "0123-555 and 2-1". With -o every replacement gets a line of its own, and the empty
  // matches of "\\d*" are dropped, which leaves four lines for 555, 0123, 1 and 2. -v prints the
  // lines without a match, so there is nothing to replace in them, and -c counts lines, not
  // matches.
  ExpectRuns({
      {"the matching lines replaced", With({"--matching", "--replace", "$2-$1", digits}, files),
       "", a + ":tel 0199-555\n" + b + ":fax 0123-555 and 2-1\n", "", 0},
      {"numbered, no names", With({"-nh", "--replace", "<$0>", digits}, files), "",
       "1:tel <555-0199>\n1:fax <555-0123> and <1-2>\n", "", 0},
      {"each match's replacement", {"-o", "--replace", "$2", digits, "--text-file", b}, "",
       "0123\n2\n", "", 0},
      {"-o leaves out empty matches", {"-o", "--replace", "#", "\\d*", "--text-file", b}, "",
       "#\n#\n#\n#\n", "", 0},
      {"lines of each its own ^", {"-n", "--replace", ">", "^n", "--text-file", a}, "", "2:>one\n",
       "", 0},
      {"-v: the other lines, as they are", {"-v", "--replace", "#", "\\d", "--text-file", a}, "",
       "none\n", "", 0},
      {"-c counts the lines", {"-c", "--replace", "#", "\\d", "--text-file", a}, "", "1\n", "", 0},
      {"a line per search under --stats", {"-n", "--replace", "<$0>", "\\<\\w", "--text-file", a},
       "", "1:<t>el <5>55-<0>199\n2:<n>one\n", "", 0},
  });
}

// ---- Errors ------------------------------------------------------------------------------

TEST(CliReplace, TemplateAndExpressionErrors) {
  // "(a)" has one group, so "$2" is out of range; the offset is that of the "$", 1 in "x$2", and
  // the caret follows the indent of two plus that 1. Template faults go to standard error, but a
  // faulty expression is reported on standard output as in any other run. The last two rows are
  // refused while the arguments are parsed, which is why they alone point to --help.
  ExpectRuns({
      {"a group the expression lacks",
       {"--replace", "x$2", "(a)", "aaa"},
       "",
       "",
       "fennick-cli: --replace: the expression has no group 2, at offset 1:\n  x$2\n   ^\n",
       2},
      {"a lone dollar",
       {"--replace", "ab$", "a", "a"},
       "",
       "",
       "fennick-cli: --replace: \"$\" must be followed by a group number, \"{\" or \"$\", at "
       "offset 2:\n  ab$\n    ^\n",
       2},
      {"regexp error",
       {"--replace", "x", "(", "a"},
       "",
       "Regexp Error: parenteses () not balanced\n",
       "",
       2},
      {"no TEMPLATE",
       {"a", "--replace"},
       "",
       "",
       "fennick-cli: --replace needs a TEMPLATE (see fennick-cli --help)\n",
       2},
      {"with --json",
       {"--json", "--replace", "x", "a", "a"},
       "",
       "",
       "fennick-cli: --replace goes only with --lines, --all, --stats, --text-file and "
       "--matching (-n, -c, -v, -o, -q) (see fennick-cli --help)\n",
       2},
  });
}

}  // namespace
