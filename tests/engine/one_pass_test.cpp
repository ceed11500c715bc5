// The one-pass shape: which programs it takes, and its matches with every
// group against the matcher's, from every offset of generated texts, the
// candidates found plainly and 32 bytes at a time.
#include "engine/one_pass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace {

struct Shape {
  re_program* prog = nullptr;
  re_one_pass pass;
  bool taken = false;
  explicit Shape(const char* expr) {
    EXPECT_EQ(re_compile(&prog, expr), RE_OK) << expr;
    taken = pass.assign(prog);
  }
  ~Shape() { re_release(prog); }
  Shape(const Shape&) = delete;
  Shape& operator=(const Shape&) = delete;
};

TEST(OnePass, TakesItsShapeOnly) {
  struct Case {
    const char* expr;
    bool taken;
  };
  const Case cases[] = {
      {"([A-Z][a-z]+) ([A-Z][a-z]+)", true},  // the longest runs only
      {"(\\d+)-(\\d+)", true},
      {"x([a-z]*)", true},   // what follows the run matches nothing
      {"(a*)(b*)c", true},   // ... or begins with none of its bytes
      {"((ab)c)d", true},    // nested groups
      {"(a+)[ab]", false},   // a shorter run may be needed
      {"(a*)b*a", false},    // ... seen through a run that may be empty
      {"[a-z]+ing", false},  // no group
      {"(a|b)c", false},     // a choice
      {"(ab)?c", false},     // ... an optional one
      {"(ab)*c", false},     // a loop
      {"(a*)", false},       // it matches the empty text
      {"^(ab)", false},      // an assertion
      {"(a)\\>", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shape(c.expr).taken, c.taken) << c.expr;
  }
}

std::string Show(int result, const std::vector<re_span>& spans) {
  std::string out = std::to_string(result);
  for (const re_span& s : spans) {
    out += " (" + std::to_string(s.start) + "," + std::to_string(s.end) + ")";
  }
  return out;
}

// Every offset of text: the pass, plain and with vectors, against re_search.
void ExpectSameMatches(const Shape& shape, const char* expr, const std::string& text) {
  const int nspans = shape.pass.group_count() + 2;  // entries past the groups too
  const auto bytes = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(bytes.get(), text.c_str(), text.size() + 1);
  const auto size = static_cast<int32_t>(text.size());
  for (int32_t from = 0; from <= size; ++from) {
    std::vector<re_span> want(nspans, re_span{-7, -7});
    const int matched = re_search(shape.prog, bytes.get(), size, from, nspans, want.data(), nullptr);
    for (const bool vectors : {false, true}) {
      std::vector<re_span> got(nspans, re_span{-7, -7});
      std::size_t resume = 0;
      const int found = shape.pass.find(bytes.get(), text.size(), static_cast<std::size_t>(from),
                                        nspans, got.data(), ~std::size_t{0}, &resume, vectors);
      if (matched == 0) {
        // Unmatched spans are the caller's to write (the must-text decides how).
        ASSERT_EQ(found, 0) << expr << " in \"" << text << "\" from " << from;
        continue;
      }
      ASSERT_EQ(Show(found, got), Show(matched, want))
          << expr << " in \"" << text << "\" from " << from << (vectors ? " (vectors)" : "");
    }
  }
}

TEST(OnePass, MatchesAsTheMatcherDoes) {
  const char* const exprs[] = {"([A-Z][a-z]+) ([A-Z][a-z]+)", "(\\d+)-(\\d+)", "x([a-z]*)",
                               "(a*)(b*)c", "((ab)c)d"};
  std::mt19937 random(3);
  for (const char* expr : exprs) {
    const Shape shape(expr);
    ASSERT_TRUE(shape.taken) << expr;
    for (int round = 0; round < 300; ++round) {
      std::string text(random() % 80, 'a');
      for (char& c : text) {
        c = "HolmesWatson abcdx12-3"[random() % 22];
      }
      ExpectSameMatches(shape, expr, text);
    }
  }
}

// Runs and gaps longer than the sixteen bytes measured at once, ending on
// either side of a block's edge and of the text's end; classes of one to
// four ranges, and one of more (measured plainly).
TEST(OnePass, MeasuresLongRunsAsTheMatcherDoes) {
  const char* const exprs[] = {"([A-Z][a-z]+) ([A-Z][a-z]+)", "(\\w+)=(\\d*)", "([a-ce-gx]+);",
                               "z([^a]+)"};
  std::mt19937 random(5);
  for (const char* expr : exprs) {
    const Shape shape(expr);
    ASSERT_TRUE(shape.taken) << expr;
    for (int round = 0; round < 200; ++round) {
      std::string text;
      while (text.size() < 70) {
        text.append(1 + random() % 40, "Aabz9=; _x\x80"[random() % 11]);
      }
      text.resize(random() % 71);
      ExpectSameMatches(shape, expr, text);
    }
  }
}

TEST(OnePass, StopsAtItsBudget) {
  const Shape shape("(a+)b");
  ASSERT_TRUE(shape.taken);
  const std::string text(100, 'a');
  std::size_t resume = 0;
  re_span span{};
  EXPECT_EQ(shape.pass.find(text.c_str(), text.size(), 0, 1, &span, 150, &resume), -1);
  EXPECT_GT(resume, 0u);
  EXPECT_LT(resume, 100u);
}

// The text ends at its first NUL even when the length says more, as it does
// for the matcher; in a block and after one.
TEST(OnePass, EndsAtANul) {
  const Shape shape("(\\d+)-(\\d+)");
  ASSERT_TRUE(shape.taken);
  for (const std::size_t at : {std::size_t{2}, std::size_t{40}}) {
    std::string text(at, '.');
    text += std::string("\0 12-34", 7) + std::string(40, '.');
    for (const bool vectors : {false, true}) {
      std::size_t resume = 0;
      re_span span{};
      EXPECT_EQ(
          shape.pass.find(text.data(), text.size(), 0, 1, &span, ~std::size_t{0}, &resume, vectors),
          0)
          << "NUL at " << at << (vectors ? " (vectors)" : "");
    }
  }
}

}  // namespace
