// The prepared matcher: re_find gives what re_search gives (result, every span
// entry it writes or leaves alone, the statistics) from every offset, with
// the strategy re_prepare chooses and with every other strategy that can serve
// the program; the strategy each program shape gets; the arguments refused;
// and a scratch's cache blocks, kept per matcher and bounded.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/strategy.h"
#include "tests/engine/program_fixture.h"
#include "tests/support/equivalence.h"
#include "tests/support/handles.h"
#include "tests/support/program_copy.h"

namespace {

// A search's result and span entries (each equivalence::kUntouched until
// the search writes it), and its statistics.
struct Outcome : equivalence::Outcome {
  re_search_stats stats{};
};

void ExpectSame(const Outcome& want, const Outcome& got, bool with_stats) {
  ASSERT_EQ(equivalence::Show(want), equivalence::Show(got));
  if (with_stats) {
    EXPECT_EQ(want.stats.attempts, got.stats.attempts);
    EXPECT_EQ(want.stats.steps, got.stats.steps);
    EXPECT_EQ(want.stats.memo_used, got.stats.memo_used);
    EXPECT_EQ(want.stats.memo_bytes, got.stats.memo_bytes);
    EXPECT_EQ(want.stats.deepest_backtrack, got.stats.deepest_backtrack);
    EXPECT_EQ(want.stats.why, got.stats.why);
    EXPECT_EQ(want.stats.furthest_offset, got.stats.furthest_offset);
    EXPECT_EQ(want.stats.furthest_node, got.stats.furthest_node);
  }
}

template <typename Search>
Outcome Collect(int nspans, bool with_stats, Search search) {
  Outcome out;
  out.spans = equivalence::Untouched(nspans).spans;
  out.result =
      search(nspans, nspans > 0 ? out.spans.data() : nullptr, with_stats ? &out.stats : nullptr);
  return out;
}

// Programs of every shape the strategies tell apart, and texts where they
// match, fail, match at the end, match empty and hold the must-text late.
const char* const kExprs[] = {
    "^The ",
    "^ab*c",
    "Sherlock",
    "the",
    "H[a-z]*s",
    "[0-9]+",
    "a*",
    "[a-z]+ing",
    "Holmes|Watson|x",
    "[Ss]herlock|[Hh]olmes",
    "(a|b)*c",
    "\\<w",
    "x\\>",
    "(a)(b)?",
    "$",
    "a|b|c|d|e|f|g|h|i|j",
    "(ab)*",
    ".*x",
    "[^a]+b",
    "\\w+ \\w+",
    "^",
    "b+$",
};
const char* const kTexts[] = {
    "",
    "The cat",
    "a The ab Sherlock Holmes the end",
    "Hats and 42 ringing things x",
    "aaabbbc",
    "w x wx xw",
    "abab",
    "Watson said: Sherlock! Holmes!",
};

TEST(PreparedMatcher, FindsWhatSearchFindsFromEveryOffset) {
  Scratch scratch = NewScratch();
  for (const char* expr : kExprs) {
    Compiled compiled = CompileExpr(expr);
    ASSERT_EQ(compiled.code, RE_OK) << expr;
    const re_program* prog = compiled.program.get();
    Matcher matcher = Prepare(prog);
    const int groups = re_nsubexp(prog);
    for (const char* text : kTexts) {
      const auto length = static_cast<int32_t>(std::string(text).size());
      for (int32_t offset = 0; offset <= length; ++offset) {
        for (int nspans : {0, 1, groups, groups + 2}) {
          for (bool with_stats : {false, true}) {
            for (int32_t given : {int32_t{-1}, length}) {
              SCOPED_TRACE(std::string(expr) + " on \"" + text + "\" from " +
                           std::to_string(offset) + ", " + std::to_string(nspans) + " spans" +
                           (with_stats ? ", stats" : "") + (given < 0 ? ", measured" : ""));
              const Outcome want =
                  Collect(nspans, with_stats, [&](int n, re_span* s, re_search_stats* st) {
                    return re_search(prog, text, given, offset, n, s, st);
                  });
              const Outcome got =
                  Collect(nspans, with_stats, [&](int n, re_span* s, re_search_stats* st) {
                    return re_find(matcher.get(), scratch.get(), text, given, offset, n, s, st);
                  });
              ExpectSame(want, got, with_stats);
              const Outcome own =
                  Collect(nspans, with_stats, [&](int n, re_span* s, re_search_stats* st) {
                    return re_find(matcher.get(), nullptr, text, given, offset, n, s, st);
                  });
              ExpectSame(want, own, with_stats);
            }
          }
        }
      }
    }
  }
}

// Programs compiled with options bring nodes of their own (multi-line
// anchors, folded letters, stray bytes) and a folded must-text.
TEST(PreparedMatcher, FindsWhatSearchFindsWithOptions) {
  const struct {
    const char* expr;
    unsigned options;
  } programs[] = {
      {"sherlock", RE_OPT_ICASE}, {"^the", RE_OPT_MULTILINE | RE_OPT_ICASE},
      {"x$", RE_OPT_MULTILINE},   {"h[a-z]*s", RE_OPT_ICASE},
      {".", RE_OPT_UTF8},         {"[^a]+", RE_OPT_UTF8},
      {"^", RE_OPT_MULTILINE},
  };
  const std::string texts[] = {"", "The HATS\nthe x\nSherLOCK x",
                               "\xC3\xA9t\xE9 a\x80"
                               "b"};
  Scratch scratch = NewScratch();
  for (const auto& p : programs) {
    re_program* raw = nullptr;
    ASSERT_EQ(re_compile_with(&raw, p.expr, p.options, nullptr), RE_OK) << p.expr;
    const Program prog(raw);
    Matcher matcher = Prepare(raw);
    const int groups = re_nsubexp(raw);
    for (const std::string& text : texts) {
      const auto length = static_cast<int32_t>(text.size());
      for (int32_t offset = 0; offset <= length; ++offset) {
        for (bool with_stats : {false, true}) {
          SCOPED_TRACE(std::string(p.expr) + " (" + re_matcher_strategy(matcher.get()) + ") from " +
                       std::to_string(offset) + (with_stats ? ", stats" : ""));
          const Outcome want =
              Collect(groups + 1, with_stats, [&](int n, re_span* s, re_search_stats* st) {
                return re_search(raw, text.c_str(), length, offset, n, s, st);
              });
          const Outcome got =
              Collect(groups + 1, with_stats, [&](int n, re_span* s, re_search_stats* st) {
                return re_find(matcher.get(), scratch.get(), text.c_str(), length, offset, n, s,
                               st);
              });
          ExpectSame(want, got, with_stats);
        }
      }
    }
  }
}

// Every strategy that can serve a program, forced on it, finds the same.
TEST(PreparedMatcher, EveryStrategyThatServesAProgramFindsTheSame) {
  Scratch scratch = NewScratch();
  for (const char* expr : kExprs) {
    Compiled compiled = CompileExpr(expr);
    ASSERT_EQ(compiled.code, RE_OK) << expr;
    const re_program* prog = compiled.program.get();
    const int groups = re_nsubexp(prog);
    int served = 0;
    for (int i = 0; strategy_at(i) != nullptr; ++i) {
      re_matcher* raw = nullptr;
      const int prepared = re_prepare_with_strategy(&raw, prog, strategy_at(i)->name);
      if (prepared == RE_EINVAL) {
        EXPECT_EQ(raw, nullptr);
        continue;
      }
      ASSERT_EQ(prepared, RE_OK);
      Matcher matcher(raw);
      EXPECT_STREQ(re_matcher_strategy(raw), strategy_at(i)->name);
      ++served;
      for (const char* text : kTexts) {
        const auto length = static_cast<int32_t>(std::string(text).size());
        for (int32_t offset = 0; offset <= length; ++offset) {
          SCOPED_TRACE(std::string(expr) + " by " + strategy_at(i)->name + " on \"" + text +
                       "\" from " + std::to_string(offset));
          const Outcome want = Collect(groups + 1, false, [&](int n, re_span* s, re_search_stats*) {
            return re_search(prog, text, -1, offset, n, s, nullptr);
          });
          const Outcome got = Collect(groups + 1, false, [&](int n, re_span* s, re_search_stats*) {
            return re_find(matcher.get(), scratch.get(), text, -1, offset, n, s, nullptr);
          });
          ExpectSame(want, got, false);
        }
      }
    }
    EXPECT_GE(served, 1) << expr;  // the general scan serves every program
  }
}

TEST(PreparedMatcher, EachShapeGetsItsStrategy) {
  const struct {
    const char* expr;
    const char* strategy;
  } cases[] = {
      {"^The ", "anchored start"},
      {"^", "anchored start"},
      {"Sherlock", "literal"},
      {"(Sherlock)", "groups in one pass"},  // a group around it: its span, found in one pass
      {"([A-Z][a-z]+) ([A-Z][a-z]+)", "groups in one pass"},
      {"(a+)b", "groups in one pass"},
      {"(a+)a", "first-byte set"},  // the group's run may have to give a byte back
      {"H[a-z]*s", "run between literals"},
      {"H[a-z]*", "first byte"},
      {"[0-9]+", "class run"},
      {"a*", "class run"},
      {"[a-z]+ing", "repeat before literal"},
      {"Holmes|Watson", "literal set"},
      {"[Ss]herlock|[Hh]olmes", "literal set"},
      {"(Sher|Hol)mes|Irene", "literal set"},
      {"Holmes\\>|Watson[a-z]*", "literal set"},  // literals that begin every match
      {"Ho*|Wa", "literal choice"},  // a prefix of one byte: the set would pass too many places
      {"\\<w", "first-byte set"},
      {"$", "reverse DFA from the end"},  // every match ends at the text's end
      {"\\<", "general scan"},
      {"(a|)b?", "general scan"},
  };
  for (const auto& c : cases) {
    Compiled compiled = CompileExpr(c.expr);
    ASSERT_EQ(compiled.code, RE_OK) << c.expr;
    Matcher matcher = Prepare(compiled.program.get());
    EXPECT_STREQ(re_matcher_strategy(matcher.get()), c.strategy) << c.expr;
  }
}

// ---- arguments -------------------------------------------------------------------

TEST(PreparedMatcher, RefusesWhatSearchRefuses) {
  Compiled compiled = CompileExpr("b");
  re_program* prog = compiled.program.get();
  re_matcher* raw = nullptr;
  EXPECT_EQ(re_prepare(nullptr, prog), RE_EINVAL);
  EXPECT_EQ(re_prepare(&raw, nullptr), RE_EINVAL);
  EXPECT_EQ(raw, nullptr);
  prog->code[0] ^= 0xFF;
  EXPECT_EQ(re_prepare(&raw, prog), RE_EINVAL);
  EXPECT_EQ(raw, nullptr);
  prog->code[0] ^= 0xFF;
  EXPECT_EQ(re_scratch_new(nullptr), RE_EINVAL);
  EXPECT_EQ(re_prepare_with_strategy(&raw, prog, "no such strategy"), RE_EINVAL);
  EXPECT_EQ(re_prepare_with_strategy(&raw, prog, "anchored start"), RE_EINVAL);
  EXPECT_EQ(raw, nullptr);

  Matcher matcher = Prepare(prog);
  re_span span{7, 7};
  re_search_stats stats;
  stats.attempts = 99;
  EXPECT_EQ(re_find(nullptr, nullptr, "abc", -1, 0, 1, &span, &stats), RE_EINVAL);
  EXPECT_EQ(stats.attempts, 0);
  EXPECT_EQ(re_find(matcher.get(), nullptr, nullptr, -1, 0, 1, &span, nullptr), RE_EINVAL);
  EXPECT_EQ(re_find(matcher.get(), nullptr, "abc", -1, 4, 1, &span, nullptr), RE_EINVAL);
  EXPECT_EQ(re_find(matcher.get(), nullptr, "abc", 3, -1, 1, &span, nullptr), RE_EINVAL);
  EXPECT_EQ(span.start, 7);  // untouched, as re_search leaves it
  EXPECT_STREQ(re_matcher_strategy(nullptr), "");
  re_matcher_release(nullptr);
  re_scratch_release(nullptr);
}

TEST(PreparedMatcher, OutOfMemoryHoldsNothing) {
  Compiled compiled = CompileExpr("a+b");
  const int live = test_allocator::LiveBlocks();
  re_matcher* matcher = nullptr;
  test_allocator::FailRequest(1);
  EXPECT_EQ(re_prepare(&matcher, compiled.program.get()), RE_ENOMEM);
  EXPECT_EQ(matcher, nullptr);
  re_scratch* scratch = nullptr;
  test_allocator::FailRequest(1);
  EXPECT_EQ(re_scratch_new(&scratch), RE_ENOMEM);
  EXPECT_EQ(scratch, nullptr);
  test_allocator::FailRequest(0);
  EXPECT_EQ(test_allocator::LiveBlocks(), live);
}

// ---- damaged programs --------------------------------------------------------------------

// At every node: an opcode outside the table there, or
// its link cleared, and the matcher is prepared and searches inside the
// program, giving a result or RE_EINTERNAL. Former bug: a LOOP_BACK made
// unknown was followed forwards, out of the program, by the walk that builds
// the set tables.
TEST(PreparedMatcher, DamagedProgramsAreReadInsideTheirCode) {
  for (const char* expr : {"(ab)*c", "Sherlock|Holmes", "[Ss]he(r|l)+", "H[a-z]*s",
                           "([A-Z][a-z]+) ([A-Z][a-z]+)", "x(a|b)*y|z"}) {
    const Compiled c = CompileExpr(expr);
    ASSERT_EQ(c.code, RE_OK) << expr;
    for (const std::size_t at : program_copy::NodeStarts(c.program.get(), c.code_size)) {
      for (const bool clear_link : {false, true}) {
        const program_copy::ProgramCopy copy(c.program.get(), c.code_size);
        re_program* prog = copy.get();
        unsigned char* node = prog->code + at;
        if (clear_link && re_opcode_of(node) != END) {
          node[1] = 0;
          node[2] = 0;
        } else {
          node[0] = 19;
        }
        re_matcher* raw = nullptr;
        if (re_prepare(&raw, prog) != RE_OK) {
          continue;
        }
        Matcher matcher(raw);
        re_span spans[4];
        const int result = re_find(raw, nullptr, "x Sherlock Holmes, Hats abcc abab xaby", -1, 0, 4,
                                   spans, nullptr);
        EXPECT_TRUE(result == 0 || result == 1 || result == RE_EINTERNAL)
            << expr << " damaged at " << at << ": " << result;
      }
    }
  }
}

// ---- the scratch's cache blocks ---------------------------------------------------------

TEST(ScratchCache, KeepsOneBlockPerMatcherAndStaysWithinItsBound) {
  Compiled compiled = CompileExpr("a+b");
  std::vector<Matcher> matchers;
  for (int i = 0; i < RE_SCRATCH_SLOTS + 1; ++i)
    matchers.push_back(Prepare(compiled.program.get()));
  const int live = test_allocator::LiveBlocks();
  Scratch scratch = NewScratch();
  bool fresh = false;
  void* first = scratch_cache(scratch.get(), *matchers[0], 1000, &fresh);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(fresh);
  EXPECT_EQ(scratch_cache(scratch.get(), *matchers[0], 800, &fresh), first);
  EXPECT_FALSE(fresh);  // kept, and big enough
  // A matcher of its own gets a block of its own.
  void* second = scratch_cache(scratch.get(), *matchers[1], 1000, &fresh);
  EXPECT_NE(second, first);
  EXPECT_TRUE(fresh);
  // One matcher more than there are slots: the least recently used gives way.
  for (int i = 2; i <= RE_SCRATCH_SLOTS; ++i) {
    scratch_cache(scratch.get(), *matchers[static_cast<std::size_t>(i)], 1000, &fresh);
    EXPECT_TRUE(fresh);
  }
  scratch_cache(scratch.get(), *matchers[0], 1000, &fresh);
  EXPECT_TRUE(fresh);  // its block went to the last matcher
  // No request beyond the bound is granted; one up to it makes the others give way.
  EXPECT_EQ(scratch_cache(scratch.get(), *matchers[1], RE_SCRATCH_MAX_BYTES + 1, &fresh), nullptr);
  EXPECT_FALSE(fresh);
  EXPECT_NE(scratch_cache(scratch.get(), *matchers[1], RE_SCRATCH_MAX_BYTES, &fresh), nullptr);
  EXPECT_LE(scratch->held, RE_SCRATCH_MAX_BYTES);
  EXPECT_EQ(test_allocator::LiveBlocks(), live + 2);  // the scratch and the one big block
  // No storage: null, and the search goes on without it.
  test_allocator::FailRequest(1);
  EXPECT_EQ(scratch_cache(scratch.get(), *matchers[2], 64, &fresh), nullptr);
  scratch.reset();
  EXPECT_EQ(test_allocator::LiveBlocks(), live);
}

// A call without a scratch keeps no cache: its strategy searches without one.
TEST(ScratchCache, NoBlockWithoutAScratch) {
  Compiled compiled = CompileExpr("a+b");
  Matcher matcher = Prepare(compiled.program.get());
  bool fresh = true;
  EXPECT_EQ(scratch_cache(nullptr, *matcher, 64, &fresh), nullptr);
  EXPECT_FALSE(fresh);
}

}  // namespace
