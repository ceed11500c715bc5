// The class-run shape: which programs it takes, its run's end through the
// plain and the AVX2 path, and its matches against the matcher's from every
// offset of generated texts.
#include "engine/class_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "engine/engine.h"

namespace {

struct Shape {
  re_program* prog = nullptr;
  re_class_run run;
  bool taken = false;
  explicit Shape(const char* expr) {
    EXPECT_EQ(re_compile(&prog, expr), RE_OK) << expr;
    taken = run.assign(prog);
  }
  ~Shape() { re_release(prog); }
  Shape(const Shape&) = delete;
  Shape& operator=(const Shape&) = delete;
};

TEST(ClassRun, TakesItsShapeOnly) {
  struct Case {
    const char* expr;
    bool taken;
  };
  const Case cases[] = {
      {"H[a-z]*s", true},             // the run's shape
      {"H[a-z]+s", true},             // a run of at least one
      {"Mr\\. [a-z]*son", true},      // heads and tails of several nodes
      {"x[^x]*y", true},              // a complemented set
      {"q\\d+ms", true},              // a class
      {"a[a-z]*s", false},            // the run accepts the head's first byte
      {"x.*y", false},                // the run accepts every byte
      {"Mr\\. [A-Za-z]*son", false},  // ... the head's first among them
      {"[Hh][a-z]*s", false},         // no literal head
      {"H[a-z]*", false},             // no tail
      {"H[a-z]*s$", false},           // something after the tail
      {"H[a-z]*[st]", false},         // a tail that is no literal
      {"H\\w*\\d", false},            // ... nor this
      {"H([a-z]*)s", false},          // a group
      {"H[a-z]*s|x", false},          // a choice
      {"H(ab)*s", false},             // a run of more than one byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shape(c.expr).taken, c.taken) << c.expr;
  }
}

// The text as a heap block of exactly length + 1 bytes, the last its NUL, so
// that a read past it is seen by the sanitizers.
std::unique_ptr<char[]> Exact(const std::string& s) {
  std::unique_ptr<char[]> bytes(new char[s.size() + 1]);
  std::memcpy(bytes.get(), s.c_str(), s.size() + 1);
  return bytes;
}

TEST(ClassRun, PathsFindTheSameRunEnd) {
  if (!re_class_run::path_available(re_class_run_path::avx2)) {
    GTEST_SKIP() << "no vector path in this build or on this processor";
  }
  const char* const exprs[] = {"H[a-z]*s", "x[^x]*y", "Q[^Qab\x80]*s", "Z[\x81-\xff\x01 ]*s",
                               "q\\W+s"};
  std::mt19937 random(9);
  const char alphabet[] = "abzs HQ\x80\x81\xfe\x01";
  for (const char* expr : exprs) {
    const Shape shape(expr);
    ASSERT_TRUE(shape.taken) << expr;
    for (int round = 0; round < 200; ++round) {
      std::string text(random() % 100, 'a');
      for (char& c : text) {
        c = random() % 4 == 0 ? alphabet[random() % (sizeof alphabet - 1)] : 'a' + random() % 26;
      }
      const auto bytes = Exact(text);
      for (std::size_t p = 0; p <= text.size(); ++p) {
        for (const re_class_run_path path :
             {re_class_run_path::avx2, re_class_run_path::automatic}) {
          ASSERT_EQ(shape.run.run_end(path, bytes.get(), text.size(), p),
                    shape.run.run_end(re_class_run_path::plain, bytes.get(), text.size(), p))
              << expr << " in \"" << text << "\" from " << p;
        }
      }
    }
  }
}

TEST(ClassRun, MatchesAsTheMatcherDoes) {
  const char* const exprs[] = {"H[a-z]*s", "H[a-z]+s",  "Ho[a-z]*es", "x[^x]*y",        "a[^a]*a",
                               "Hs*s",     "H[a-z]*ss", "Hb*sb",      "Mr\\. [a-z]*son"};
  std::mt19937 random(21);
  for (const char* expr : exprs) {
    const Shape shape(expr);
    ASSERT_TRUE(shape.taken) << expr;
    for (int round = 0; round < 300; ++round) {
      std::string text(random() % 60, 'a');
      for (char& c : text) {
        c = "Hsabxyoe 1sssbHMr. on"[random() % 22];
      }
      const auto bytes = Exact(text);
      const auto size = static_cast<int32_t>(text.size());
      for (int32_t from = 0; from <= size; ++from) {
        re_span want{-1, -1};
        const int matched = re_search(shape.prog, bytes.get(), size, from, 1, &want, nullptr);
        for (const re_class_run_path path :
             {re_class_run_path::plain, re_class_run_path::avx2, re_class_run_path::automatic}) {
          std::size_t start = 0;
          std::size_t end = 0;
          const bool found = shape.run.find_with(path, bytes.get(), text.size(),
                                                 static_cast<std::size_t>(from), &start, &end);
          ASSERT_EQ(found, matched == 1) << expr << " in \"" << text << "\" from " << from;
          if (found) {
            EXPECT_EQ(static_cast<int32_t>(start), want.start) << expr << " in \"" << text << "\"";
            EXPECT_EQ(static_cast<int32_t>(end), want.end) << expr << " in \"" << text << "\"";
          }
        }
      }
    }
  }
}

// Heads far apart and far from the text's end, so that the blocks of 64 and
// 16 bytes each find some; a NUL, wherever it stands, ends the text.
TEST(ClassRun, FindsHeadsAcrossBlocks) {
  const char* const exprs[] = {"H[a-z]*s", "Mr\\. [a-z]*son", "q\\d+ms"};
  const char* const pieces[] = {"Holmes", "Hs", "Mr. Watson", "q12ms", "H"};
  std::mt19937 random(33);
  for (const char* expr : exprs) {
    const Shape shape(expr);
    ASSERT_TRUE(shape.taken) << expr;
    for (int round = 0; round < 200; ++round) {
      std::string text(random() % 300, '.');
      for (int n = random() % 4; n > 0; --n) {
        const char* piece = pieces[random() % 5];
        const std::size_t at = random() % (text.size() + 1);
        text.replace(at, std::min(std::strlen(piece), text.size() - at), piece);
      }
      if (random() % 4 == 0 && !text.empty()) {
        text[random() % text.size()] = '\0';
      }
      const auto bytes = Exact(text);
      const auto size = static_cast<int32_t>(text.size());
      for (int32_t from = 0; from <= size; from += 1 + static_cast<int32_t>(random() % 7)) {
        re_span want{-1, -1};
        const int matched = re_search(shape.prog, bytes.get(), size, from, 1, &want, nullptr);
        for (const re_class_run_path path :
             {re_class_run_path::plain, re_class_run_path::automatic}) {
          std::size_t start = 0;
          std::size_t end = 0;
          const bool found = shape.run.find_with(path, bytes.get(), text.size(),
                                                 static_cast<std::size_t>(from), &start, &end);
          ASSERT_EQ(found, matched == 1) << expr << " at " << from << " of " << size;
          if (found) {
            EXPECT_EQ(static_cast<int32_t>(start), want.start) << expr << " at " << from;
            EXPECT_EQ(static_cast<int32_t>(end), want.end) << expr << " at " << from;
          }
        }
      }
    }
  }
}

// ---- a run and a tail -----------------------------------------------------------

TEST(RunTail, TakesItsShapeOnly) {
  struct Case {
    const char* expr;
    bool taken;
  };
  const Case cases[] = {
      {"[a-zA-Z]+ing", true}, {"\\w+nn", true},   {"[a-z]*s", true},   {"x*x", true},
      {"H[a-z]*s", false},    {"[a-z]+", false},    {"[a-z]+s$", false}, {"([a-z]+)s", false},
      {"[a-z]+s|x", false},   {"[a-z]+[st]", false},
  };
  for (const Case& c : cases) {
    re_program* prog = nullptr;
    ASSERT_EQ(re_compile(&prog, c.expr), RE_OK) << c.expr;
    re_run_tail run;
    EXPECT_EQ(run.assign(prog), c.taken) << c.expr;
    re_release(prog);
  }
}

// From every offset of the text, plainly and with vectors, the shape's find
// gives re_search's answer: found or not, and the same span.
template <typename Run>
void ExpectRunFindsAsSearch(const Run& run, const re_program* prog, const char* expr,
                            const std::string& text) {
  const auto bytes = Exact(text);
  const auto size = static_cast<int32_t>(text.size());
  for (int32_t from = 0; from <= size; ++from) {
    re_span want{-1, -1};
    const int matched = re_search(prog, bytes.get(), size, from, 1, &want, nullptr);
    for (const bool vectors : {false, true}) {
      std::size_t start = 0;
      std::size_t end = 0;
      const bool found = run.find(bytes.get(), text.size(), static_cast<std::size_t>(from), &start,
                                  &end, vectors);
      ASSERT_EQ(found, matched == 1) << expr << " in \"" << text << "\" from " << from;
      if (found) {
        EXPECT_EQ(static_cast<int32_t>(start), want.start) << expr << " in \"" << text << "\"";
        EXPECT_EQ(static_cast<int32_t>(end), want.end) << expr << " in \"" << text << "\"";
      }
    }
  }
}

// Tails inside runs, after runs too short, overlapping themselves, and a NUL
// inside the text, from every offset, plainly and with vectors.
TEST(RunTail, MatchesAsTheMatcherDoes) {
  const char* const exprs[] = {"[a-z]+ing", "\\w+nn", "[a-z]*s",  "x*x",
                               "[^ ]+ab",   "a+aa",    "[b-z]+ab", "[a-z]+ing ing"};
  std::mt19937 random(43);
  const char* const pieces[] = {"ing", "nn", "s", "x", "ab", "a", " ", "Z", "singing", "inging"};
  for (const char* expr : exprs) {
    re_program* prog = nullptr;
    ASSERT_EQ(re_compile(&prog, expr), RE_OK) << expr;
    re_run_tail run;
    ASSERT_TRUE(run.assign(prog)) << expr;
    for (int round = 0; round < 200; ++round) {
      std::string text;
      while (text.size() < 60) {
        text += random() % 3 == 0 ? std::string(1 + random() % 20, 'a' + random() % 26)
                                  : std::string(pieces[random() % 10]);
      }
      text.resize(random() % 61);
      if (random() % 6 == 0 && !text.empty()) {
        text[random() % text.size()] = '\0';
      }
      ExpectRunFindsAsSearch(run, prog, expr, text);
      if (::testing::Test::HasFatalFailure()) {
        break;
      }
    }
    re_release(prog);
  }
}

// ---- one repeat ----------------------------------------------------------------

TEST(LoneRun, TakesItsShapeOnly) {
  struct Case {
    const char* expr;
    bool taken;
  };
  const Case cases[] = {
      {"[0-9]+", true}, {"\\w*", true},  {"[^a]+", true},  {".*", true},
      {"a+", true},     {"[0-9]+x", false}, {"x[0-9]+", false}, {"([0-9]+)", false},
      {"a+|b", false},  {"(ab)+", false},   {"^a+", false},
  };
  for (const Case& c : cases) {
    re_program* prog = nullptr;
    ASSERT_EQ(re_compile(&prog, c.expr), RE_OK) << c.expr;
    re_lone_run run;
    EXPECT_EQ(run.assign(prog), c.taken) << c.expr;
    re_release(prog);
  }
}

// Runs shorter and longer than the sixteen bytes tested at once, a NUL
// inside the text, from every offset, plainly and with vectors.
TEST(LoneRun, MatchesAsTheMatcherDoes) {
  const char* const exprs[] = {"[0-9]+", "\\w*", "[^a ]+", "[a-ce-gx]+", "[\x80-\xff]+"};
  std::mt19937 random(41);
  const char alphabet[] = "a 7x_e\x80\xfe";
  for (const char* expr : exprs) {
    re_program* prog = nullptr;
    ASSERT_EQ(re_compile(&prog, expr), RE_OK) << expr;
    re_lone_run run;
    ASSERT_TRUE(run.assign(prog)) << expr;
    for (int round = 0; round < 150; ++round) {
      std::string text;
      while (text.size() < 90) {
        text.append(1 + random() % 40, alphabet[random() % (sizeof alphabet - 1)]);
      }
      text.resize(random() % 91);
      if (random() % 5 == 0 && !text.empty()) {
        text[random() % text.size()] = '\0';
      }
      ExpectRunFindsAsSearch(run, prog, expr, text);
      if (::testing::Test::HasFatalFailure()) {
        break;
      }
    }
    re_release(prog);
  }
}

}  // namespace
