// The scans answer as plain ones do: the literal search against a naive one,
// the block scans against their plain twins where blocks are compiled. The
// searches that the program's shape settles are rows of the shared case
// table, run from every offset by the equivalence test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/match_state.h"
#include "tests/support/generator.h"

namespace {

// ---- the literal search -------------------------------------------------------

// The four searches for a literal: in a NUL-terminated text, and in one
// whose end is known, each by blocks where built and plainly.
struct LiteralSearch {
  const char* name;
  bool length_known;
  const char* (*find)(const char* from, const char* end, const char* literal, std::size_t length);
};

const LiteralSearch kLiteralSearches[] = {
    {"find_literal", false,
     [](const char* from, const char*, const char* literal, std::size_t length) {
       return find_literal(from, literal, length);
     }},
    {"find_literal_plain", false,
     [](const char* from, const char*, const char* literal, std::size_t length) {
       return find_literal_plain(from, literal, length);
     }},
    {"find_literal_within", true, find_literal_within},
    {"find_literal_within_plain", true, find_literal_within_plain},
};

// The offset where search finds literal in text from `from`, or -1. A search
// that knows the end gets a block of exactly the text's bytes, without its
// NUL, so that a read at the end shows under ASan; the others get the NUL.
long Find(const LiteralSearch& search, const std::string& text, std::size_t from,
          const std::string& literal) {
  const std::size_t bytes = text.size() + (search.length_known ? 0 : 1);
  const std::unique_ptr<char[]> copy(new char[bytes > 0 ? bytes : 1]);
  std::memcpy(copy.get(), text.c_str(), bytes);
  const char* found =
      search.find(copy.get() + from, copy.get() + text.size(), literal.c_str(), literal.size());
  return found == nullptr ? -1 : static_cast<long>(found - copy.get());
}

long NaiveFind(const std::string& text, std::size_t from, const std::string& literal) {
  const std::size_t at = text.find(literal, from);
  return at == std::string::npos ? -1 : static_cast<long>(at);
}

TEST(FindLiteral, ChosenCases) {
  struct Case {
    std::string text;
    const char* literal;
    std::size_t from;
    long want;  // offset, or -1
  };
  const std::string run(70, 'a');
  const Case cases[] = {
      {"Sherlock Holmes", "Holmes", 0, 9},
      {"the theme", "the", 1, 4},
      {"aaab", "aab", 0, 1},
      {"abc", "abcd", 0, -1},  // the text ends inside the literal
      {"xq", "zq", 0, -1},     // the rare byte stands, the rest does not
      {"q", "zq", 0, -1},      // the rare byte is past the text's first bytes
      {"", "a", 0, -1},
      {"abc", "c", 3, -1},     // from the end on
      {"zzzqzq", "zq", 0, 2},  // the first of several places
      {"a\x80\xff", "\xff", 0, 2},
      // long enough for blocks: the literal in the first, in a later one,
      // ending at the text's end, and cut off by it
      {"Holmes" + run, "Holmes", 0, 0},
      {run + "Holmes" + run, "Holmes", 0, 70},
      {run + run + "Holmes", "Holmes", 1, 140},
      {run + run + "Holme", "Holmes", 0, -1},
      {run + "xq" + run, "zq", 0, -1},
      {run + "ab" + run + "abc", "abc", 3, 142},
      // a text's first NUL ends it, its length given or not
      {std::string("ab\0ab", 5), "ab", 1, -1},
      {run + std::string(1, '\0') + "Holmes" + run, "Holmes", 0, -1},
      {run + "Holmes" + std::string(1, '\0') + "Holmes", "Holmes", 0, 70},
      // a NUL seen in a round of 128 starts, in its first or last block
      {std::string(200, 'a') + std::string(1, '\0') + "Holmes" + run, "Holmes", 0, -1},
      {std::string(40, 'a') + std::string(1, '\0') + run + run + "Holmes" + run, "Holmes", 0, -1},
      {std::string(159, 'a') + "Holmes" + std::string(1, '\0') + run + run, "Holmes", 0, 159},
      {"Holmes" + run + run + std::string(1, '\0') + run + "Holmes", "Holmes", 1, -1},
      {std::string(1, '\0') + run, "aaaaa", 0, -1},  // before the rarest byte's first load
  };
  for (const LiteralSearch& search : kLiteralSearches) {
    for (const Case& c : cases) {
      EXPECT_EQ(Find(search, c.text, c.from, c.literal), c.want)
          << search.name << ": " << c.literal << " in " << c.text << " from " << c.from;
    }
  }
}

TEST(FindLiteral, AgreesWithANaiveSearchOnGeneratedTexts) {
  generator::Generator generate(14, generator::kShapes);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = generate.TextFrom("abqz H", round % 3 == 0 ? 200 : 79);
    std::string literal;
    while (literal.empty()) {
      literal = generate.TextFrom("abqz H", 5);
    }
    const std::size_t from = text.empty() ? 0 : generate.Random()() % (text.size() + 1);
    const long want = NaiveFind(text, from, literal);
    for (const LiteralSearch& search : kLiteralSearches) {
      ASSERT_EQ(Find(search, text, from, literal), want)
          << search.name << ": " << literal << " in \"" << text << "\" from " << from;
    }
  }
}

// ---- the prefix filter's scan --------------------------------------------------------

re_prefix_filter Filter(const std::vector<std::string>& sets) {
  re_prefix_filter filter{};
  filter.count = static_cast<int>(sets.size());
  for (std::size_t i = 0; i < sets.size(); ++i) {
    for (const char c : sets[i]) {
      set_add(&filter.sets[i], static_cast<unsigned char>(c));
    }
  }
  prefix_lists(&filter);
  return filter;
}

// Block scan and plain scan agree from every position of texts of every
// length up to a few blocks, so that matches and the NUL fall at every place
// in a block, and at a block's end.
TEST(PrefixScan, BlocksAndPlainScanAgree) {
  const std::vector<std::vector<std::string>> filters = {
      {"sh", "ho", "eo"}, {"ab", "b"}, {"a", "a", "a"}, {"bc", "a", "ab"}};
  std::mt19937 random(7);
  for (const auto& sets : filters) {
    const re_prefix_filter filter = Filter(sets);
    ASSERT_TRUE(filter.listed);  // so that the block scan runs where it can
    if (!prefix_scan_in_blocks(filter)) {
      GTEST_SKIP() << "no block scan in this build: it would compare the plain scan with itself";
    }
    for (int round = 0; round < 400; ++round) {
      std::string text(random() % 70, 'a');
      for (char& c : text) {
        c = "abchose"[random() % 7];
      }
      const auto* start = reinterpret_cast<const unsigned char*>(text.c_str());
      for (std::size_t from = 0; from <= text.size(); ++from) {
        ASSERT_EQ(next_prefix_match(filter, start + from),
                  next_prefix_match_plain(filter, start + from))
            << "\"" << text << "\" from " << from;
      }
    }
  }
}

// The block searches and the plain ones agree from every position, on texts
// long enough for several blocks and literals whose probe bytes lie up to
// 40 bytes apart.
TEST(FindLiteral, BlocksAndPlainSearchAgree) {
  const struct {
    bool length_known;
    const LiteralSearch& blocks;
    const LiteralSearch& plain;
  } pairs[] = {{false, kLiteralSearches[0], kLiteralSearches[1]},
               {true, kLiteralSearches[2], kLiteralSearches[3]}};
  for (const auto& pair : pairs) {
    if (!literal_search_in_blocks(pair.length_known)) {
      std::printf("%s: no block search in this build, on this processor\n", pair.blocks.name);
      continue;
    }
    generator::Generator generate(31, generator::kShapes);
    for (int round = 0; round < 300; ++round) {
      std::string text = generate.TextFrom("aab S", 299);
      std::string literal = "a" + generate.TextFrom("ab S", 39);
      if (round % 3 == 0 && text.size() > literal.size()) {
        text.replace(generate.Random()() % (text.size() - literal.size()), literal.size(), literal);
      }
      if (round % 5 == 0 && !text.empty()) {
        text[generate.Random()() % text.size()] = '\0';  // the text ends there
      }
      for (std::size_t from = 0; from <= text.size(); ++from) {
        ASSERT_EQ(Find(pair.blocks, text, from, literal), Find(pair.plain, text, from, literal))
            << pair.blocks.name << ": " << literal << " in \"" << text << "\" from " << from;
      }
    }
  }
  if (!literal_search_in_blocks(false) && !literal_search_in_blocks(true)) {
    GTEST_SKIP() << "no block search in this build: it would compare the plain search with itself";
  }
}

}  // namespace
