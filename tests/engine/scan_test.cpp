// The scans' shortcuts answer as the plain algorithm does: the literal search
// against a naive one, and the searches that the program's shape settles (a
// program that is one literal, a must-text that begins every match, an
// anchored literal, the first bytes that every way needs) against every
// attempt of the plain matcher, from every offset, with and without length.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/match_state.h"

namespace {

// Entries a search must not touch keep this.
constexpr int32_t kUntouched = -7;
constexpr int kSpans = 4;

struct Outcome {
  int result;
  re_span spans[kSpans];
};

Outcome Search(const re_program* prog, const std::string& text, int32_t length, int32_t offset,
               const re_match_options& options) {
  Outcome out{};
  for (re_span& s : out.spans) {
    s = {kUntouched, kUntouched};
  }
  out.result =
      re_search_with(prog, text.c_str(), length, offset, kSpans, out.spans, nullptr, options);
  return out;
}

std::string Show(const Outcome& o) {
  std::string out = "result " + std::to_string(o.result);
  for (const re_span& s : o.spans) {
    out += " (" + std::to_string(s.start) + "," + std::to_string(s.end) + ")";
  }
  return out;
}

// Every offset of the text, the length given and not, against the plain
// algorithm (every attempt, no memo).
void ExpectSameAsPlain(const char* expr, const std::string& text) {
  re_program* prog = nullptr;
  ASSERT_EQ(re_compile(&prog, expr), RE_OK) << expr;
  re_match_options plain;
  plain.memo = false;
  plain.start_plan = false;
  const re_match_options optimised;
  const auto size = static_cast<int32_t>(text.size());
  for (int32_t offset = 0; offset <= size; ++offset) {
    for (const int32_t length : {int32_t{-1}, size}) {
      const Outcome want = Search(prog, text, length, offset, plain);
      const Outcome got = Search(prog, text, length, offset, optimised);
      EXPECT_EQ(Show(got), Show(want))
          << expr << " in \"" << text << "\" from " << offset << " length " << length;
    }
  }
  re_release(prog);
}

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

// ---- shortcuts from the program's shape ---------------------------------------------

TEST(ScanShortcuts, SameAsThePlainAlgorithm) {
  struct Case {
    const char* expr;
    const char* text;
  };
  const Case cases[] = {
      // a program that is one literal
      {"the", "the theme, then"},
      {"Sherlock Holmes", "Sherlock, Sherlock Holmes."},
      {"aab", "aaab aab"},
      // a must-text that begins every match
      {"Holmes[a-z]*", "Holmes Holmesian"},
      {"ab(c|d)+", "abx abcdc ab"},
      // an anchored literal
      {"^From ", "From here"},
      {"^From ", "from here"},
      {"^From (a|b)*", "From abba"},
      // first bytes that every way needs
      {"([A-Z][a-z]+) ([A-Z][a-z]+)", "I saw Mr Holmes and Dr Watson, A B"},
      {"[A-Z][a-z]x", "AbAbxAAx"},
      {"(a)(b)c|ab", "abab abc"},
      {"\\w\\d+", "a1 b22 c"},
      {"x.y", "x\ny xy"},
      // the candidate check: runs whose length is forced, and the rest
      {"x(y+)z", "xyyz xz xyyyyy xyz"},
      {"ab*c", "abbbd ac abbc"},
      {"a[bc]*cd", "abccd abcd acd"},
      {"H[a-z]*s", "Hers His Holmes H s"},
      {"[A-Z][a-z]+ [A-Z]", "Mr Holmes and Dr Watson"},
      {"a+b+c", "aabbd abc aab"},
      // a program that is one repeat
      {"\\d+", "a1 b22 c"},
      {"[ab]*", "xab ba"},
      {"a+", ""},
      // the same, joined over the alternatives of a top-level choice
      {"[Ss]herlock|[Hh]olmes|[Ww]atson", "she, Holmes said, and Sherlock"},
      {"ab|b|abc", "bab abc"},
      {"(ab|cd)e|x$", "abe cde x"},
      {"ab|^c", "cab"},
  };
  for (const Case& c : cases) {
    ExpectSameAsPlain(c.expr, c.text);
  }
}

TEST(ScanShortcuts, SameAsThePlainAlgorithmOnGeneratedTexts) {
  const char* exprs[] = {"ab",       "ba(a|b)*", "^ab",   "^a(b)",     "[ab]b(a)",
                         "(a)(b)+a", "a\\wb",    "ab|ba", "[ab]a|bb$", "(ab|b)a|a",
                         "b(a+)b",   "ab*a",     "a(b)*b"};
  std::mt19937 random(41);
  for (int round = 0; round < 300; ++round) {
    std::string text(random() % 12, 'a');
    for (char& c : text) {
      c = "ab "[random() % 3];
    }
    for (const char* expr : exprs) {
      ExpectSameAsPlain(expr, text);
    }
  }
}

}  // namespace
