// The lazy DFA against the backtracker: the same whole match (start and end)
// from every offset of every text, with the smallest cache and the default
// one, on a table of shapes and on generated expressions; the ends and starts
// alone; the cache's resets and bound; the programs it refuses; and what an
// allocation failure leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/lazy_dfa.h"
#include "engine/program.h"
#include "tests/support/generator.h"
#include "tests/support/test_allocator.h"

namespace {

// The result code and whole-match span of one search, from either engine. The span has meaning
// only when result is 1; after a miss or an error code it is left out of comparisons, so engines
// that leave different values in it still count as agreeing.
struct Answer {
  int result = 0;
  re_span match{-1, -1};
  bool operator==(const Answer& o) const {
    return result == o.result && (result != 1 || (match.start == o.match.start &&
                                                  match.end == o.match.end));
  }
};

// The tests compare these strings rather than the structs, so a failure prints both answers in
// readable form. A match from 1 to 4 gives "(1,4)", a miss gives "result 0", and a span left over
// from a miss never shows.
std::string Show(const Answer& a) {
  if (a.result != 1) {
    return "result " + std::to_string(a.result);
  }
  return "(" + std::to_string(a.match.start) + "," + std::to_string(a.match.end) + ")";
}

// The expected answer. One span is asked for, so groups play no part here, and the length is
// passed explicitly, so a text with a NUL inside reaches the engine with its full size.
Answer Backtracker(const re_program* prog, const std::string& text, int32_t offset) {
  Answer a;
  a.result = re_search(prog, text.c_str(), static_cast<int32_t>(text.size()), offset, 1, &a.match,
                       nullptr);
  return a;
}

// The result may be RE_DFA_GAVE_UP, which is no answer about the text; callers that permit it must
// test for it before comparing. The cache is changed by the search and keeps its states for the
// next call.
Answer Automaton(const re_dfa* dfa, re_dfa_cache* cache, const std::string& text,
                 int32_t offset) {
  Answer a;
  a.result = re_dfa_search(dfa, cache, text.c_str(), static_cast<int32_t>(text.size()), offset,
                           &a.match);
  return a;
}

// One compiled expression with its automata and two caches: the smallest
// bound and the default.
class Compiled {
 public:
  // gtest's fatal assertions cannot be used in a constructor, so a failure here is recorded and
  // construction goes on. dfa_ then stays null and ok() tells the test not to search.
  explicit Compiled(const std::string& expression) {
    EXPECT_EQ(re_compile(&prog_, expression.c_str()), RE_OK) << expression;
    if (prog_ != nullptr) {
      EXPECT_EQ(re_dfa_build(&dfa_, prog_), RE_OK) << expression;
    }
    // Initialised even when the compile or the build failed, because the destructor releases both
    // caches in every case.
    re_dfa_cache_init(&small_, RE_DFA_CACHE_MIN_BYTES);
    re_dfa_cache_init(&large_, RE_DFA_CACHE_DEFAULT_BYTES);
  }
  // Released in the reverse order of construction: caches, then the automaton, then the program it
  // was built from.
  ~Compiled() {
    re_dfa_cache_release(&small_);
    re_dfa_cache_release(&large_);
    re_dfa_release(dfa_);
    re_release(prog_);
  }
  // The class owns raw pointers, so a copy would release the same program and automaton twice.
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;

  // Must be checked before the automaton is used: it is false when the expression did not compile
  // as well as when the build failed.
  bool ok() const { return dfa_ != nullptr; }
  const re_program* prog() const { return prog_; }
  const re_dfa* dfa() const { return dfa_; }
  re_dfa_cache* small() { return &small_; }
  re_dfa_cache* large() { return &large_; }

  // Every offset: the large cache answers as the backtracker does; the small
  // one either the same or gives up. Returns the searches the small one gave up.
  int CheckEveryOffset(const std::string& expression, const std::string& text) {
    int gave_up = 0;
    // The bound is inclusive: a search may begin at the very end, where "$" or "a*" can still
    // match emptily. An empty text therefore gets exactly one search, from 0.
    for (int32_t offset = 0; offset <= static_cast<int32_t>(text.size()); ++offset) {
      const Answer expected = Backtracker(prog_, text, offset);
      // Both caches live as long as the object, so states made for one offset or text are met
      // again by later searches. A state that wrongly depended on where its search began would
      // show up here.
      const Answer large = Automaton(dfa_, &large_, text, offset);
      // Giving up is not excused for the large cache: that code would be shown as a "result"
      // string and differ from the backtracker's answer.
      EXPECT_EQ(Show(large), Show(expected))
          << "'" << expression << "' on '" << text << "' from " << offset << " (large cache)";
      const Answer small = Automaton(dfa_, &small_, text, offset);
      // Counted rather than failed: running out of room is a permitted outcome of the smallest
      // cache, a wrong span is not.
      if (small.result == RE_DFA_GAVE_UP) {
        ++gave_up;
        continue;
      }
      EXPECT_EQ(Show(small), Show(expected))
          << "'" << expression << "' on '" << text << "' from " << offset << " (small cache)";
    }
    return gave_up;
  }

 private:
  re_program* prog_ = nullptr;
  re_dfa* dfa_ = nullptr;
  re_dfa_cache small_{};
  re_dfa_cache large_{};
};

struct Case {
  const char* expression;
  const char* text;
};

// An expression that fails to build has already been reported by the constructor, so it is skipped
// and the remaining rows still run. The count of searches given up is not needed here.
void CheckCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Compiled compiled(c.expression);
    if (compiled.ok()) {
      compiled.CheckEveryOffset(c.expression, c.text);
    }
  }
}

// ---- shapes ---------------------------------------------------------------------

TEST(LazyDfaShapes, LiteralsSetsAndClasses) {
  // The rows include a line feed and bytes from 0x80 up, so that sets, complements and "." are
  // tried beyond plain ASCII, and an empty text, where a one-byte literal has nothing to read.
  CheckCases({
      {"abc", "xxabcabc"},
      {"abc", "ababab"},
      {"a", ""},
      {"[a-c]x", "dxbxcx"},
      {"[^a-c]x", "axbxdx\nx"},
      {"\\d\\D", "1a22b"},
      {"\\w\\W\\s", "a. b c\t"},
      {".", "\n\x80\xff"},
      {"[\x80-\xff]+", "ab\x80\x90\xffz"},
  });
}

TEST(LazyDfaShapes, ChoicesTakeTheFirstWay) {
  // The order of the alternatives decides, not the length: on "xab", "a|ab" gives (1,2) but "ab|a"
  // gives (1,3). An automaton that simply ran on to the furthest accepting state would answer
  // (1,3) for both.
  CheckCases({
      {"a|ab", "xab"},
      {"ab|a", "xab"},
      {"(a|ab)(c|bcd)", "abcd"},
      {"(a|ab)(c|bcd)(d*)", "abcd"},
      {"Sherlock|Holmes|Watson", "Mr Holmes and Dr Watson, Sherlock"},
      {"x(a|b|)y", "xyxay"},
      {"(|a)b", "ab"},
      {"(a?)(ab)?b?", "ab"},
  });
}

TEST(LazyDfaShapes, RepetitionsAreGreedy) {
  // Greedy applies only after the leftmost start is settled: "a*" on "bbaaab" gives (0,0) from 0
  // and (2,5) from 2. Several rows nest repetitions over the same bytes and then fail late;
  // "(\w+\s?)*$" on "some words here!" can match only emptily at (16,16), since the "!" blocks
  // each earlier start.
  CheckCases({
      {"a*", "bbaaab"},
      {"a+", "bbaaab"},
      {"a*b", "aaacaab"},
      {"(ab)*", "ababa"},
      {"(a|b)*c", "abababd"},
      {"(a|aa)*c", "aaaaab"},
      {"(x+x+)+y", "xxxxxzy"},
      {"(\\w+\\s?)*$", "some words here!"},
      {"(\\w+\\s?)*$", "some words here"},
      {"a*a*a*b", "aaaacb"},
      {"(.+)+x", "xaaaa"},
      {".*", "abc\ndef"},
      {"(a*)(b*)", "aabbb"},
  });
}

TEST(LazyDfaShapes, Assertions) {
  // Assertions look at the whole text, not only at the part from the offset on. For "\<a" on "a ba
  // a_a", a search from 3 must see the "b" before it and pass over that "a", giving (5,6). An
  // automaton's start state therefore has to take the preceding byte into account.
  CheckCases({
      {"^a", "aa"},
      {"^", "abc"},
      {"$", "abc"},
      {"a$", "aaa"},
      {"^$", ""},
      {"^a*$", "aaa"},
      {"^a*$", "aab"},
      {"\\<a", "a ba a_a"},
      {"a\\>", "aa a_ a. a"},
      {"\\<\\w+\\>", "  hello, world_x "},
      {"\\>", "ab cd"},
      {"\\<", "ab cd"},
      {"(a|\\<b)+", "abab b"},
      {"x\\>|y", "xa y x"},
      {"(^a|b)+", "abab"},
      {"a($|b)", "ab a"},
      {"(\\w+\\s?)*$", "some words here"},
      {"a|b$", "xb"},
      {"(a$)?", "a"},
  });
}

// ---- the ends and the starts alone ------------------------------------------------

TEST(LazyDfaParts, EndAndStartOfTheFirstMatch) {
  // Each row states the two halves of a search separately: the forward scan finds the end, and the
  // backward scan, given that end, finds the start.
  struct Row {
    const char* expression;
    const char* text;
    int32_t offset;
    int32_t end;    // -1: no match
    int32_t start;  // of the match that ends there
  };
  // The second row shows why the backward scan needs the offset: the run of "a" begins at 2, but a
  // search from 3 must report 3 as the start. "b*" on "abb" ends at 0, because an empty match at
  // the offset beats the longer run further on.
  const Row rows[] = {
      {"a+", "bbaaab", 0, 5, 2},
      {"a+", "bbaaab", 3, 5, 3},
      {"a|ab", "xab", 0, 2, 1},
      {"ab|a", "xab", 0, 3, 1},
      {"b*", "abb", 0, 0, 0},
      {"^a", "aa", 1, -1, -1},
      {"\\<b", "ab b", 1, 4, 3},
      {"x$", "axx", 0, 3, 2},
  };
  for (const Row& row : rows) {
    Compiled compiled(row.expression);
    ASSERT_TRUE(compiled.ok());
    int32_t end = -1;
    // This call takes no length, so the row's text is read as a C string. The false argument lets
    // the match begin anywhere from the offset on; the next test passes true.
    const int found =
        re_dfa_find_end(compiled.dfa(), compiled.large(), row.text, row.offset, false, &end);
    EXPECT_EQ(found, row.end >= 0 ? 1 : 0) << row.expression << " on " << row.text;
    // A miss has no end to hand to the backward scan, so such a row stops here.
    if (found != 1) {
      continue;
    }
    EXPECT_EQ(end, row.end) << row.expression << " on " << row.text;
    int32_t start = -1;
    // Depends on the end found just above: the backward scan starts from it and goes no further
    // back than the offset. Since an end was found, a start must exist, so 1 is the only right
    // result.
    EXPECT_EQ(re_dfa_find_start(compiled.dfa(), compiled.large(), row.text, row.offset, end,
                                &start),
              1);
    EXPECT_EQ(start, row.start) << row.expression << " on " << row.text;
  }
}

// With the flag true a match must begin exactly at the offset. "ab" in "xab" is thus missed from
// 0, though an unanchored search would find it at 1, and is found from 1 with its end at 3.
TEST(LazyDfaParts, AnchoredEndStartsAtTheOffsetOnly) {
  Compiled compiled("ab");
  ASSERT_TRUE(compiled.ok());
  int32_t end = -1;
  EXPECT_EQ(re_dfa_find_end(compiled.dfa(), compiled.large(), "xab", 0, true, &end), 0);
  EXPECT_EQ(re_dfa_find_end(compiled.dfa(), compiled.large(), "xab", 1, true, &end), 1);
  EXPECT_EQ(end, 3);
}

// The answer is true only if each way through the expression passes a "$" with no byte read after
// it. One alternative without it is enough for false, as in "(a|b$)", while a zero-width test
// behind it, as in "a$\>", does no harm.
TEST(LazyDfaParts, WhichProgramsEndAtTheTextEnd) {
  const struct {
    const char* expression;
    bool ends_there;
  } rows[] = {
      {"a$", true},       {"(\\w+\\s?)*$", true}, {"(a|b$)", false}, {"(a$|b$)", true},
      {"a$b", false},  // a byte after the $: the test stops there
      {"a", false},        {"$", true},            {"a$\\>", true},  {"(a|\\>)$", true},
      {"a|$", false},
  };
  for (const auto& row : rows) {
    Compiled compiled(row.expression);
    ASSERT_TRUE(compiled.ok());
    EXPECT_EQ(re_dfa_ends_at_text_end(compiled.dfa()), row.ends_there) << row.expression;
  }
}

// ---- texts with a NUL inside, given by length ---------------------------------------

TEST(LazyDfaTexts, TheFirstNulEndsTheText) {
  // The explicit 5 keeps the bytes behind the NUL; without it the string would end at 2.
  // CheckEveryOffset goes up to 5, so some searches begin on the NUL or behind it, and the engines
  // must agree there too.
  const std::string text("ab\0ab", 5);
  for (const char* expression : {"b$", "ab", "b*$", ".*", "\\>", "a(b|$)"}) {
    Compiled compiled(expression);
    ASSERT_TRUE(compiled.ok());
    compiled.CheckEveryOffset(expression, text);
  }
}

// ---- generated expressions ----------------------------------------------------------

// Expressions over a few letters with every operator the dialect has; most
// compile, and those that do are compared on texts of the same letters.
std::string GenerateExpression(std::mt19937* random, int depth) {
  return generator::AtomExpression(random, depth, generator::kFewLetterAtoms);
}

std::string GenerateText(std::mt19937* random) {
  return generator::PieceText(random, 16, generator::kFewLetterPieces);
}

// The seed is fixed, so a failing expression comes back on the next run instead of vanishing.
TEST(LazyDfaGenerated, AgreesWithTheBacktrackerFromEveryOffset) {
  std::mt19937 random(20261225);
  int compared = 0;
  for (int round = 0; round < 6000; ++round) {
    const std::string expression = GenerateExpression(&random, 3);
    // A trial compile filters out refused expressions first, because Compiled would report a
    // refusal as a test failure. The trial program is then released and Compiled makes its own.
    re_program* prog = nullptr;
    if (re_compile(&prog, expression.c_str()) != RE_OK) {
      continue;
    }
    re_release(prog);
    Compiled compiled(expression);
    ASSERT_TRUE(compiled.ok()) << expression;
    for (int t = 0; t < 4; ++t) {
      // The four texts share one pair of caches, so later texts run partly on states that earlier
      // ones left behind.
      compiled.CheckEveryOffset(expression, GenerateText(&random));
    }
    ++compared;
  }
  // Without this floor a generator that produced mostly refused expressions would let the test
  // pass while comparing almost nothing.
  EXPECT_GT(compared, 2000);
}

// The compile options: case-insensitive (letters as classes), UTF-8 (multibyte
// characters as byte sequences) and multi-line (^ and $ at line feeds), each
// alone and together, on generated expressions with letters of both cases,
// multibyte characters and line feeds.
const std::vector<std::string> kOptionAtoms = {
    "a", "B", "ab", ".", "[aB]", "[^a]", "\\w", "^", "$", "\\<", "\\>", "\xc3\xa9",
    "[\xc3\xa0-\xc3\xbf]", "Ab", "\\s", "[a-c]"};
// Mostly valid UTF-8; now and then a byte that no character holds (a lone
// lead, a lone continuation, an encoded surrogate, 0xFF).
const std::vector<std::string> kOptionPieces = {
    "a", "A", "b", "B", "\n", " ", "\xc3\xa9", "\xc3\x89", "_", "\xe2\x82\xac",
    "a", "b", "\xf0\x9f\x98\x80", "\xc3", "\x80", "\xff", "\xed\xa0\x80"};

std::string GenerateOptionExpression(std::mt19937* random, int depth) {
  return generator::AtomExpression(random, depth, kOptionAtoms);
}

std::string GenerateOptionText(std::mt19937* random) {
  return generator::PieceText(random, 12, kOptionPieces);
}

// Unlike the test above, this one also compares re_dfa_find with re_search on the same inputs, so
// the automaton alone and the combined search are both checked under each option.
TEST(LazyDfaGenerated, AgreesUnderEveryCompileOption) {
  std::mt19937 random(1226);
  const unsigned kOptions[] = {RE_OPT_ICASE, RE_OPT_UTF8, RE_OPT_MULTILINE,
                               RE_OPT_ICASE | RE_OPT_UTF8 | RE_OPT_MULTILINE};
  int compared = 0;
  int answered_utf8 = 0;  // searches of UTF-8 programs that the automaton answered
  for (int round = 0; round < 3000; ++round) {
    const std::string expression = GenerateOptionExpression(&random, 2);
    // The options take turns by round: 0 is case-insensitive, 1 UTF-8, 2 multi-line, 3 all three,
    // then again from the start. Each set gets 750 of the 3000 rounds.
    const unsigned options = kOptions[round % 4];
    re_program* prog = nullptr;
    if (re_compile_with(&prog, expression.c_str(), options, nullptr) != RE_OK) {
      continue;
    }
    re_dfa* dfa = nullptr;
    const int built = re_dfa_build(&dfa, prog);
    ASSERT_EQ(built, RE_OK) << expression << " with options " << options;
    re_dfa_cache cache;
    // One smallest cache serves the three texts of an expression, so that running out of room is
    // part of what is tried.
    re_dfa_cache_init(&cache, RE_DFA_CACHE_MIN_BYTES);
    for (int t = 0; t < 3; ++t) {
      const std::string text = GenerateOptionText(&random);
      for (int32_t offset = 0; offset <= static_cast<int32_t>(text.size()); ++offset) {
        const Answer want = Backtracker(prog, text, offset);
        const Answer got = Automaton(dfa, &cache, text, offset);
        if (got.result != RE_DFA_GAVE_UP) {
          EXPECT_EQ(Show(got), Show(want)) << "'" << expression << "' with options " << options
                                           << " on '" << text << "' from " << offset;
          // Rounds 1 and 3 of each four count here. Stray bytes may make the automaton give up,
          // and the floor at the end shows that it still answered a good number of UTF-8 searches
          // itself.
          answered_utf8 += (options & RE_OPT_UTF8) != 0 ? 1 : 0;
        }
        re_span spans[4];
        re_span expected[4];
        for (int i = 0; i < 4; ++i) {
          // Both arrays start with the same marker, a value unlike the unset span (-1,-1). An
          // entry that one engine writes and the other leaves alone therefore shows as a
          // difference.
          spans[i] = expected[i] = re_span{7, 7};
        }
        const int n = re_search(prog, text.c_str(), static_cast<int32_t>(text.size()), offset, 4,
                                expected, nullptr);
        // The code must equal re_search's exactly. RE_DFA_GAVE_UP is not excused here: re_dfa_find
        // has to finish the search by other means when the automaton cannot.
        EXPECT_EQ(re_dfa_find(prog, dfa, &cache, text.c_str(), static_cast<int32_t>(text.size()),
                              offset, 4, spans),
                  n)
            << "'" << expression << "' with options " << options << " on '" << text << "'";
        // Four spans are compared whatever the expression's number of groups, so entries beyond
        // its last group are checked as well. This holds after a miss too, when the marker may
        // have to survive.
        for (int i = 0; i < 4; ++i) {
          EXPECT_TRUE(spans[i].start == expected[i].start && spans[i].end == expected[i].end)
              << "'" << expression << "' with options " << options << " on '" << text
              << "' from " << offset << ": span " << i;
        }
      }
    }
    re_dfa_cache_release(&cache);
    re_dfa_release(dfa);
    re_release(prog);
    ++compared;
  }
  EXPECT_GT(compared, 1200);
  EXPECT_GT(answered_utf8, 5000);
}

// ---- UTF-8 programs ------------------------------------------------------------------
// Their any-character and complemented nodes take whole characters, or one
// byte that no character holds. The automaton reads the text as valid UTF-8:
// on such a text it answers every search; where the bytes it read hold a
// stray, it gives up and the backtracker answers.

TEST(LazyDfaUtf8, WholeCharactersForwardAndFromTheEnd) {
  const char* const kExpressions[] = {".",        "a.c",     ".+$",    "[^a]+",   "\\W+",
                                      "(.)*$",    "[^\xc3\xa9]", "x[^b]*y", "(\\w+.?)*$", "\\<.\\>",
                                      ".\xe2\x82\xac", "[^a-z]+$"};
  // These hold characters of one to four bytes, including sequences next to the surrogate range
  // and the highest code point. The "c" is written \x63 because a hex escape takes in each hex
  // digit that follows: "\xa9c" would be read as one escape, too large for a byte.
  const char* const kValid[] = {"caf\xc3\xa9 \xe2\x82\xac x\xf0\x9f\x98\x80y",
                                "a\xc3\xa9\x63 ab \xed\x9f\xbf\xee\x80\x80",
                                "x\xc3\xa9\xc3\xa9y \xf4\x8f\xbf\xbf$",
                                ""};
  // Each of these breaks the encoding somewhere: a lead byte without its continuation, a lone
  // continuation, an encoded surrogate, a value past the last code point, 0xFF, or a sequence cut
  // short.
  const char* const kStrays[] = {"a\xc3\x63", "\x80\x80x", "x\xed\xa0\x80y", "\xf4\x90\x80\x80\x61",
                                 "ab\xff", "\xe2\x82\x61\xc3\xa9"};
  for (const char* expression : kExpressions) {
    re_program* prog = nullptr;
    ASSERT_EQ(re_compile_with(&prog, expression, RE_OPT_UTF8, nullptr), RE_OK) << expression;
    re_dfa* dfa = nullptr;
    ASSERT_EQ(re_dfa_build(&dfa, prog), RE_OK) << expression;
    re_dfa_cache cache;
    re_dfa_cache_init(&cache, RE_DFA_CACHE_DEFAULT_BYTES);
    // Offsets advance by bytes, not characters, so some searches begin inside a multibyte
    // character. On a valid text the automaton must answer even those.
    const auto check = [&](const std::string& text, bool valid) {
      for (int32_t offset = 0; offset <= static_cast<int32_t>(text.size()); ++offset) {
        const Answer want = Backtracker(prog, text, offset);
        const Answer got = Automaton(dfa, &cache, text, offset);
        // On a valid text giving up counts as a failure, since its code would differ from the
        // expected answer. On a text with strays it is allowed, but an answer that is given must
        // still be right.
        if (valid || got.result != RE_DFA_GAVE_UP) {
          EXPECT_EQ(Show(got), Show(want))
              << "'" << expression << "' on '" << text << "' from " << offset;
        }
        re_span span{7, 7};
        // The combined search has no such exception: valid text or not, it must return what the
        // backtracker returns.
        const int whole = re_dfa_find(prog, dfa, &cache, text.c_str(),
                                      static_cast<int32_t>(text.size()), offset, 1, &span);
        EXPECT_EQ(Show(Answer{whole, span}), Show(want))
            << "'" << expression << "' on '" << text << "' from " << offset;
      }
    };
    for (const char* text : kValid) {
      check(text, true);
    }
    for (const char* text : kStrays) {
      check(text, false);
    }
    re_dfa_cache_release(&cache);
    re_dfa_release(dfa);
    re_release(prog);
  }
}

// ---- the cache ----------------------------------------------------------------------

// An expression whose DFA has many states: the smallest cache fills and
// starts over many times in one search, and its answers stay right.
TEST(LazyDfaCache, ResetsKeepTheAnswers) {
  // The automaton has to know which of the last seven bytes were an "a", up to 2^7 = 128
  // combinations, because the "a" that counts stands seven bytes before the "c".
  const std::string expression = "(a|b)*a(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)c";
  Compiled compiled(expression);
  ASSERT_TRUE(compiled.ok());
  std::mt19937 random(7);
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    text += "ab"[random() % 2];
  }
  // The only "c" comes last, so a match cannot be completed before the 3000 random letters have
  // been read.
  text += "c";
  const Answer expected = Backtracker(compiled.prog(), text, 0);
  EXPECT_EQ(Show(Automaton(compiled.dfa(), compiled.large(), text, 0)), Show(expected));
  const Answer small = Automaton(compiled.dfa(), compiled.small(), text, 0);
  // Shows that the cache really did fill up; otherwise the comparison after it would say nothing
  // about resets.
  EXPECT_GT(compiled.small()->resets, 0);
  if (small.result != RE_DFA_GAVE_UP) {
    EXPECT_EQ(Show(small), Show(expected));
  }
  // The capacity counts 32-bit words, hence the multiplication before it is held against the bound
  // in bytes.
  EXPECT_LE(compiled.small()->capacity * sizeof(uint32_t), RE_DFA_CACHE_MIN_BYTES);
}

TEST(LazyDfaCache, GivesUpWhenResetsComeTooOften) {
  // Every byte makes a new state: the small cache cannot keep up.
  Compiled compiled("(a|b)*a(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)c");
  ASSERT_TRUE(compiled.ok());
  std::mt19937 random(11);
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    text += "ab"[random() % 2];
  }
  // Ten letters after the "a" make up to 2^11 = 2048 combinations of the last eleven bytes, and
  // random letters seldom return to a state still in the cache. The text has no "c", so no match
  // ends the scan early.
  EXPECT_EQ(Automaton(compiled.dfa(), compiled.small(), text, 0).result, RE_DFA_GAVE_UP);
  EXPECT_EQ(Show(Automaton(compiled.dfa(), compiled.large(), text, 0)),
            Show(Backtracker(compiled.prog(), text, 0)));
}

// Taking turns is the point: states left by one automaton must not be followed for the other. On
// "xaab", "a+b" matches (1,4) while "b+a" finds nothing, so a mix-up would change an answer.
TEST(LazyDfaCache, OneCacheServesSeveralAutomataInTurn) {
  Compiled first("a+b");
  Compiled second("b+a");
  re_dfa_cache cache;
  re_dfa_cache_init(&cache, RE_DFA_CACHE_DEFAULT_BYTES);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(Show(Automaton(first.dfa(), &cache, "xaab", 0)), "(1,4)");
    EXPECT_EQ(Show(Automaton(second.dfa(), &cache, "xaab", 0)), "result 0");
  }
  re_dfa_cache_release(&cache);
}

// ---- the whole search: span by the DFA, groups by the backtracker ---------------------

// Every span re_search gives (one more entry than the program has, to see it
// left unset), from every offset, against re_dfa_find with both caches.
void CheckFindEveryOffset(const std::string& expression, const std::string& text) {
  Compiled compiled(expression);
  // In a helper this assertion ends only the helper; the calling test goes on with its next case.
  ASSERT_TRUE(compiled.ok()) << expression;
  const int nspans = re_nsubexp(compiled.prog()) + 1;
  for (int32_t offset = 0; offset <= static_cast<int32_t>(text.size()); ++offset) {
    for (re_dfa_cache* cache : {compiled.small(), compiled.large()}) {
      // With one span asked, the search needs no groups; with all of them, the groups must be
      // filled in within the span. Both requests are tried on each cache.
      for (const int asked : {1, nspans}) {
        // The marker is unlike any unset span, so an entry that should have been left alone is
        // told apart from one set to (-1,-1).
        std::vector<re_span> expected(static_cast<std::size_t>(nspans), re_span{7, 7});
        std::vector<re_span> got(expected);
        const int want = re_search(compiled.prog(), text.c_str(),
                                   static_cast<int32_t>(text.size()), offset, asked,
                                   expected.data(), nullptr);
        const int result = re_dfa_find(compiled.prog(), compiled.dfa(), cache, text.c_str(),
                                       static_cast<int32_t>(text.size()), offset, asked,
                                       got.data());
        EXPECT_EQ(result, want) << "'" << expression << "' on '" << text << "' from " << offset;
        // Runs over the whole array even when only one span was asked for, so a write past the
        // requested count is noticed.
        for (int i = 0; i < nspans; ++i) {
          EXPECT_TRUE(got[i].start == expected[i].start && got[i].end == expected[i].end)
              << "'" << expression << "' on '" << text << "' from " << offset << ": span " << i
              << " (" << got[i].start << "," << got[i].end << ") against (" << expected[i].start
              << "," << expected[i].end << "), " << asked << " asked";
        }
      }
    }
  }
}

// Groups may keep a value from an earlier pass, which the whole span alone does not reveal.
// "((a)|b)+" on "cabab" matches (1,5); the last pass sets group 1 to (4,5), while group 2 still
// holds (3,4) from the pass before.
TEST(LazyDfaFind, GroupsAreTheBacktrackersInsideTheSpan) {
  const Case cases[] = {
      {"(a|ab)(c|bcd)(d*)", "xabcdabcd"},
      {"(\\w+)\\s(\\w+)", "  hello world again"},
      {"((a)|b)+", "cabab"},
      {"(a+)*b", "aaab"},
      {"(x)?y|z", "zxyy"},
      {"(\\w+\\s?)*$", "some words here"},
      {"(\\w+\\s?)*$", "some words here!"},
      {"(^a|b)(\\>)?", "ab ba"},
      {"abc", "zabcz"},
      {"(a)|(b)|(c)", "cba"},
  };
  for (const Case& c : cases) {
    CheckFindEveryOffset(c.expression, c.text);
  }
}

TEST(LazyDfaFind, GeneratedExpressionsWithTheirGroups) {
  std::mt19937 random(1225);
  for (int round = 0; round < 1500; ++round) {
    const std::string expression = GenerateExpression(&random, 3);
    re_program* prog = nullptr;
    if (re_compile(&prog, expression.c_str()) != RE_OK) {
      continue;
    }
    re_release(prog);
    CheckFindEveryOffset(expression, GenerateText(&random));
  }
}

TEST(LazyDfaFind, RefusalsAndTheMustText) {
  Compiled compiled("a(b|c)d");
  ASSERT_TRUE(compiled.ok());
  re_span spans[2] = {{5, 5}, {5, 5}};
  // Offset 4 lies beyond the length of 3. Offset 3 would be allowed, as the end of the text is a
  // valid place to begin.
  EXPECT_EQ(re_dfa_find(compiled.prog(), compiled.dfa(), compiled.large(), "abd", 3, 4, 2, spans),
            RE_EINVAL);
  // A negative length is refused, except for -1, which the next call uses to have the text
  // measured up to its NUL.
  EXPECT_EQ(re_dfa_find(compiled.prog(), compiled.dfa(), compiled.large(), "abd", -2, 0, 2, spans),
            RE_EINVAL);
  EXPECT_EQ(re_dfa_find(compiled.prog(), compiled.dfa(), compiled.large(), "xacd", -1, 0, 2, spans),
            1);
  EXPECT_EQ(spans[0].start, 1);
  EXPECT_EQ(spans[1].start, 2);
  // With no spans asked a null array is accepted, and the caller learns only whether there is a
  // match.
  EXPECT_EQ(re_dfa_find(compiled.prog(), compiled.dfa(), compiled.large(), "xacd", -1, 0, 0,
                        nullptr),
            1);
  // Each match of "a(b|c)d" needs a "d", and this text has none.
  EXPECT_EQ(re_dfa_find(compiled.prog(), compiled.dfa(), compiled.large(), "abx", -1, 0, 2, spans),
            0);
}

// The smallest cache gives up on every search of this text; the searches go
// to the backtracker (at once, once it has given up several times in a row)
// and answer as it does.
TEST(LazyDfaFind, GivingUpLeavesTheSearchToTheBacktracker) {
  Compiled compiled("(a|b)*a(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(c)");
  ASSERT_TRUE(compiled.ok());
  std::mt19937 random(11);
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    text += "ab"[random() % 2];
  }
  // Guarantees a match after the random letters: an "a", ten more letters and the "c". The leading
  // "(a|b)*" takes everything before it, so the match covers the whole text.
  text += "abbbbbbbbbbc";
  re_span expected[3];
  ASSERT_EQ(re_search(compiled.prog(), text.c_str(), static_cast<int32_t>(text.size()), 0, 3,
                      expected, nullptr),
            1);
  // The same small cache is used for all eight searches, because its count of failures in a row
  // must carry over from one to the next. The answers have to be the same before and after it
  // stops trying the automaton.
  for (int search = 0; search < 8; ++search) {
    re_span got[3] = {};
    EXPECT_EQ(re_dfa_find(compiled.prog(), compiled.dfa(), compiled.small(), text.c_str(),
                          static_cast<int32_t>(text.size()), 0, 3, got),
              1);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(got[i].start, expected[i].start) << "search " << search << ", span " << i;
      EXPECT_EQ(got[i].end, expected[i].end) << "search " << search << ", span " << i;
    }
  }
  // Shows that the cache did reach the stage where the automaton is no longer tried, so both
  // routes to the backtracker were taken.
  EXPECT_GT(compiled.small()->resting, 0);
}

// A cache placed in one block of the caller's: the same answers, from the
// smallest block to a roomy one, and no allocation during the searches.
TEST(LazyDfaCache, APlacedCacheAllocatesNothing) {
  const Case cases[] = {
      {"(a|b)*a(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)c", "abbabbbabaababababbbabababbaababbbabac"},
      {"(\\w+\\s?)*$", "some words here"},
      {"x(a|b)*y|\\<b", "ab xaby b xy"},
  };
  for (const Case& c : cases) {
    Compiled compiled(c.expression);
    ASSERT_TRUE(compiled.ok());
    for (const std::size_t state_bytes : {RE_DFA_CACHE_MIN_BYTES, std::size_t{256} << 10}) {
      // The block needs room for more than the states, so its size is asked for from the automaton
      // at hand and cannot be shared between expressions.
      const std::size_t bytes = re_dfa_cache_block_bytes(compiled.dfa(), state_bytes);
      // A vector of uint32_t gives the block the alignment of its words. The extra element makes
      // up for the division rounding down: 10 bytes would give 2 words, and the third covers the
      // rest.
      std::vector<uint32_t> block(bytes / sizeof(uint32_t) + 1);
      re_dfa_cache cache;
      re_dfa_cache_place(&cache, compiled.dfa(), block.data(), bytes);
      const std::string text = c.text;
      // Reset only now, with the automaton built and the block in place, so that the count covers
      // the searches alone. The backtracker runs inside the loop as well, so its searches must not
      // allocate either.
      test_allocator::Reset();
      for (int32_t offset = 0; offset <= static_cast<int32_t>(text.size()); ++offset) {
        const Answer got = Automaton(compiled.dfa(), &cache, text, offset);
        if (got.result == RE_DFA_GAVE_UP) {
          continue;
        }
        EXPECT_EQ(Show(got), Show(Backtracker(compiled.prog(), text, offset)))
            << c.expression << " from " << offset << ", " << state_bytes << " bytes of states";
      }
      EXPECT_EQ(test_allocator::Allocations(), 0) << c.expression;
      // The block still belongs to the vector, which outlives this call and frees the memory
      // itself.
      re_dfa_cache_release(&cache);
    }
  }
}

// ---- programs it refuses ------------------------------------------------------------

TEST(LazyDfaRefuses, DamagedPrograms) {
  re_program* prog = nullptr;
  ASSERT_EQ(re_compile(&prog, "ab|cd"), RE_OK);
  re_dfa* dfa = nullptr;
  // The first node begins at code[1], after one leading byte, and the literal follows that node's
  // header. The build must notice the unknown opcode instead of walking on through it.
  prog->code[1 + RE_NODE_HEADER] = 0x7F;  // the first way's literal: no opcode
  EXPECT_EQ(re_dfa_build(&dfa, prog), RE_EINVAL);
  // A refused build leaves the pointer null, so there is nothing for the caller to release.
  EXPECT_EQ(dfa, nullptr);
  re_release(prog);
  ASSERT_EQ(re_compile(&prog, "ab"), RE_OK);
  // The two bytes after a node's opcode hold its link to the next node. Cleared, they leave the
  // literal leading nowhere, and the build must refuse that path.
  prog->code[1 + RE_NODE_HEADER + 1] = 0;  // the literal's link cleared
  prog->code[1 + RE_NODE_HEADER + 2] = 0;
  EXPECT_EQ(re_dfa_build(&dfa, prog), RE_EINVAL);
  prog->code[0] = 0;
  EXPECT_EQ(re_dfa_build(&dfa, prog), RE_EINVAL);
  re_release(prog);
}

// ---- memory -------------------------------------------------------------------------

TEST(LazyDfaMemory, EveryAllocationFailureIsReportedAndLeaksNothing) {
  re_program* prog = nullptr;
  ASSERT_EQ(re_compile(&prog, "(\\w+\\s?)*x|[ab]+c"), RE_OK);
  const std::string text = "some words here abababc";
  // Round n lets the nth request fail, so each allocation of the build and the search has its
  // turn. If they made 9 requests in all, rounds 1 to 9 would fail and round 10 would end the
  // loop.
  for (int n = 1;; ++n) {
    test_allocator::Reset();
    // The program was allocated before the loop and stays alive, so the leak check compares with
    // this count and not with zero.
    const int live = test_allocator::LiveBlocks();
    test_allocator::FailRequest(n);
    re_dfa* dfa = nullptr;
    int result = re_dfa_build(&dfa, prog);
    // After a failed build nothing is released here: the build itself has to free whatever it had
    // obtained by then.
    if (result == RE_OK) {
      re_dfa_cache cache;
      re_dfa_cache_init(&cache, RE_DFA_CACHE_MIN_BYTES);
      re_span match{};
      result = re_dfa_search(dfa, &cache, text.c_str(), static_cast<int32_t>(text.size()), 0,
                             &match);
      re_dfa_cache_release(&cache);
      re_dfa_release(dfa);
    }
    // Switched off before the checks, so that a pending failure cannot strike outside the calls
    // under test.
    test_allocator::FailRequest(0);
    EXPECT_EQ(test_allocator::LiveBlocks(), live) << "failing request " << n;
    if (result == 1) {
      break;  // the nth request is past every one the search makes
    }
    EXPECT_EQ(result, RE_ENOMEM) << "failing request " << n;
    // Keeps a search that never succeeds from looping forever.
    ASSERT_LT(n, 100);
  }
  EXPECT_EQ(test_allocator::GuardViolations(), 0);
  re_release(prog);
}

TEST(LazyDfaMemory, TheWholeSearchReportsEveryAllocationFailure) {
  re_program* prog = nullptr;
  ASSERT_EQ(re_compile(&prog, "(\\w+\\s?)*x|([ab]+)c"), RE_OK);
  const std::string text = "some words here abababc";
  for (int n = 1;; ++n) {
    test_allocator::Reset();
    const int live = test_allocator::LiveBlocks();
    re_dfa* dfa = nullptr;
    // Built before the failure is armed, so n counts only the requests made by re_dfa_find. The
    // test above already covers the build.
    ASSERT_EQ(re_dfa_build(&dfa, prog), RE_OK);
    test_allocator::FailRequest(n);
    re_dfa_cache cache;
    re_dfa_cache_init(&cache, RE_DFA_CACHE_MIN_BYTES);
    re_span spans[3] = {};
    const int result =
        re_dfa_find(prog, dfa, &cache, text.c_str(), static_cast<int32_t>(text.size()), 0, 3, spans);
    re_dfa_cache_release(&cache);
    re_dfa_release(dfa);
    test_allocator::FailRequest(0);
    EXPECT_EQ(test_allocator::LiveBlocks(), live) << "failing request " << n;
    if (result == 1) {
      // Group 2 is "[ab]+", and "abababc" begins at 16, after "some words here ". The first
      // alternative cannot match, as the text has no "x". The check shows that the round that
      // succeeds also delivers its groups.
      EXPECT_EQ(spans[2].start, 16);
      break;
    }
    // Running out of memory is reported to the caller, unlike giving up, which re_dfa_find covers
    // by handing the search to the backtracker.
    EXPECT_EQ(result, RE_ENOMEM) << "failing request " << n;
    ASSERT_LT(n, 100);
  }
  re_release(prog);
}

// ---- former bugs --------------------------------------------------------------------

TEST(LazyDfaFormerBugs, Rows) {
  CheckCases({
      // (none yet)
      {"a", "a"},
  });
}

TEST(LazyDfaFormerBugs, WholeSearchRows) {
  // From an offset past the must-text, a program anchored at the end wrote
  // unset spans where the backtracker leaves them untouched.
  CheckFindEveryOffset("a+bc$", "aabcx aabc");
  // The "!" keeps "$" from holding after "bc", so there is no match from any offset, and the
  // group's entry must agree with the backtracker's as well as the whole span.
  CheckFindEveryOffset("(a+)bc$", "aabc!");
}

}  // namespace
