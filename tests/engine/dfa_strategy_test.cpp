// The lazy DFA as strategies of the prepared matcher: re_find with each DFA
// strategy forced gives what re_search gives (result and every span entry)
// from every offset, with the smallest cache and the default one; which
// programs re_prepare gives to the automaton; the scratch block that grows
// with use and stays within its bound; and what an allocation failure leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/lazy_dfa.h"
#include "engine/strategy.h"
#include "tests/support/equivalence.h"
#include "tests/support/generator.h"
#include "tests/support/handles.h"
#include "tests/support/test_allocator.h"

namespace {

constexpr const char* kAnyProgram = "lazy DFA, any program";

Program Compile(const std::string& expression) {
  re_program* raw = nullptr;
  return Program(re_compile(&raw, expression.c_str()) == RE_OK ? raw : nullptr);
}

Matcher Force(const re_program* prog, const char* strategy, std::size_t cache_bytes) {
  re_match_options options;
  options.dfa_cache_bytes = cache_bytes;
  re_matcher* raw = nullptr;
  EXPECT_EQ(re_prepare_with_strategy(&raw, prog, strategy, options), RE_OK) << strategy;
  return Matcher(raw);
}

// re_find on the matcher against re_search, from every offset, with no span,
// the whole match, and every group plus one.
void ExpectSameFromEveryOffset(const re_program* prog, const re_matcher* matcher,
                               re_scratch* scratch, const std::string& expression,
                               const std::string& text, const char* label) {
  const int groups = re_nsubexp(prog);
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t offset = 0; offset <= length; ++offset) {
    for (const int nspans : {0, 1, groups + 1}) {
      for (const int32_t given : {int32_t{-1}, length}) {
        equivalence::Outcome want = equivalence::Untouched(nspans);
        equivalence::Outcome got = equivalence::Untouched(nspans);
        want.result = re_search(prog, text.c_str(), given, offset, nspans,
                                nspans > 0 ? want.spans.data() : nullptr, nullptr);
        got.result = re_find(matcher, scratch, text.c_str(), given, offset, nspans,
                             nspans > 0 ? got.spans.data() : nullptr, nullptr);
        ASSERT_EQ(equivalence::Show(got), equivalence::Show(want))
            << "'" << expression << "' on '" << text << "' from " << offset << ", " << nspans
            << " spans, " << label;
      }
    }
  }
}

struct Case {
  const char* expression;
  const char* text;
};

// The DFA's shapes: first ways, greedy loops, assertions, groups, texts with
// the match at the end, empty matches, no match.
const Case kCases[] = {
    {"(a|ab)(c|bcd)(d*)", "xabcdabcd"},
    {"(\\w+\\s?)*$", "some words here"},
    {"(\\w+\\s?)*$", "some words here!"},
    {"(a|aa)*c", "aaaabaaac"},
    {"(x+x+)+y", "xxxxzxxy"},
    {"(.+)+x", "xaaaxa"},
    {"a*a*a*a*b", "aaacaab"},
    {"\\<(\\w+)\\>", "  hello, world_x "},
    {"((a)|b)+$", "cabab"},
    {"(^a|b)(\\>)?", "ab ba"},
    {"x(a|b|)y", "xyxayxby"},
    {"(a$)?", "a"},
    {"[^a-c]+x", "ab\x80\xffxx"},
    {"(\\d+,?)*$", "12,345,6!"},
};

TEST(DfaStrategy, FindsWhatSearchFindsWithEitherCache) {
  Scratch scratch = NewScratch();
  for (const Case& c : kCases) {
    Program prog = Compile(c.expression);
    ASSERT_NE(prog, nullptr) << c.expression;
    for (const std::size_t bytes : {RE_DFA_CACHE_MIN_BYTES, RE_DFA_CACHE_DEFAULT_BYTES}) {
      Matcher matcher = Force(prog.get(), kAnyProgram, bytes);
      ASSERT_NE(matcher, nullptr);
      ExpectSameFromEveryOffset(
          prog.get(), matcher.get(), scratch.get(), c.expression, c.text,
          bytes == RE_DFA_CACHE_MIN_BYTES ? "smallest cache" : "default cache");
      // A null scratch: the call's own.
      ExpectSameFromEveryOffset(prog.get(), matcher.get(), nullptr, c.expression, c.text,
                                "no scratch");
    }
  }
}

// Expressions over a few letters with every operator of the dialect.
TEST(DfaStrategy, GeneratedExpressionsWithTheSmallestCache) {
  std::mt19937 random(2512);
  Scratch scratch = NewScratch();
  int compared = 0;
  for (int round = 0; round < 1500; ++round) {
    const std::string expression =
        generator::AtomExpression(&random, 3, generator::kFewLetterAtoms);
    Program prog = Compile(expression);
    if (prog == nullptr || prog->anchored) {
      continue;
    }
    Matcher matcher = Force(prog.get(), kAnyProgram, RE_DFA_CACHE_MIN_BYTES);
    ASSERT_NE(matcher, nullptr) << expression;
    const std::string text = generator::PieceText(&random, 16, generator::kFewLetterPieces);
    ExpectSameFromEveryOffset(prog.get(), matcher.get(), scratch.get(), expression, text,
                              "smallest cache");
    ++compared;
  }
  EXPECT_GT(compared, 500);
}

TEST(DfaStrategy, WhichProgramsGetTheAutomaton) {
  const struct {
    const char* expression;
    const char* strategy;
  } rows[] = {
      {"(\\w+\\s?)*$", "reverse DFA from the end"},
      {"([a-z]+ ?)+;$", "reverse DFA from the end"},
      {"b+$", "reverse DFA from the end"},
      {"(a|aa)*c", "lazy DFA"},
      {"(x+x+)+y", "lazy DFA"},
      {"a*a*a*a*b", "lazy DFA"},
      {"(.+)+x", "lazy DFA"},                    // the dot reads the x too
      {"(\\w+\\s)+Holmes", "lazy DFA"},
      {"[A-Z][a-z]+ Holmes", "reverse DFA from a literal"},
      {"\\w+@\\w+\\.com", "reverse DFA from a literal"},
      {"^(a|aa)*$", "anchored start"},  // one attempt, at the start
      {"Sherlock", "literal"},
      {"H[a-z]*s", "run between literals"},
  };
  for (const auto& row : rows) {
    Program prog = Compile(row.expression);
    ASSERT_NE(prog, nullptr) << row.expression;
    re_matcher* raw = nullptr;
    ASSERT_EQ(re_prepare(&raw, prog.get()), RE_OK);
    Matcher matcher(raw);
    EXPECT_STREQ(re_matcher_strategy(matcher.get()), row.strategy) << row.expression;
  }
}

// The reverse DFA from a literal: the literal's places, the start back from
// each, the end forward from the start. Rows where the first place of the
// literal gives no match (nothing before it, or nothing after it), where the
// literal stands often, where the text ends at a NUL before a place, with
// assertions before the literal, and UTF-8.
TEST(DfaStrategy, ReverseFromALiteralFindsWhatSearchFinds) {
  const struct {
    const char* expression;
    unsigned options;
    const char* text;
    bool chosen;  // re_prepare picks the strategy (else another serves it better)
  } rows[] = {
      {"[A-Z][a-z]+:\\d", 0, "Ab:x Cd:5", true},       // the first start's end fails
      {"[A-Z][a-z]+:\\d", 0, "12:3 Ab:4", true},       // nothing before the first colon
      {"[a-z]+:\\d", 0, "ab:x cd:5", false},
      {"[a-z]+-\\d+", 0, "-a--b-c-9x-1-", false},      // the literal stands often
      {"\\<[a-z]+@x", 0, "ya@b ab@x", true},
      {"[A-Z][a-z]+ Holmes", 0, "Mr Sherlock Holmes and A Holmes", true},
      {"\\w+@\\w+\\.com", 0, "a@b.org x@y.com", true},
      {"[a-z]*=([0-9]+)", 0, "=x a=12 b=3", false},     // a group inside the match
      {"[^@]+@\\w", RE_OPT_UTF8, "\xc3\xa9@x \xff@y", false},
      {"x[^@]+@\\w", RE_OPT_UTF8, "x\xc3\xa9@ x\xff@y", true},
      {"[a-z]+ \\d$", RE_OPT_MULTILINE, "ab 1x\ncd 2\n", false},
  };
  Scratch scratch = NewScratch();
  for (const auto& row : rows) {
    re_program* raw = nullptr;
    ASSERT_EQ(re_compile_with(&raw, row.expression, row.options, nullptr), RE_OK)
        << row.expression;
    Program prog(raw);
    if (row.chosen) {
      re_matcher* chosen = nullptr;
      ASSERT_EQ(re_prepare(&chosen, prog.get()), RE_OK);
      EXPECT_STREQ(re_matcher_strategy(chosen), "reverse DFA from a literal") << row.expression;
      re_matcher_release(chosen);
    }
    for (const std::size_t bytes : {RE_DFA_CACHE_MIN_BYTES, RE_DFA_CACHE_DEFAULT_BYTES}) {
      Matcher matcher = Force(prog.get(), "reverse DFA from a literal, any lead", bytes);
      ASSERT_NE(matcher, nullptr);
      ExpectSameFromEveryOffset(prog.get(), matcher.get(), scratch.get(), row.expression,
                                row.text, "reverse from a literal");
    }
  }
  // The text ends at its first NUL, before the literal's place.
  Program prog = Compile("[a-z]+@x");
  Matcher matcher =
      Force(prog.get(), "reverse DFA from a literal, any lead", RE_DFA_CACHE_MIN_BYTES);
  const char text[] = "ab\0cd@x";
  re_span span{-7, -7};
  EXPECT_EQ(re_find(matcher.get(), scratch.get(), text, 7, 0, 1, &span, nullptr), 0);
  EXPECT_EQ(re_find(matcher.get(), scratch.get(), text, 7, 3, 1, &span, nullptr), 1);
  EXPECT_EQ(span.start, 3);
}

// Forward runs from the literal's places that read far and find no end: past
// their budget the rest of the search is the plain one, with the same match.
TEST(DfaStrategy, ReverseFromALiteralAfterLongFailedRuns) {
  const std::string gap(5000, ' ');
  const std::string text = "A:" + gap + "B:" + gap + "C:" + gap + "D:zy";
  Program prog = Compile("[A-Z]:[a-z ]*y");
  Matcher matcher =
      Force(prog.get(), "reverse DFA from a literal, any lead", RE_DFA_CACHE_MIN_BYTES);
  Scratch scratch = NewScratch();
  for (const int32_t offset : {0, 1, 2, 5003, 10004, 15006}) {
    re_span want{-7, -7};
    re_span got{-7, -7};
    const int expected = re_search(prog.get(), text.c_str(), -1, offset, 1, &want, nullptr);
    EXPECT_EQ(re_find(matcher.get(), scratch.get(), text.c_str(), -1, offset, 1, &got, nullptr),
              expected);
    EXPECT_EQ(got.start, want.start) << offset;
    EXPECT_EQ(got.end, want.end) << offset;
  }
}

// Programs where a start found back from the literal's first place need not
// be the leftmost one: the literal's first byte is read before it, or a way
// skips it. The strategy declines them.
TEST(DfaStrategy, ReverseFromALiteralDeclinesWhereTheFirstPlaceMisleads) {
  for (const char* expression :
       {"aingXing|ing", "\\w+ing", "(.+)+x", "Sherlock", "H[a-z]*s", "(ab:)+", "a|b:"}) {
    Program prog = Compile(expression);
    ASSERT_NE(prog, nullptr) << expression;
    re_matcher* raw = nullptr;
    EXPECT_NE(re_prepare_with_strategy(&raw, prog.get(), "reverse DFA from a literal, any lead",
                                       re_match_options{}),
              RE_OK)
        << expression;
    re_matcher_release(raw);
  }
}

// Many states: the first block fills, the next searches ask for larger
// ones, and the scratch never holds more than its bound.
TEST(DfaStrategy, TheBlockGrowsWithUseWithinTheBound) {
  Program prog = Compile("(a|b)*a(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)c");
  ASSERT_NE(prog, nullptr);
  Matcher matcher = Force(prog.get(), "lazy DFA", RE_DFA_CACHE_DEFAULT_BYTES);
  ASSERT_NE(matcher, nullptr);
  Scratch scratch = NewScratch();
  std::mt19937 random(5);
  std::string text = "c";  // the must-text, where no match can use it
  for (int i = 0; i < 200000; ++i) {
    text += "ab"[random() % 2];
  }
  re_span want{};
  ASSERT_EQ(re_search(prog.get(), text.c_str(), -1, 0, 1, &want, nullptr), 0);
  std::size_t held = 0;
  for (int search = 0; search < 4; ++search) {
    re_span got{};
    EXPECT_EQ(re_find(matcher.get(), scratch.get(), text.c_str(), -1, 0, 1, &got, nullptr), 0);
    EXPECT_GE(scratch->held, held) << "search " << search;
    held = scratch->held;
    EXPECT_LE(held, RE_SCRATCH_MAX_BYTES);
  }
  EXPECT_GT(held, std::size_t{256} << 10);  // past the first block
}

// The smallest cache gives up on every search of this text: the searches go
// to the interpreter and answer as it does.
TEST(DfaStrategy, GivingUpLeavesTheSearchToTheInterpreter) {
  Program prog = Compile("(a|b)*a(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(c)");
  ASSERT_NE(prog, nullptr);
  Matcher matcher = Force(prog.get(), "lazy DFA", RE_DFA_CACHE_MIN_BYTES);
  ASSERT_NE(matcher, nullptr);
  Scratch scratch = NewScratch();
  std::mt19937 random(11);
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    text += "ab"[random() % 2];
  }
  text += "abbbbbbbbbbc";
  equivalence::Outcome want = equivalence::Untouched(3);
  want.result = re_search(prog.get(), text.c_str(), -1, 0, 3, want.spans.data(), nullptr);
  ASSERT_EQ(want.result, 1);
  for (int search = 0; search < 8; ++search) {
    equivalence::Outcome got = equivalence::Untouched(3);
    got.result =
        re_find(matcher.get(), scratch.get(), text.c_str(), -1, 0, 3, got.spans.data(), nullptr);
    EXPECT_EQ(equivalence::Show(got), equivalence::Show(want)) << "search " << search;
  }
}

TEST(DfaStrategy, EveryAllocationFailureIsReportedAndLeaksNothing) {
  Program prog = Compile("(\\w+\\s?)*x|([ab]+)c");
  ASSERT_NE(prog, nullptr);
  const std::string text = "some words here abababc";
  for (const bool with_scratch : {true, false}) {
    SCOPED_TRACE(with_scratch ? "with a scratch" : "without a scratch");
    for (int n = 1;; ++n) {
      test_allocator::Reset();
      const int live = test_allocator::LiveBlocks();
      test_allocator::FailRequest(n);
      re_match_options options;
      re_matcher* matcher = nullptr;
      re_scratch* scratch = nullptr;
      int result = re_prepare_with_strategy(&matcher, prog.get(), "lazy DFA", options);
      if (result == RE_OK && with_scratch) {
        result = re_scratch_new(&scratch);
      }
      re_span spans[3] = {};
      if (result == RE_OK) {
        result = re_find(matcher, scratch, text.c_str(), -1, 0, 3, spans, nullptr);
      }
      re_scratch_release(scratch);
      re_matcher_release(matcher);
      test_allocator::FailRequest(0);
      EXPECT_EQ(test_allocator::LiveBlocks(), live) << "failing request " << n;
      if (result == 1) {
        EXPECT_EQ(spans[2].start, 16) << "failing request " << n;
        if (test_allocator::Allocations() < n) {
          break;  // the nth request is past every one the search makes
        }
        continue;  // a failed cache block: the interpreter answered
      }
      EXPECT_EQ(result, RE_ENOMEM) << "failing request " << n;
      ASSERT_LT(n, 100);
    }
  }
  EXPECT_EQ(test_allocator::GuardViolations(), 0);
}

}  // namespace
