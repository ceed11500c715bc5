// fennick-cli on real files and pipes: --text-file alone and several at once,
// results that stream (the same bytes as a search of the whole text, and
// printed before the input ends), grep's matching-lines mode, and the limits.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/app/cli_runs.h"

namespace {

// Runs fennick-cli on files, pipes and terminals and checks that the way the text arrives does not
// change the result. Tables of OutCase go through ExpectOutputs, which gives its rows one shared
// standard input and compares both output streams and the status. The streaming tests instead
// compare runs with each other, or hold the input open and wait for a result before sending the
// rest. Files live in a TempFolder that each test creates before it writes them and keeps until
// its runs are over.
struct OutCase {
  const char* title;
  Arguments arguments;
  std::string out;
  std::string err;
  int status;
};

// Rows that read a file get the shared standard input too, so they also show that it is left out
// of the result when --text-file names something else.
void ExpectOutputs(const std::vector<OutCase>& cases, const std::string& stdin_bytes = "") {
  for (const OutCase& c : cases) {
    SCOPED_TRACE(c.title);
    const ProcessResult result = RunCliOn(c.arguments, stdin_bytes);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
  }
}

// ---- Files ------------------------------------------------------------------------

TEST(CliTextFile, OneFileAsTheText) {
  const TempFolder folder;
  const std::string lines = WriteFile(folder, "lines.txt", "tel 555-0199\nnone\nfax 555-0123\n");
  // A file whose length is a whole number of pages: the byte past its end
  // (a NUL the engine reads) is not the file's.
  const std::string page = WriteFile(folder, "page.txt", std::string(4095, 'x') + "a");
  const std::string empty = WriteFile(folder, "empty.txt", "");
  // The length is given because a string built from the literal alone would end at the NUL, after
  // three bytes.
  const std::string nul = WriteFile(folder, "nul.txt", std::string("abc\0d", 5));
  // An empty file is still a text: "^$" matches it and prints an empty line with status 0, while a
  // search for "a" counts 0 with status 1. The file with a NUL is refused before anything is
  // printed, though its first byte would match. Standard input holds "banana", whose three a's
  // show up just in the row that names "-". The 6 under -H is the number of fives in lines.txt,
  // three in each telephone number.
  ExpectOutputs({
      {"try it", {"(\\d+)-(\\d+)", "--text-file", lines}, "555-0199\n555\n0199\n", "", 0},
      {"lines", {"--lines", "\\d+-\\d+", "--text-file=" + lines},
       "1:555-0199\n2:No match\n3:555-0123\n", "", 0},
      {"at the end of a page", {"--all", "--spans", "a$", "--text-file", page}, "4095 4096\n", "",
       0},
      {"count of a page", {"--count", "x", "--text-file", page}, "4095\n", "", 0},
      {"empty file", {"--count", "a", "--text-file", empty}, "0\n", "", 1},
      {"empty file, whole", {"^$", "--text-file", empty}, "\n", "", 0},
      {"NUL byte", {"a", "--text-file", nul}, "",
       "fennick-cli: '" + nul + "' holds a NUL byte at offset 3, which the engine cannot take\n", 2},
      {"a folder", {"--count", "a", "--text-file", folder.Path()}, "",
       "fennick-cli: cannot read '" + folder.Path() + "': Is a directory\n", 2},
      {"-H names one file", {"-H", "--count", "5", "--text-file", lines}, lines + ":6\n", "", 0},
      {"standard input by name", {"-H", "--count", "a", "--text-file", "-"},
       "(standard input):3\n", "", 0},
      {"TEXT as well", {"a", "b", "--text-file", lines}, "",
       "fennick-cli: a TEXT and --text-file do not go together (see fennick-cli --help)\n", 2},
  }, "banana\n");
}

TEST(CliTextFile, SeveralFilesInTheirOrder) {
  const TempFolder folder;
  // The first file takes longest, so that the later ones finish first.
  std::string big;
  // Each line holds one match, "0-0" up to "19999-19999", so matches and matching lines both
  // number 20000.
  for (int i = 0; i < 20000; ++i) big += "x " + std::to_string(i) + "-" + std::to_string(i) + "\n";
  const std::string first = WriteFile(folder, "first.txt", big);
  const std::string second = WriteFile(folder, "second.txt", "1-2\n");
  const std::string third = WriteFile(folder, "third.txt", "none\n");
  const std::string missing = folder.Path() + "/missing.txt";
  // The missing file stands second, so the rows show that the files after it are still searched.
  const Arguments files = {"--text-file", first, "--text-file", missing, "--text-file", second,
                           "--text-file", third};
  // A file that cannot be read makes the status 2 even when others match, and it has no line in
  // the output. A file named twice is searched and reported twice. Over several files one match
  // anywhere gives status 0, and -h takes the names away without changing the order.
  ExpectOutputs({
      {"counts, a file missing", With({"--count", "\\d+-\\d+"}, files),
       first + ":20000\n" + second + ":1\n" + third + ":0\n",
       "fennick-cli: cannot read '" + missing + "': No such file or directory\n", 2},
      {"no names with -h", With({"-h", "-c", "\\d+-\\d+"}, files), "20000\n1\n0\n",
       "fennick-cli: cannot read '" + missing + "': No such file or directory\n", 2},
      {"lines, each named",
       {"--lines", "\\d", "--text-file", second, "--text-file", third, "--text-file", second},
       second + ":1:1\n" + third + ":1:No match\n" + second + ":1:1\n", "", 0},
      {"JSON with a file member",
       {"--json", "--all", "-", "--text-file", second, "--text-file", third},
       "{\"file\":\"" + second + "\",\"outcome\":\"match\",\"spans\":[{\"start\":1,\"end\":2," +
           "\"text\":\"-\"}]}\n{\"file\":\"" + third + "\",\"outcome\":\"no match\"}\n",
       "", 0},
      {"no file matches", {"-c", "zz", "--text-file", second, "--text-file", third},
       second + ":0\n" + third + ":0\n", "", 1},
  });
  // Every line of the long first file comes before the second file's.
  std::string expected;
  // Builds the output line by line: the path, a colon and the line with its line feed, which is
  // why the length is end + 1 - at. The text ends in a line feed, so find succeeds on each turn.
  for (std::size_t at = 0; at < big.size();) {
    const std::size_t end = big.find('\n', at);
    expected += first + ":" + big.substr(at, end + 1 - at);
    at = end + 1;
  }
  const ProcessResult all = RunCli(With({"--matching", "\\d+-\\d+"}, files));
  // Nothing follows the second file's line because the third has no match, and a file without
  // matching lines is not mentioned in this mode.
  EXPECT_EQ(all.out, expected + second + ":1-2\n");
  EXPECT_EQ(all.status, 2);
}

// ---- Streaming: the same bytes as a search of the whole text ------------------------

// A text that crosses the reads' and pipes' boundaries in many ways: a run of
// 150,000 bytes that one match takes whole, short and empty lines, matches
// at line ends, and no final line feed.
std::string StreamText() {
  std::string text;
  for (int i = 0; i < 1500; ++i) {
    // The tail goes from "a" to "abbbbbb" as i % 7 runs from 0 to 6, so line lengths shift against
    // any fixed block size. The next statement makes every fifth line in between an empty one.
    text += "tel 555-" + std::to_string(1000 + i) + " a" + std::string(i % 7, 'b') + "\n";
    text += i % 5 == 0 ? "\n" : "ab-cd ba\n";
  }
  // For "a+b" this is one match of 150,001 bytes, so a reader that settled a match at the end of a
  // block would cut it.
  text += std::string(150000, 'a') + "b\n";
  // Where i is a multiple of 3 no line feed follows, so the piece joins the next: the first two
  // make the line "-xa-x".
  for (int i = 0; i < 1500; ++i) text += std::string(i % 13, 'a') + "-x" + (i % 3 ? "\n" : "");
  return text;
}

TEST(CliStream, SameOutputAsTheWholeText) {
  const TempFolder folder;
  const std::string text = StreamText();
  const std::string file = WriteFile(folder, "text.txt", text);
  // Chosen for where a match may begin or end: "x*" and "a|" also match empty, "[^-]*-" runs
  // across line feeds, "^t" and "b$" depend on the edges of text or line, and "(a)(b)?" can leave
  // a group unset.
  const Arguments expressions = {"\\d+-\\d+", "a+b",    "x*",   "\\<a\\w*", "b$",
                                 "^t",        "(a)(b)?", "[^-]*-", ".b",       "a|"};
  const std::vector<Arguments> modes = {
      {"--all", "--spans"}, {"--count"},   {"--lines", "--count"}, {"--lines", "--all", "--spans"},
      {"--json", "--all"},  {"-n"},        {"-c"},                 {"-vc"},
      {"-on"},
      {"--utf8", "--all", "--spans"}, {"-i", "--multiline", "-n"},
      {"--replace", "<$0>"}, {"--lines", "--replace", "[$0]"}, {"-on", "--replace", "($0)"},
  };
  for (const std::string& expression : expressions) {
    for (const Arguments& mode : modes) {
      // The expression stays last, behind "--". The runs below put their own options in front of
      // these arguments, since anything after "--" would be taken as an operand.
      const Arguments arguments = With(mode, {"--", expression});
      SCOPED_TRACE(arguments[0] + " " + expression);
      // --stats keeps the searches of the whole text (or one per line).
      const ProcessResult whole = RunCli(With({"--stats", "--text-file", file}, arguments));
      // The same bytes through a pipe and from a file, both without --stats, so that either may
      // stream. Each is compared with the reference run above and not with a fixed text.
      const ProcessResult piped = RunCliOn(arguments, text);
      const ProcessResult mapped = RunCli(With({"--text-file", file}, arguments));
      // Two empty outputs would agree and prove nothing, so an empty reference ends the test here.
      ASSERT_FALSE(whole.out.empty());
      EXPECT_EQ(piped.out, whole.out);
      EXPECT_EQ(mapped.out, whole.out);
      EXPECT_EQ(piped.status, whole.status);
      EXPECT_EQ(mapped.status, whole.status);
    }
  }
}

TEST(CliStream, ResultsArriveBeforeTheInputEnds) {
  // Each row's first part ends where the awaited result is certain but the input is not over. For
  // "a+" on "aa-" the dash settles that the match cannot grow past two bytes. In "tel 555\nfax"
  // the first line is complete and can be printed, while "fax" has to wait for the rest, " 1\n",
  // to become "fax <1>".
  const struct {
    const char* title;
    Arguments arguments;
    std::string first;
    std::string awaited;
    std::string rest;
    std::string out;
  } cases[] = {
      {"a line's results", {"--lines", "\\d+"}, "tel 555\n", "1:555\n", "x\n", "1:555\n2:No match\n"},
      {"a matching line", {"-n", "b"}, "ab\nc\n", "1:ab\n", "b\n", "1:ab\n3:b\n"},
      {"a settled match", {"--all", "a"}, "xa-", "a\n", "a", "a\na\n"},
      {"a match the next byte settles", {"--all", "a+"}, "aa-", "aa\n", "", "aa\n"},
      {"a replaced line", {"--replace", "<$0>", "\\d+"}, "tel 555\nfax", "tel <555>\n", " 1\n",
       "tel <555>\nfax <1>\n"},
      {"the text up to a settled match", {"--replace", "#", "a"}, "xa-", "x#", "a", "x#-#\n"},
      {"a line replaced", {"--lines", "--replace", "<$0>", "b$"}, "ab\nc", "a<b>\n", "b\n",
       "a<b>\nc<b>\n"},
      {"lines replaced by one search", {"--lines", "--replace", "<$0>", "b"}, "ab\nc", "a<b>\n",
       "b\n", "a<b>\nc<b>\n"},
      {"a matching line replaced", {"-n", "--replace", "<$0>", "b"}, "ab\nc\n", "1:a<b>\n", "b\n",
       "1:a<b>\n3:<b>\n"},
  };
  // Into a pipe, and onto a terminal, as a person watching a log sees it.
  for (const bool terminal : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.title) + (terminal ? ", on a terminal" : ", into a pipe"));
      const HeldOpenResult held = RunProcessHeldOpen(FENNICK_CLI_PATH, c.arguments, c.first,
                                                     c.awaited, c.rest, terminal);
      // The early result is what this test is for; the full output is compared as well, so that
      // printing early neither repeats nor loses a byte.
      EXPECT_TRUE(held.arrived_early);
      EXPECT_EQ(held.result.out, c.out);
      EXPECT_EQ(held.result.status, 0);
    }
  }
}

// ---- grep's habits ------------------------------------------------------------------

TEST(CliMatching, LinesAsGrepPrintsThem) {
  // The fourth line is empty and the fifth has no line feed. Both count as lines, and the fifth is
  // printed with a line feed all the same.
  const std::string text = "tel 555-0199\nnone\nfax 555-0123\n\nabc 1-2 3-4";
  const std::string digits = "\\d+-\\d+";
  // -c counts lines and --count counts matches: the last line holds two, so the results are 3 and
  // 4. With -o each match has its own row, and "5:" appears twice. "-o z*" prints nothing yet
  // gives status 0, because lines did match, if with empty matches. "-v .*" leaves no line, since
  // ".*" matches even the empty one, and gives status 1.
  ExpectOutputs({
      {"matching lines", {"--matching", digits}, "tel 555-0199\nfax 555-0123\nabc 1-2 3-4\n", "",
       0},
      {"numbered", {"-n", digits}, "1:tel 555-0199\n3:fax 555-0123\n5:abc 1-2 3-4\n", "", 0},
      {"counted", {"-c", digits}, "3\n", "", 0},
      {"inverted", {"-vn", digits}, "2:none\n4:\n", "", 0},
      {"inverted and counted", {"-v", "-c", digits}, "2\n", "", 0},
      {"only the matches", {"-on", digits}, "1:555-0199\n3:555-0123\n5:1-2\n5:3-4\n", "", 0},
      {"empty matches are not printed", {"-o", "z*"}, "", "", 0},
      {"quiet", {"-q", digits}, "", "", 0},
      {"quiet, none", {"-q", "zz"}, "", "", 1},
      {"none counted", {"-c", "zz"}, "0\n", "", 1},
      {"^ is each line's start", {"-n", "^f"}, "3:fax 555-0123\n", "", 0},
      {"$ is each line's end", {"-c", "e$"}, "1\n", "", 0},
      {"every line inverted away", {"-v", ".*"}, "", "", 1},
      {"regexp error", {"-c", "("}, "Regexp Error: parenteses () not balanced\n", "", 2},
      {"-c does not go with --all", {"-c", "--all", "a"}, "",
       "fennick-cli: --all does not go with --matching (-n, -c, -v, -o, -q) (see fennick-cli "
       "--help)\n",
       2},
      {"-h is not the help", {"-h"}, "",
       "fennick-cli: no EXPRESSION given (-h is --no-filename, as in grep; the help is --help) "
       "(see fennick-cli --help)\n",
       2},
      {"--count still counts matches", {"--count", digits}, "4\n", "", 0},
  }, text);
}

// ---- Smaller habits ---------------------------------------------------------------------

TEST(CliHabits, ExpressionFromStandardInput) {
  // Standard input holds the expression here, and its final line feed is dropped as it is with a
  // file. It can be read just once, so the text has to come from elsewhere, and the third row is
  // refused for lack of one.
  ExpectOutputs({
      {"-f -", {"-f", "-", "abbbc"}, "bbb\n", "", 0},
      {"-f - and a file", {"-f", "-", "--text-file", "/dev/null", "--count"}, "0\n", "", 1},
      {"-f - with the text on standard input too", {"-f", "-"}, "",
       "fennick-cli: -f - reads the expression from standard input: give the TEXT or "
       "--text-file (see fennick-cli --help)\n",
       2},
  }, "b+\n");
}

// The workbench with --color: always colours even under NO_COLOR, never
// shows brackets even on a colour terminal.
TEST(CliHabits, ColourOptionForTheWorkbench) {
  const struct {
    const char* option;
    const char* no_color;
    std::string shown;
  } cases[] = {
      {"--color=always", "NO_COLOR=1", "Text: x\x1b["},
      {"--color=never", "NO_COLOR", "Text: x[b]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    // A fresh folder for each row, so that the session neither reads nor changes the user's own
    // state and one row leaves nothing behind for the next.
    const TempFolder state;
    ProcessInput input;
    input.kind = StdinKind::kTerminal;
    input.prompts = {"Regular Expression: ", "Match: "};
    input.environment = {"XDG_STATE_HOME=" + state.Path(), "TERM=xterm", c.no_color};
    // One expression and one text, one for each prompt; \x04 is the terminal's end-of-file
    // character and ends the session.
    input.bytes = "b\nxb\n\x04";
    const ProcessResult result = RunCli({c.option}, input);
    // Only the start of the marking is looked for: after the x comes an escape byte in colour, or
    // an opening bracket without it.
    EXPECT_NE(result.out.find(c.shown), std::string::npos) << result.out;
    EXPECT_EQ(result.status, 0);
  }
}

// ---- Limits -------------------------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FENNICK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// GCC defines the __SANITIZE_ macros, while Clang answers through __has_feature. The test of that
// name is nested because a compiler without it could not parse the call, even behind a defined()
// in the same condition.
#define FENNICK_SANITIZED 1
#endif
#endif

TEST(CliLimits, AllocationFailureIsAMessage) {
#ifdef FENNICK_SANITIZED
  // This returns from the test at run time, and the #else leaves the rest out of such a build.
  GTEST_SKIP() << "sanitizers reserve more address space than the limit";
#else
  ProcessInput input;
  input.bytes = std::string(4 << 20, 'a');
  // The text is 4,194,304 bytes and "x*" matches empty at each byte and at the end. 128 MiB is
  // less than 32 bytes for each of those matches, even before the text itself is stored.
  input.memory_limit = 128ull << 20;
  // Every empty match of 4 MiB kept for --stats outgrows the limit...
  const ProcessResult kept = RunCli({"--stats", "--all", "--spans", "x*"}, input);
  EXPECT_EQ(kept.err, "fennick-cli: out of memory\n");
  EXPECT_EQ(kept.status, 2);
  // ...while counting them keeps none.
  const ProcessResult counted = RunCli({"--count", "--all", "x*"}, input);
  // One empty match before each byte and one at the end: 4,194,305. The limit is the same as
  // above, so a count that stored its matches would fail here.
  EXPECT_EQ(counted.out, std::to_string((4 << 20) + 1) + "\n");
  EXPECT_EQ(counted.err, "");
  EXPECT_EQ(counted.status, 0);
#endif
}

TEST(CliLimits, StatisticsThatCannotBeWrittenFail) {
  ProcessInput input;
  // The search succeeds and its result is printed whole, but the statistics that were asked for
  // cannot be written, which makes the status 2 instead of 0.
  input.stderr_full = true;
  const ProcessResult result = RunCli({"--stats", "b", "abc"}, input);
  EXPECT_EQ(result.out, "b\n");
  EXPECT_EQ(result.status, 2);
}

// ---- Former bugs ------------------------------------------------------------------------

TEST(CliStreamFormerBugs, EachRowNamesTheFault) {
  const struct {
    const char* fault;
    Arguments arguments;
    std::string stdin_bytes;
    std::string out;
    int status;
  } cases[] = {
      {"-n after a match on a last line without a line feed counted lines backwards (crash)",
       {"-n", "b"}, "a\nb", "2:b\n", 0},
      {"--json wrote each byte of a UTF-8 character as a character of its own",
       {"--json", "caf.+"}, "caf\xC3\xA9",
       "{\"outcome\":\"match\",\"spans\":[{\"start\":0,\"end\":5,\"text\":\"caf\xC3\xA9\"}]}\n", 0},
      {"--all stepped one byte into a UTF-8 character after an empty match",
       {"--utf8", "--all", "--spans", "x*"}, "\xC3\xA9", "0 0\n2 2\n", 0},
      {"a match at the very end of a last line without a line feed was not its line's",
       {"-n", "\\>"}, "b\na", "1:b\n2:a\n", 0},
      {"the same under --multiline", {"--multiline", "-c", "$"}, "b\na", "2\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    const ProcessResult result = RunCliOn(c.arguments, c.stdin_bytes);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.status, c.status);
  }
}

}  // namespace
