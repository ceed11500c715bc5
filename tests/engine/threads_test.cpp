// One compiled program searched from many threads at once gives every thread
// the single-threaded answer: a search writes nothing shared (not its program,
// not the class tables, not a memo or a set table another search can see); so
// does one prepared matcher shared by threads that each have a scratch.
// Built for ThreadSanitizer by the tsan preset; only the public header is used.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "tests/support/handles.h"

namespace {

// Enough threads to overlap every search with several others, few enough for
// a two-core machine under ThreadSanitizer.
constexpr int kThreads = 8;
// Each thread searches every case this often, its order rotated per thread.
constexpr int kRounds = 6;
// Span entries asked for: more than any case has groups, so the unused
// entries' being left alone is compared too.
constexpr int kSpans = 16;
// The length of the runs the pathological cases backtrack over.
constexpr int kLongRun = 1000;

Program Compile(const std::string& expr) {
  re_program* raw = nullptr;
  EXPECT_EQ(re_compile(&raw, expr.c_str()), RE_OK) << expr;
  return Program(raw);
}

struct Case {
  const char* what;
  std::string expr;
  std::string text;
};

// What one search reported: its result and every span entry.
struct Outcome {
  int result = 0;
  std::vector<re_span> spans;
  bool operator==(const Outcome& o) const {
    if (result != o.result || spans.size() != o.spans.size())
      return false;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      if (spans[i].start != o.spans[i].start || spans[i].end != o.spans[i].end)
        return false;
    }
    return true;
  }
};

Outcome Search(const re_program* prog, const std::string& text) {
  Outcome outcome;
  outcome.spans.assign(kSpans, re_span{-7, -7});
  outcome.result = regexec(prog, text.c_str(), kSpans, outcome.spans.data());
  return outcome;
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// One program for every kind of node, and searches that bring in what each
// search builds for itself: the failure memo, the set tables (more distinct
// sets than the table has slots), the first-byte and must-text scans.
std::vector<Case> Cases() {
  // Long enough that only the memo makes the pathological cases finish, short
  // enough for a thread's stack under ThreadSanitizer's larger frames.
  const std::string long_a = Repeat("a", kLongRun);
  const std::string long_x = Repeat("x", kLongRun);
  return {
      {"literal", "fennec", "the fennec fox"},
      {"literal, no match", "fennick", "the fennec fox"},
      {"any", "f.x", "the fennec fox"},
      {"set", "[a-f]+", "xyz cafe"},
      {"negated set", "[^ a-z]+", "abc DEF ghi"},
      {"sets beyond the table's slots", "([ab][bc][cd][de][ef][fg][gh][hi][ij][jk][kl][lm])+",
       Repeat("abcdefghijkl", 40) + "!"},
      {"classes", "\\d+\\s\\w+\\W", "tel 555 abc_9!"},
      {"complemented class", "\\D+", "123abc456"},
      {"word assertions", "\\<t[a-z]*\\>", "one two three"},
      {"anchors", "^a.*z$", "abcz"},
      {"anchors, no match", "^b", "abc"},
      {"alternation", "(cat|dog|bird)s?", "the birds sing"},
      {"top-level literal choice", "zebra|yak|gnu", Repeat("-", 500) + "gnu"},
      {"star and plus", "ab*c+d", "xxabbbcccd"},
      {"optional", "colou?r", "the color red"},
      {"group loop", "(ab)*c", "ababababc"},
      {"ten groups and more", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", "xabcdefghijkl"},
      {"group that takes no part", "(a)|(b)", "b"},
      {"empty match", "x*", "abc"},
      {"must-text", "q[a-z]*z", Repeat("qa", 400) + "quiz"},
      // Without the memo each of these would take exponential time.
      {"memo: choice in a loop", "(a|aa)*c", long_a + "bc"},
      {"memo: nested runs", "(x+x+)+y", long_x + "zy"},
      {"memo: found at the end", "(a|aa)*b", long_a + "b"},
  };
}

// Every thread searches the shared programs and compiles, searches and
// releases programs of its own; all wait at one gate so that they overlap.
TEST(EngineThreads, OneProgramSearchedFromManyThreadsGivesTheSingleThreadedAnswer) {
  const std::vector<Case> cases = Cases();
  std::vector<Program> programs;
  std::vector<Outcome> expected;
  for (const Case& c : cases) {
    programs.push_back(Compile(c.expr));
    ASSERT_NE(programs.back(), nullptr) << c.what;
    expected.push_back(Search(programs.back().get(), c.text));
  }

  std::atomic<int> waiting{kThreads};
  std::atomic<int> mismatches{0};
  std::vector<std::vector<std::string>> wrong(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
        std::this_thread::yield();
      }
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
          const std::size_t i = (k + static_cast<std::size_t>(t) * 5) % cases.size();
          const Case& c = cases[i];
          if (!(Search(programs[i].get(), c.text) == expected[i])) {
            wrong[t].push_back(std::string(c.what) + " (shared program)");
          }
          if (round == 0) {
            re_program* own = nullptr;
            const int compiled = re_compile(&own, c.expr.c_str());
            const Program owned(own);
            if (compiled != RE_OK || !(Search(own, c.text) == expected[i])) {
              wrong[t].push_back(std::string(c.what) + " (own program)");
            }
          }
        }
      }
      mismatches.fetch_add(static_cast<int>(wrong[t].size()));
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(mismatches.load(), 0);
  for (int t = 0; t < kThreads; ++t) {
    for (const std::string& what : wrong[t]) {
      ADD_FAILURE() << "thread " << t << ": " << what;
    }
  }
}

Outcome Find(const re_matcher* m, re_scratch* scratch, const std::string& text, bool measured) {
  Outcome outcome;
  outcome.spans.assign(kSpans, re_span{-7, -7});
  outcome.result = re_find(m, scratch, text.c_str(), measured ? -1 : static_cast<int32_t>(text.size()),
                           0, kSpans, outcome.spans.data(), nullptr);
  return outcome;
}

// One prepared matcher per program, shared by every thread; each thread has
// a scratch of its own, which it uses with every matcher in turn.
TEST(EngineThreads, OneMatcherSharedByManyThreadsEachWithItsOwnScratch) {
  const std::vector<Case> cases = Cases();
  std::vector<Program> programs;
  std::vector<Matcher> matchers;
  std::vector<Outcome> expected;
  for (const Case& c : cases) {
    programs.push_back(Compile(c.expr));
    ASSERT_NE(programs.back(), nullptr) << c.what;
    re_matcher* m = nullptr;
    ASSERT_EQ(re_prepare(&m, programs.back().get()), RE_OK) << c.what;
    matchers.emplace_back(m);
    expected.push_back(Search(programs.back().get(), c.text));
  }

  std::atomic<int> waiting{kThreads};
  std::vector<std::vector<std::string>> wrong(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      re_scratch* raw = nullptr;
      const int made = re_scratch_new(&raw);
      const Scratch scratch(raw);
      if (made != RE_OK) {
        wrong[t].push_back("no scratch");
        return;
      }
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
        std::this_thread::yield();
      }
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
          const std::size_t i = (k + static_cast<std::size_t>(t) * 5) % cases.size();
          if (!(Find(matchers[i].get(), scratch.get(), cases[i].text, (round + t) % 2 == 0) ==
                expected[i])) {
            wrong[t].push_back(std::string(cases[i].what) + " (shared matcher)");
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    for (const std::string& what : wrong[t]) {
      ADD_FAILURE() << "thread " << t << ": " << what;
    }
  }
}

// The single-threaded answers the comparison stands on are the right ones.
TEST(EngineThreads, TheReferenceAnswersAreRight) {
  struct Row {
    std::string expr;
    std::string text;
    int result;
    re_span whole;
  };
  const std::string long_a = Repeat("a", kLongRun);
  const Row rows[] = {
      {"(a|aa)*c", long_a + "bc", 1, {kLongRun + 1, kLongRun + 2}},
      {"(a|aa)*b", long_a + "b", 1, {0, kLongRun + 1}},
      {"(x+x+)+y", Repeat("x", kLongRun) + "zy", 0, {-1, -1}},
      {"([ab][bc][cd][de][ef][fg][gh][hi][ij][jk][kl][lm])+",
       Repeat("abcdefghijkl", 40) + "!",
       1,
       {0, 480}},
      {"\\<t[a-z]*\\>", "one two three", 1, {4, 7}},
  };
  for (const Row& row : rows) {
    const Program prog = Compile(row.expr);
    const Outcome got = Search(prog.get(), row.text);
    EXPECT_EQ(got.result, row.result) << row.expr;
    EXPECT_EQ(got.spans[0].start, row.whole.start) << row.expr;
    EXPECT_EQ(got.spans[0].end, row.whole.end) << row.expr;
  }
}

}  // namespace
