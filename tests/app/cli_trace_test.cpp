// fennick-cli --trace run as a process: a line per step naming the node as
// --dump does, exactly as many lines as --stats counts steps, the first
// 100000 kept of a longer search, and the search's exit status.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/app/run_process.h"

namespace {

using Arguments = std::vector<std::string>;

// ProcessInput defaults to a pipe, so an empty stdin_bytes means the pipe is closed at once and
// the program reads end of file instead of waiting for input.
ProcessResult RunCli(const Arguments& arguments, const std::string& stdin_bytes = "") {
  ProcessInput input;
  input.bytes = stdin_bytes;
  return RunProcess(FENNICK_CLI_PATH, arguments, input);
}

// Counts newline characters, so a last line without its newline would not count.
std::size_t LineCount(const std::string& text) {
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

// The "stats: steps N" line's N.
long long StepsOf(const std::string& err) {
  std::smatch found;
  const std::regex steps("stats: steps ([0-9]+)\n");
  // -1 stands for a missing line. No line count can equal it, so a run that printed no stats fails
  // the comparisons below, even where zero steps are expected.
  return std::regex_search(err, found, steps) ? std::stoll(found[1]) : -1;
}

// ---- One line per step --------------------------------------------------------------

TEST(CliTrace, EachStepItsNodeOffsetAndEvent) {
  // Each line gives the node's offset in the program, the node, the offset in the text and the
  // event. At offset 0 the search tries only the ALT, since "x" starts neither branch; at 1 "ab"
  // backtracks and "ac" matches up to offset 3.
  const ProcessResult result = RunCli({"--trace", "ab|ac", "xac"});
  EXPECT_EQ(result.out,
            "    1  ALT node at 4  0  failed\n"
            "    1  ALT node at 4  1  matched\n"
            "    4  LITERAL \"ab\"  1  backtracked\n"
            "   13  LITERAL \"ac\"  1  matched\n"
            "   19  END  3  ended\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);

  // With no TEXT argument the text comes from standard input. The program is the one spelled out
  // in program_listing_test.cpp, where the LITERAL "d" lies at 43; it fails at offset 2, on the
  // "e".
  const ProcessResult none = RunCli({"--trace", "a(b|c)+d"}, "abe");
  EXPECT_EQ(none.status, 1);
  const std::string last = "   43  LITERAL \"d\"  2  failed\n";
  // Must stop the test here: with a shorter output the unsigned subtraction below would wrap and
  // substr would throw.
  ASSERT_GE(none.out.size(), last.size());
  EXPECT_EQ(none.out.substr(none.out.size() - last.size()), last) << none.out;
}

TEST(CliTrace, AsManyLinesAsStatsCountsSteps) {
  const struct {
    const char* expression;
    std::string text;
  } cases[] = {
      {"a(b|c)+d", "xxabcbce"},
      {"(a|aa)*c", std::string(300, 'a') + "b c"},  // the memo steps in
      {"\\<[a-z]+\\>$", "one two three"},
      {"z", "abc"},  // ruled out before any step
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    const ProcessResult result = RunCli({"--trace", "--stats", c.expression}, c.text);
    // For "z" on "abc" both sides must be 0: no trace line, yet still a stats line that says so.
    EXPECT_EQ(static_cast<long long>(LineCount(result.out)), StepsOf(result.err)) << result.err;
    // And as a search with --stats alone counts them.
    EXPECT_EQ(static_cast<long long>(LineCount(result.out)),
              StepsOf(RunCli({"--stats", c.expression}, c.text).err));
    // No note about a shortened trace, so the lines counted above are the whole search.
    EXPECT_EQ(result.err.find("--trace:"), std::string::npos);
  }
}

TEST(CliTrace, UnderEverySearchOption) {
  for (const char* option : {"-i", "--utf8", "--multiline"}) {
    SCOPED_TRACE(option);
    // The text's literal is split before its final b because a hex escape takes every hex digit
    // that follows: \xA9b would be read as one escape.
    const ProcessResult result = RunCli({"--trace", "--stats", option, "^(caf\xC3\xA9|B)+$"},
                                        "x\nCAF\xC3\xA9"
                                        "b");
    EXPECT_EQ(static_cast<long long>(LineCount(result.out)), StepsOf(result.err)) << result.err;
    // Without this, a search that took no step would pass the comparison above with 0 on both
    // sides.
    EXPECT_GT(LineCount(result.out), 0u);
  }
  const ProcessResult folded = RunCli({"--trace", "-i", "b", "AB"});
  EXPECT_EQ(folded.status, 0);
  // "  ended\n" is 8 characters, so the backward search starts just where it should begin. A
  // longer last event, such as "  matched\n", is found two places earlier and shows whole in the
  // failure message.
  EXPECT_EQ(folded.out.substr(folded.out.rfind("  ", folded.out.size() - 8)), "  ended\n");
}

TEST(CliTrace, TheFirstHundredThousandOfALongerSearch) {
  const ProcessResult result =
      RunCli({"--trace", "--stats", "(a|b)*d"}, std::string(40000, 'a') + "d");
  EXPECT_EQ(LineCount(result.out), 100000u);
  // rfind with position 0 can only find the note at the very start, so this checks that it comes
  // before the stats line.
  EXPECT_EQ(result.err.rfind("fennick-cli: --trace: the first 100000 of 240007 steps\n", 0), 0u)
      << result.err;
  // The limit cuts the lines printed, not the search: the stats still count every step, and the
  // match still gives status 0.
  EXPECT_EQ(StepsOf(result.err), 240007);
  EXPECT_EQ(result.status, 0);
}

// The one text of a --text-file traced as the same text given as TEXT.
TEST(CliTrace, OneTextFile) {
  const TempFolder folder;
  const std::string text = "tel 555-0199\nfax 555-0123";
  const std::string path = folder.Path() + "/text.txt";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the program opens it.
  std::ofstream(path, std::ios::binary) << text;
  const std::string nul = folder.Path() + "/nul.txt";
  // The length is given because a string made from the bare literal would end at the NUL. The
  // NUL's offset, 1, is the one the refusal below names.
  std::ofstream(nul, std::ios::binary) << std::string("a\0b", 3);
  const ProcessResult argument = RunCli({"--trace", "--stats", "f\\w+ \\d+", text});
  // The expected match is "fax 555" on the second line, from offset 13, so the newline has to come
  // through the file unchanged for the traces to agree.
  ASSERT_EQ(argument.status, 0);
  // "-" makes the program take the text from standard input, which RunCli feeds in both rounds.
  for (const Arguments& file : {Arguments{"--text-file", path}, Arguments{"--text-file", "-"}}) {
    SCOPED_TRACE(file[1]);
    const ProcessResult traced =
        RunCli({"--trace", "--stats", "f\\w+ \\d+", file[0], file[1]}, text);
    EXPECT_EQ(traced.out, argument.out);
    EXPECT_EQ(traced.status, 0);
    EXPECT_EQ(StepsOf(traced.err), StepsOf(argument.err));
  }
  const struct {
    const char* title;
    Arguments arguments;
    std::string err;
  } refusals[] = {
      {"two files", {"--trace", "a", "--text-file", path, "--text-file", path},
       "fennick-cli: --trace follows one search: give one --text-file (see fennick-cli --help)\n"},
      {"a missing file", {"--trace", "a", "--text-file", folder.Path() + "/gone"},
       "fennick-cli: cannot read '" + folder.Path() + "/gone': No such file or directory\n"},
      {"a NUL byte", {"--trace", "a", "--text-file", nul},
       "fennick-cli: '" + nul + "' holds a NUL byte at offset 1, which the engine cannot take\n"},
      {"--explain takes no text", {"--explain", "a", "--text-file", path},
       "fennick-cli: --explain takes an EXPRESSION and no TEXT (see fennick-cli --help)\n"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.title);
    const ProcessResult refused = RunCli(refusal.arguments);
    // A refusal leaves standard output empty, so no part of a trace may come before the error.
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, refusal.err);
    EXPECT_EQ(refused.status, 2);
  }
}

TEST(CliTrace, ErrorsAndRefusals) {
  // An expression error goes to standard output, unlike the refusal further down. The caret has
  // two spaces of indent and two for offset 2, which puts it just past the end of "a(".
  const ProcessResult error = RunCli({"--trace", "a(", "a"});
  EXPECT_EQ(error.out,
            "Regexp Error: parenteses () not balanced\n"
            "Why: unterminated (), at offset 2:\n"
            "  a(\n"
            "    ^\n");
  EXPECT_EQ(error.status, 2);
  const ProcessResult both = RunCli({"--trace", "--all", "a", "a"});
  EXPECT_EQ(both.err,
            "fennick-cli: --trace takes no other output option but --stats (see "
            "fennick-cli --help)\n");
  EXPECT_EQ(both.status, 2);
}

}  // namespace
