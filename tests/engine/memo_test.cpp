// The matcher's speed-ups keep every result of the plain algorithm: the same
// codes and spans, damaged programs included. Its variants are the rows of
// the equivalence harness (tests/support/equivalence.h): the public search,
// no memo, the memo from each search's first step, no plan and no memo; all
// must agree with the reference, and with one another where the reference
// cannot go.
// Also: the memo's allocations and its failure handling.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/program.h"
#include "tests/engine/program_fixture.h"
#include "tests/support/cases.h"
#include "tests/support/equivalence.h"
#include "tests/support/generator.h"
#include "tests/support/program_copy.h"
#include "tests/support/test_allocator.h"

namespace {

using equivalence::kUntouched;
using equivalence::Outcome;
using equivalence::Show;

// One search with nspans entries (and a guard entry past them), the length
// measured, as regexec searches.
Outcome Search(equivalence::SearchFunction search, const re_program* prog, const std::string& text,
               int nspans) {
  return equivalence::Run(search, prog, text, -1, 0, nspans);
}

// Every row against the reference (or, for damaged programs, against one
// another), with every span, with entry 0 only and with none, from the
// text's start.
void ExpectAllAgree(const re_program* prog, const std::string& expr, const std::string& text,
                    bool damaged = false) {
  equivalence::Coverage coverage = equivalence::kFromStart;
  coverage.reference = !damaged;
  coverage.forced_rows = !damaged;
  const std::string faults = equivalence::Harness(prog).Check(text, coverage);
  ASSERT_EQ(faults, "") << "'" << expr << "'";
}

// ---- a generated corpus -------------------------------------------------------

// Up to 27 characters: long enough for several attempts and loop passes,
// short enough for the reference on the pathological expressions.
constexpr int kLongestText = 27;

TEST(Equivalence, GeneratedExpressionsGiveThePlainResults) {
  generator::Generator generate(20261222, generator::kShapes);
  int compared = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string expr = generate.Expression();
    const Compiled c = CompileExpr(expr);
    if (c.code != RE_OK) {
      continue;
    }
    for (int t = 0; t < 8; ++t) {
      ExpectAllAgree(c.program.get(), expr, generate.Text(kLongestText));
      ++compared;
    }
  }
  EXPECT_GT(compared, 10000);
}

// The shared table's texts are run from every offset by the equivalence
// test; here every chosen expression meets random texts too.
TEST(Equivalence, ChosenExpressionsGiveThePlainResults) {
  generator::Generator generate(7, generator::kShapes);
  for (const cases::Chosen& chosen : cases::ChosenCases()) {
    const Compiled c = CompileExpr(chosen.expr);
    ASSERT_EQ(c.code, RE_OK) << chosen.expr;
    for (int t = 0; t < 40; ++t) {
      ExpectAllAgree(c.program.get(), chosen.expr, generate.Text(kLongestText));
    }
  }
}

// More nodes with a memo row than a search has rows: the rest go without.
TEST(Equivalence, MoreMemoNodesThanRowsGiveThePlainResults) {
  std::string expr;
  for (int i = 0; i < 40; ++i) {
    expr += "(a|b)*";
  }
  expr += "c";
  const Compiled c = CompileExpr(expr);
  ASSERT_EQ(c.code, RE_OK);
  for (const char* text : {"", "abx", "c", "ab c", "bbac"}) {
    ExpectAllAgree(c.program.get(), expr, text);
  }
}

// The lookahead through group nodes, under enclosing groups, on texts of
// every length up to a few passes and on one far longer than any recursion
// could have reached: every variant agrees with the reference.
std::string Passes(int passes, const char* end) {
  std::string text;
  for (int i = 0; i < passes; ++i) {
    text += "ab";
  }
  return text + end;
}

TEST(Equivalence, LookaheadThroughGroupsGivesThePlainResults) {
  struct Case {
    const char* core;
    const char* end;
  };
  const Case cases[] = {{"((a*)b)*c", "c"},
                        {"((a+)b)*x", "x"},
                        {"(((a*))b)*", ""},
                        {"((x|a*)b)*c", "c"},
                        {"((a*)b)*$", ""}};
  for (const Case& k : cases) {
    for (int shift = 0; shift < 6; ++shift) {
      const std::string expr = std::string(shift, '(') + k.core + std::string(shift, ')');
      const Compiled c = CompileExpr(expr);
      ASSERT_EQ(c.code, RE_OK) << expr;
      for (int passes : {0, 1, 2, 3, 7, 60000}) {
        ExpectAllAgree(c.program.get(), expr, Passes(passes, k.end));
      }
    }
  }
}

// ---- former faults ------------------------------------------------------------

// Each row names the fault it caught, or the one it would catch, in the start
// positions and lookaheads that the plain scans do not have. The expected
// spans are written out and must also be those of the reference.
TEST(FormerFaults, EachRowNamesItsFault) {
  struct Row {
    const char* expr;
    const char* text;
    const char* want;
    const char* fault;
  };
  const Row rows[] = {
      {"abc", "ababc", "result 1 (2,5)",
       "a failed literal prefix must not skip a candidate inside it"},
      {"aab", "aaab", "result 1 (1,4)", "the same, with a repeated first character"},
      {"[a-z]*ing", " ing", "result 1 (1,4)",
       "before the must-text, a STAR's run may be empty: the start is the text itself"},
      {"[a-z]+ing", "in ing", "result 0 (-1,-1)",
       "a PLUS needs one character before the must-text: no start at the text"},
      {"[a-z]+ing", "ringing", "result 1 (0,7)",
       "the must-text inside the run: the start is where the run begins"},
      {"\\w+nn", "a nnnn", "result 1 (2,6)",
       "a run that cannot reach the first must-text may reach a later one"},
      {"b|ab", "ab", "result 1 (0,2)", "a choice of literals: the leftmost start wins"},
      {"ab|b|", "xab", "result 1 (0,0)",
       "an empty alternative: every position may start, the first one does"},
      {"(a*)b", "aab", "result 1 (0,3) (0,2)", "the lookahead through a group close"},
      {"((a*))b|x", "aax", "result 1 (2,3) (-1,-1) (-1,-1)",
       "the lookahead through two group closes, then a later start"},
      {"[A-Z][a-z]+", "a Bc", "result 1 (2,4)",
       "a first-byte range search must find a byte in the block it starts in"},
      {"[A-Z][a-z]+", "0123456789abcdefBc", "result 1 (16,18)", "the same, in the next block"},
  };
  for (const Row& row : rows) {
    const Compiled c = CompileExpr(row.expr);
    ASSERT_EQ(c.code, RE_OK) << row.expr;
    const int groups = re_nsubexp(c.program.get());
    Outcome got = Search(equivalence::SearchPublic, c.program.get(), row.text, groups);
    got.spans.pop_back();  // the guard entry
    EXPECT_EQ(Show(got), row.want) << row.expr << " on '" << row.text << "': " << row.fault;
    ExpectAllAgree(c.program.get(), row.expr, row.text);
  }
}

// ---- damaged programs ---------------------------------------------------------

// The two kinds of damage that the matcher detects: an opcode outside its
// table and a missing next node; with and without the first-character hint.
TEST(Equivalence, DamagedProgramsGiveThePlainCodes) {
  generator::Generator generate(99, generator::kShapes);
  for (const cases::Chosen& chosen : cases::ChosenCases()) {
    const char* expr = chosen.expr;
    const Compiled c = CompileExpr(expr);
    ASSERT_EQ(c.code, RE_OK) << expr;
    for (std::size_t at : program_copy::NodeStarts(c.program.get(), c.code_size)) {
      for (int damage = 0; damage < 4; ++damage) {
        const program_copy::ProgramCopy copy(c.program.get(), c.code_size);
        unsigned char* node = copy.get()->code + at;
        if (damage % 2 == 0) {
          node[0] = 19;
        } else if (re_opcode_of(node) != END) {
          node[1] = 0;
          node[2] = 0;
        }
        if (damage >= 2) {
          copy.get()->first_char = '\0';
        }
        for (int t = 0; t < 6; ++t) {
          ExpectAllAgree(copy.get(), expr, generate.Text(14), true);
        }
        ExpectAllAgree(copy.get(), expr, expr, true);
      }
    }
  }
}

// ---- membership tables --------------------------------------------------------

// A CLASS node's operand byte: the program of a lone escape is ALT, CLASS.
signed char ClassOperand(const re_program* prog) {
  const unsigned char* node = re_operand(prog->code + 1);
  EXPECT_EQ(re_opcode_of(node), CLASS);
  return static_cast<signed char>(*re_operand(node));
}

TEST(MembershipTables, EveryClassEscapeAcceptsWhatItsTestAccepts) {
  for (const char* letter = re_class_letters; *letter != '\0'; ++letter) {
    for (char escape : {*letter, static_cast<char>(*letter - 'a' + 'A')}) {
      const std::string expr = std::string("\\") + escape;
      const Compiled one = CompileExpr(expr);
      const Compiled run = CompileExpr(expr + "+");
      ASSERT_EQ(one.code, RE_OK);
      const signed char operand = ClassOperand(one.program.get());
      for (int c = 1; c < 256; ++c) {
        const std::string text(3, static_cast<char>(c));
        const bool accepted = re_class_accepts(operand, static_cast<unsigned char>(c));
        re_span span[1] = {{kUntouched, kUntouched}};
        EXPECT_EQ(regexec(one.program.get(), text.c_str(), 1, span), accepted ? 1 : 0)
            << expr << " byte " << c;
        EXPECT_EQ(regexec(run.program.get(), text.c_str(), 1, span), accepted ? 1 : 0);
        if (accepted) {
          EXPECT_EQ(span[0].end, 3) << expr << "+ byte " << c << ": the whole run";
        }
      }
    }
  }
}

TEST(MembershipTables, SetsAcceptExactlyTheirListsWhateverTheByte) {
  struct Case {
    const char* expr;
    const char* members;
  };
  const Case cases[] = {{"[a-c]", "abc"}, {"[]a]", "]a"}, {"[^-a]", nullptr}, {"[\x80-\xff]", ""}};
  for (const Case& k : cases) {
    for (const char* suffix : {"", "+", "*x"}) {
      const std::string expr = std::string(k.expr) + suffix;
      const Compiled c = CompileExpr(expr);
      ASSERT_EQ(c.code, RE_OK) << expr;
      for (int b = 1; b < 256; ++b) {
        const std::string text = std::string(2, static_cast<char>(b)) + "x";
        ExpectAllAgree(c.program.get(), expr, text);
      }
    }
  }
}

// ---- the memo -------------------------------------------------------------------

// Texts of the pathological families, as the scaling benchmark builds them.
std::string Blocks(std::size_t bytes) {
  std::string text;
  while (text.size() + 65 <= bytes) {
    text += std::string(63, 'a') + "b";
  }
  text.resize(bytes - 1, 'b');
  return text + "c";
}

struct Family {
  const char* expr;
  std::string (*text)(std::size_t);
  const char* outcome;  // what the search gives, whatever the size
};

const Family kFamilies[] = {
    {"(a|aa)*c", Blocks, "match at the final c"},
    {"(x+x+)+y", [](std::size_t n) { return std::string(n - 2, 'x') + "zy"; }, "no match"},
    {"(\\w+\\s?)*$", [](std::size_t n) { return std::string(n - 1, 'a') + "!"; },
     "empty match at the end"},
    {"(.+)+x", [](std::size_t n) { return "x" + std::string(n - 1, 'a'); }, "no match"},
    {"a*a*a*a*b", [](std::size_t n) { return std::string(n - 2, 'a') + "cb"; },
     "match at the final b"},
};

Outcome Expected(const Family& family, std::size_t n, int groups) {
  Outcome o;
  o.spans.assign(static_cast<std::size_t>(groups) + 1, {-1, -1});
  o.spans.back() = {kUntouched, kUntouched};
  const std::string what = family.outcome;
  const auto end = static_cast<int32_t>(n);
  o.result = what == "no match" ? 0 : 1;
  if (what == "match at the final c" || what == "match at the final b") {
    o.spans[0] = {end - 1, end};
  } else if (what == "empty match at the end") {
    o.spans[0] = {end, end};
  }
  return o;
}

// Small enough for the reference to finish: all three agree.
TEST(Memo, PathologicalFamiliesAgreeWithTheReferenceOnShortTexts) {
  for (const Family& family : kFamilies) {
    const Compiled c = CompileExpr(family.expr);
    ASSERT_EQ(c.code, RE_OK);
    for (std::size_t n : {3u, 8u, 13u, 18u}) {
      ExpectAllAgree(c.program.get(), family.expr, family.text(n));
    }
  }
}

// Far beyond what the reference could finish; the memo makes it quick. Sizes
// stay modest so that unoptimised and sanitized builds finish as well.
TEST(Memo, PathologicalFamiliesFinishOnLongTexts) {
  for (const Family& family : kFamilies) {
    const Compiled c = CompileExpr(family.expr);
    ASSERT_EQ(c.code, RE_OK);
    const int groups = re_nsubexp(c.program.get());
    for (std::size_t n : {1000u, 4000u}) {
      const Outcome got = Search(equivalence::SearchPublic, c.program.get(), family.text(n), groups);
      EXPECT_TRUE(got == Expected(family, n, groups))
          << family.expr << " on " << n << " bytes: " << Show(got);
    }
  }
}

TEST(Memo, OrdinarySearchesAllocateNothing) {
  const std::string text =
      "Sherlock Holmes sat by the window, reading a letter of 1891 "
      "in the morning; Watson was waiting. The ringing stopped.";
  const char* const ordinary[] = {"Sherlock Holmes",
                                  "the",
                                  "Sherlock|Holmes|Watson|Irene",
                                  "[a-zA-Z]+ing",
                                  "\\w+nn",
                                  "\\d+",
                                  "([A-Z][a-z]+) ([A-Z][a-z]+)",
                                  "^From ",
                                  "x*Watson",
                                  "(the|a) [a-z]+",
                                  "((a|b)c)*d",
                                  ".*ing"};
  for (const char* expr : ordinary) {
    const Compiled c = CompileExpr(expr);
    const int groups = re_nsubexp(c.program.get());
    test_allocator::Reset();
    Search(equivalence::SearchPublic, c.program.get(), text, groups);
    EXPECT_EQ(test_allocator::Allocations(), 0) << expr;
  }
}

// A long text on which a search does far less work than the text is long:
// whether the caller gives the length or not, it earns no memo.
TEST(Memo, ALongLinearSearchEarnsNoMemoWithOrWithoutTheLength) {
  std::string text;
  for (int i = 0; i < 100000; ++i) {
    text += "xa--------";
  }
  const Compiled c = CompileExpr("x(a)y");
  ASSERT_EQ(c.code, RE_OK);
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t given : {int32_t{-1}, length}) {
    re_span spans[2];
    test_allocator::Reset();
    EXPECT_EQ(re_search(c.program.get(), text.c_str(), given, 0, 2, spans, nullptr), 0);
    EXPECT_EQ(test_allocator::Allocations(), 0) << "length " << given;
  }
}

TEST(Memo, EveryBlockIsFreedBeforeTheSearchReturns) {
  for (const Family& family : kFamilies) {
    const Compiled c = CompileExpr(family.expr);
    const int live = test_allocator::LiveBlocks();
    test_allocator::Reset();
    Search(equivalence::SearchPublic, c.program.get(), family.text(3000), 1);
    EXPECT_GT(test_allocator::Allocations(), 0) << family.expr << ": the memo was not used";
    EXPECT_EQ(test_allocator::LiveBlocks(), live) << family.expr;
    EXPECT_EQ(test_allocator::GuardViolations(), 0) << family.expr;
  }
}

// A refused memo, or a refused row, leaves a search that is only slower.
TEST(Memo, RefusedAllocationsLeaveTheResultsAlone) {
  for (const Family& family : kFamilies) {
    const Compiled c = CompileExpr(family.expr);
    const int groups = re_nsubexp(c.program.get());
    const std::string text = family.text(18);
    const Outcome want = Search(equivalence::SearchPlain, c.program.get(), text, groups);
    for (int refused = 1; refused <= 3; ++refused) {
      test_allocator::Reset();
      test_allocator::FailRequest(refused);
      const Outcome got = Search(equivalence::SearchMemoAtOnce, c.program.get(), text, groups);
      test_allocator::FailRequest(0);
      EXPECT_TRUE(got == want) << family.expr << " refusing request " << refused << ": "
                               << Show(got);
    }
  }
}

#ifndef _WIN32

// First heavy backtracking that brings in the memo, then a way that takes a
// pending choice per character: on a thread with a small stack the search
// still gives the real answer, since neither keeps its frames there.
TEST(Memo, DeepSearchWithMemoNeedsNoMachineStack) {
  constexpr int kPasses = 60000;
  std::string text = std::string(26, 'x');
  for (int i = 0; i < kPasses; ++i) {
    text += "ab";
  }
  text += "c";
  const auto end = static_cast<int32_t>(text.size());
  const Compiled c = CompileExpr("(x|xx)*y|(a*b)*c");
  Outcome got;
  ASSERT_TRUE(RunWithStack(small_thread_stack, [&] {
    test_allocator::Reset();
    got = Search(equivalence::SearchPublic, c.program.get(), text, 3);
    EXPECT_GT(test_allocator::Allocations(), 1) << "the memo was not in use";
  }));
  got.spans.pop_back();  // the guard entry
  EXPECT_EQ(Show(got), "result 1 (26," + std::to_string(end) + ") (-1,-1) (" +
                           std::to_string(end - 3) + "," + std::to_string(end - 1) + ")");
}
#endif

}  // namespace
