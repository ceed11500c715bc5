// The scans answer as plain ones do: the literal search against a naive one,
// the block scans against their plain twins where blocks are compiled. The
// searches that the program's shape settles are rows of the shared case
// table, run from every offset by the equivalence test.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/match_state.h"
#include "tests/support/generator.h"

namespace {

// ---- the literal search -------------------------------------------------------

const char* NaiveFind(const char* from, const char* literal) { return std::strstr(from, literal); }

TEST(FindLiteral, ChosenCases) {
  struct Case {
    const char* text;
    const char* literal;
    int from;
    int want;  // offset, or -1
  };
  const Case cases[] = {
      {"Sherlock Holmes", "Holmes", 0, 9},
      {"the theme", "the", 1, 4},
      {"aaab", "aab", 0, 1},
      {"abc", "abcd", 0, -1},  // the text ends inside the literal
      {"xq", "zq", 0, -1},     // the rare byte stands, the rest does not
      {"q", "zq", 0, -1},      // the rare byte is past the text's first bytes
      {"", "a", 0, -1},
      {"abc", "c", 3, -1},     // from the NUL on
      {"zzzqzq", "zq", 0, 2},  // the first of several places
      {"a\x80\xff", "\xff", 0, 2},
  };
  for (const Case& c : cases) {
    const char* found = find_literal(c.text + c.from, c.literal, std::strlen(c.literal));
    EXPECT_EQ(found == nullptr ? -1 : static_cast<int>(found - c.text), c.want)
        << c.literal << " in " << c.text;
  }
}

TEST(FindLiteral, AgreesWithANaiveSearchOnGeneratedTexts) {
  std::mt19937 random(14);
  const char alphabet[] = "abqz H";
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 80, 'a');
    for (char& c : text) {
      c = alphabet[random() % (sizeof alphabet - 1)];
    }
    std::string literal(1 + random() % 5, 'a');
    for (char& c : literal) {
      c = alphabet[random() % (sizeof alphabet - 1)];
    }
    const std::size_t from = text.empty() ? 0 : random() % (text.size() + 1);
    const char* want = NaiveFind(text.c_str() + from, literal.c_str());
    const char* got = find_literal(text.c_str() + from, literal.c_str(), literal.size());
    ASSERT_EQ(got, want) << literal << " in \"" << text << "\" from " << from;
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

// The block search and the plain one agree from every position, on texts
// long enough for several blocks and literals whose second tested byte
// lies up to 31 bytes on.
TEST(FindLiteral, BlocksAndPlainSearchAgree) {
  std::mt19937 random(31);
  for (int round = 0; round < 300; ++round) {
    std::string text(random() % 300, 'a');
    for (char& c : text) {
      c = "aab S"[random() % 5];
    }
    std::string literal(2 + random() % 39, 'a');
    for (char& c : literal) {
      c = "ab S"[random() % 4];
    }
    if (round % 3 == 0 && text.size() > literal.size()) {
      text.replace(random() % (text.size() - literal.size()), literal.size(), literal);
    }
    for (std::size_t from = 0; from <= text.size(); ++from) {
      const char* at = text.c_str() + from;
      ASSERT_EQ(find_literal(at, literal.c_str(), literal.size()),
                find_literal_plain(at, literal.c_str(), literal.size()))
          << literal << " in \"" << text << "\" from " << from;
    }
  }
}

}  // namespace
