// fennick-cli --replace run as a process: the replaced text, whole or line by
// line, the exit statuses, and a template refused with its offset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/cli_runs.h"

namespace {

// ---- The replaced text -------------------------------------------------------------

TEST(CliReplace, WholeText) {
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

// ---- Errors ------------------------------------------------------------------------------

TEST(CliReplace, TemplateAndExpressionErrors) {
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
       "fennick-cli: --replace goes only with --lines, --all and --stats (see fennick-cli "
       "--help)\n",
       2},
  });
}

}  // namespace
