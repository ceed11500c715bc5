// The literal set's search through every path (plain, rarest bytes, SSSE3,
// AVX2) against a naive leftmost-first search, on chosen cases and generated
// sets and texts; the expansion of programs into literals, and its agreement
// with the matcher on where matches begin.
#include "engine/literal_set.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/support/shapes.h"

namespace {

constexpr re_litset_path kPaths[] = {re_litset_path::automatic, re_litset_path::plain,
                                     re_litset_path::rare_bytes, re_litset_path::ssse3,
                                     re_litset_path::avx2};

const char* Name(re_litset_path path) {
  switch (path) {
    case re_litset_path::automatic:
      return "automatic";
    case re_litset_path::plain:
      return "plain";
    case re_litset_path::rare_bytes:
      return "rare_bytes";
    case re_litset_path::ssse3:
      return "ssse3";
    case re_litset_path::avx2:
      return "avx2";
  }
  return "?";
}

// folds: none, or one per word (bit j: its byte j is a letter in either case).
re_literal_set MakeSet(const std::vector<std::string>& words,
                       const std::vector<uint64_t>& folds = {}) {
  re_literal_set set;
  EXPECT_TRUE(shapes::AssignWords(&set, words, folds));
  return set;
}

// Whether word stands at text[p], its folded letters in either case.
bool StandsAt(const std::string& word, uint64_t fold, const std::string& text, std::size_t p) {
  if (word.size() > text.size() - p) {
    return false;
  }
  for (std::size_t j = 0; j < word.size(); ++j) {
    const bool folded = (fold >> j & 1) != 0;
    if (folded ? (text[p + j] | 0x20) != (word[j] | 0x20) || !std::isalpha(text[p + j] & 0xff)
               : text[p + j] != word[j]) {
      return false;
    }
  }
  return true;
}

// The text as a heap block of exactly length + 1 bytes, the last one not a
// NUL: a read past text[length] is an overrun that the sanitizers see, and a
// search that used text[length] as text would find what is not there.
struct Text {
  explicit Text(const std::string& s, std::size_t length) : bytes(new char[length + 1]) {
    std::memcpy(bytes.get(), s.data(), length);
    bytes[length] = 'x';
  }
  std::unique_ptr<char[]> bytes;
};

// "start/literal" or "none"; the text ends at length or at its first NUL.
std::string Naive(const std::vector<std::string>& words, const std::string& text,
                  std::size_t length, std::size_t from, const std::vector<uint64_t>& folds = {}) {
  for (std::size_t p = from; p < length && text[p] != '\0'; ++p) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (words[i].size() <= length - p &&
          StandsAt(words[i], folds.empty() ? 0 : folds[i], text.substr(0, length), p)) {
        return std::to_string(p) + "/" + std::to_string(i);
      }
    }
  }
  return "none";
}

std::string Found(const re_literal_set& set, re_litset_path path, const char* text,
                  std::size_t length, std::size_t from) {
  re_litset_hit hit{};
  if (!set.find_with(path, text, length, from, &hit)) {
    return "none";
  }
  return std::to_string(hit.start) + "/" + std::to_string(hit.literal);
}

bool VectorsCompiled() {
  return re_literal_set::path_available(re_litset_path::ssse3) ||
         re_literal_set::path_available(re_litset_path::avx2);
}

// Every available path from every offset agrees with the naive search.
void ExpectAllPathsAgree(const std::vector<std::string>& words, const std::string& text,
                         std::size_t length, const std::vector<uint64_t>& folds = {}) {
  const re_literal_set set = MakeSet(words, folds);
  const Text t(text, length);
  for (std::size_t from = 0; from <= length; ++from) {
    const std::string want = Naive(words, text, length, from, folds);
    for (const re_litset_path path : kPaths) {
      if (!re_literal_set::path_available(path)) {
        continue;
      }
      ASSERT_EQ(Found(set, path, t.bytes.get(), length, from), want)
          << Name(path) << " in \"" << text.substr(0, length) << "\" from " << from
          << ", first literal " << words[0] << " of " << words.size();
    }
  }
}

// ---- the search ---------------------------------------------------------------

TEST(LiteralSet, ChosenCases) {
  struct Case {
    std::vector<std::string> words;
    std::string text;
    std::size_t from;
    const char* want;
  };
  const std::string pad(40, '.');
  const Case cases[] = {
      // leftmost first: the earliest start wins, then the literal given first
      {{"Holmes", "Sherlock"}, "Sherlock Holmes", 0, "0/1"},
      {{"Sam", "Samwise"}, "Samwise", 0, "0/0"},
      {{"Samwise", "Sam"}, "Samwise", 0, "0/0"},
      {{"Samwise", "Sam"}, "Samwis", 0, "0/1"},
      {{"bc", "abcd"}, "abcd", 0, "0/1"},
      {{"the", "he"}, "the theme", 1, "1/1"},
      // the text's end
      {{"abc"}, "ab", 0, "none"},
      {{"xyz", "q"}, "aaxy", 0, "none"},
      {{"a"}, "", 0, "none"},
      {{"ab"}, "ab", 2, "none"},
      // bytes above 0x7F and the nibble masks' high halves
      {{"\xff\x80", "\x80"}, "a\xff\x80", 0, "1/0"},
      {{"\xe9t\xe9"}, "\xe9t\xe8 \xe9t\xe9", 0, "4/0"},
      // a word in the second and third block, and across a block's end
      {{"Watson", "Holmes"}, pad + "Holmes", 0, "40/1"},
      {{"Watson", "Holmes"}, std::string(29, '.') + "Watson", 0, "29/0"},
      {{"Watson", "Holmes"}, std::string(14, '.') + "Watson", 0, "14/0"},
      {{"Watson", "Holmes"}, std::string(32, '.') + "Holmes", 1, "32/1"},
      // a NUL ends the text, even before length
      {{"cd"}, std::string("ab\0cd", 5), 0, "none"},
      {{"cd"}, pad + std::string("\0cd", 3) + pad, 0, "none"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string>& words = c.words;
    ASSERT_EQ(Naive(words, c.text, c.text.size(), c.from), c.want) << c.text;
    const re_literal_set set = MakeSet(words);
    const Text t(c.text, c.text.size());
    for (const re_litset_path path : kPaths) {
      if (re_literal_set::path_available(path)) {
        EXPECT_EQ(Found(set, path, t.bytes.get(), c.text.size(), c.from), c.want)
            << Name(path) << " in \"" << c.text << "\" from " << c.from;
      }
    }
  }
}

TEST(LiteralSet, RefusesWhatItCannotHold) {
  const std::string long_word(RE_LITSET_MAX_LENGTH + 1, 'a');
  const std::string longest(RE_LITSET_MAX_LENGTH, 'a');
  struct Case {
    std::vector<std::string> words;
    bool accepted;
  };
  const Case cases[] = {
      {{}, false},
      {std::vector<std::string>(RE_LITSET_MAX + 1, "ab"), false},
      {std::vector<std::string>(RE_LITSET_MAX, "ab"), true},
      {{"a", ""}, false},
      {{long_word}, false},
      {{longest}, true},
      {{std::string("a\0b", 3)}, false},
  };
  for (const Case& c : cases) {
    re_literal_set set;
    EXPECT_EQ(shapes::AssignWords(&set, c.words), c.accepted) << c.words.size() << " words";
    EXPECT_EQ(set.count(), c.accepted ? static_cast<int>(c.words.size()) : 0);
  }
}

// Sets of every size up to the bound, literals of one to nine bytes from a
// small alphabet (so that literals share prefixes and buckets), texts with
// planted literals, lengths that cut the text short and the odd NUL.
TEST(LiteralSet, EveryPathAgreesWithTheNaiveSearch) {
  std::mt19937 random(18);
  const char alphabet[] = "abcdAB \x80\xf1";
  const auto pick = [&] { return alphabet[random() % (sizeof alphabet - 1)]; };
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> words(1 + random() % RE_LITSET_MAX);
    for (std::string& w : words) {
      w.resize(1 + random() % (round % 2 == 0 ? 3 : 9));
      for (char& c : w) {
        c = pick();
      }
    }
    std::string text(random() % 200, ' ');
    for (char& c : text) {
      c = pick();
    }
    for (int planted = 0; planted < 3 && !text.empty(); ++planted) {
      const std::string& w = words[random() % words.size()];
      text.replace(random() % text.size(), w.size(), w);
    }
    if (round % 10 == 0 && !text.empty()) {
      text[random() % text.size()] = '\0';
    }
    const std::size_t length = round % 3 == 0 ? random() % (text.size() + 1) : text.size();
    ExpectAllPathsAgree(words, text, length);
  }
}

// Folded letters through every path: generated sets whose letters are
// folded at random, texts with the words planted in mixed case, next to
// bytes that differ from a letter in bit 0x20 alone ('@' and '`', '[' and '{').
TEST(LiteralSet, FoldedLettersInEveryPath) {
  std::mt19937 random(21);
  const char alphabet[] = "abcAB@`[{ \xc1\xe1";
  const auto pick = [&] { return alphabet[random() % (sizeof alphabet - 1)]; };
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> words(1 + random() % (round % 4 == 0 ? RE_LITSET_MAX : 12));
    std::vector<uint64_t> folds;
    for (std::string& w : words) {
      w.resize(1 + random() % (round % 2 == 0 ? 3 : 12));
      uint64_t fold = 0;
      for (std::size_t j = 0; j < w.size(); ++j) {
        w[j] = pick();
        if (std::isalpha(w[j] & 0xff) && random() % 3 != 0) {
          fold |= uint64_t{1} << j;
        }
      }
      folds.push_back(fold);
    }
    std::string text(random() % 200, ' ');
    for (char& c : text) {
      c = pick();
    }
    for (int planted = 0; planted < 3 && !text.empty(); ++planted) {
      std::string w = words[random() % words.size()];
      for (char& c : w) {
        c = std::isalpha(c & 0xff) && random() % 2 == 0 ? static_cast<char>(c ^ 0x20) : c;
      }
      text.replace(random() % text.size(), w.size(), w);
    }
    if (round % 10 == 0 && !text.empty()) {
      text[random() % text.size()] = '\0';
    }
    const std::size_t length = round % 3 == 0 ? random() % (text.size() + 1) : text.size();
    ExpectAllPathsAgree(words, text, length, folds);
  }
  // In the first, second and third block, and the longest literal.
  const std::string word(RE_LITSET_MAX_LENGTH, 'q');
  for (const std::size_t at : {0, 31, 33, 70}) {
    std::string text(140, 'p');
    text.replace(at, 8, "ShErLoCk");
    ExpectAllPathsAgree({"holmes", "sherlock"}, text, text.size(), {0x3F, 0xFF});
    text.replace(at, RE_LITSET_MAX_LENGTH, std::string(RE_LITSET_MAX_LENGTH, 'Q'));
    ExpectAllPathsAgree({word, "x"}, text + "Q", text.size() + 1, {~uint64_t{0}, 0});
  }
}

TEST(LiteralSet, RefusesAFoldedByteThatIsNoLetter) {
  const char* words[] = {"ab1"};
  const int lengths[] = {3};
  re_literal_set set;
  const uint64_t letters[] = {0x3};
  EXPECT_TRUE(set.assign(words, lengths, 1, letters));
  const uint64_t digit[] = {0x4};
  EXPECT_FALSE(set.assign(words, lengths, 1, digit));
  EXPECT_EQ(set.count(), 0);
}

TEST(LiteralSet, ChosenPath) {
  std::vector<std::string> variants;  // 'holmes' in every case: eight beginnings
  for (int bits = 0; bits < 64; ++bits) {
    std::string w = "holmes";
    for (int i = 0; i < 6; ++i) {
      if ((bits >> (5 - i) & 1) != 0) {
        w[i] = static_cast<char>(w[i] - 'a' + 'A');
      }
    }
    variants.push_back(w);
  }
  std::vector<std::string> words;  // 64 beginnings
  for (int i = 0; i < RE_LITSET_MAX; ++i) {
    words.push_back(std::string(1, static_cast<char>('A' + i)) + "zq");
  }
  const re_litset_path vector =
      re_literal_set::path_available(re_litset_path::avx2)    ? re_litset_path::avx2
      : re_literal_set::path_available(re_litset_path::ssse3) ? re_litset_path::ssse3
                                                              : re_litset_path::plain;
  EXPECT_EQ(MakeSet({"Sherlock", "Holmes"}).chosen_path(), vector);
  // Without vectors a set that large looks for rare bytes.
  EXPECT_EQ(MakeSet(variants).chosen_path(),
            VectorsCompiled() ? vector : re_litset_path::rare_bytes);
  EXPECT_EQ(MakeSet(words).chosen_path(), re_litset_path::rare_bytes);
  ExpectAllPathsAgree(variants, "Mr. HOLMES and Mr. holmeS, hOlMeS, holme", 40);
  ExpectAllPathsAgree(words, "The zq Azq, zzq, @zq, [zq", 25);
}

TEST(LiteralSet, VectorPaths) {
  if (!VectorsCompiled()) {
    GTEST_SKIP() << "no vector path in this build or on this processor";
  }
  // Each probe length (one, two, three bytes), at every place of three blocks.
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"x", "y"}, {"xy", "yx", "zz"}, {"xyz", "yzx", "zxyq"}}) {
    for (std::size_t at = 0; at < 96; ++at) {
      std::string text(100, '.');
      text.replace(at, words.back().size(), words.back());
      ExpectAllPathsAgree(words, text, text.size());
    }
  }
}

// ---- the expansion of a program ----------------------------------------------------

struct Expanded {
  bool ok = false;
  bool whole = false;
  std::vector<std::string> literals;
};

// A literal as its expression would write it: a folded letter as "[Ss]".
std::string Shown(const char* bytes, int length, uint64_t folds) {
  std::string out;
  for (int j = 0; j < length; ++j) {
    if ((folds >> j & 1) != 0) {
      out += {'[', static_cast<char>(bytes[j] ^ 0x20), bytes[j], ']'};
    } else {
      out += bytes[j];
    }
  }
  return out;
}

Expanded Expand(const char* expr, unsigned options = 0) {
  re_program* prog = nullptr;
  EXPECT_EQ(re_compile_with(&prog, expr, options, nullptr), RE_OK) << expr;
  Expanded out;
  re_literal_expansion expansion{};
  out.ok = re_expand_literals(prog, &expansion);
  if (out.ok) {
    out.whole = expansion.whole;
    for (int i = 0; i < expansion.count; ++i) {
      out.literals.push_back(Shown(expansion.bytes[i], expansion.lengths[i], expansion.folds[i]));
    }
  }
  re_release(prog);
  return out;
}

std::string Join(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    out += (out.empty() ? "" : ",") + w;
  }
  return out;
}

TEST(ExpandLiterals, ChosenPrograms) {
  struct Case {
    const char* expr;
    bool ok;
    bool whole;
    const char* literals;  // in the order the ways are tried
  };
  const Case cases[] = {
      {"Sherlock|Holmes", true, true, "Sherlock,Holmes"},
      // a letter pair is a folded letter of one way; other sets split it
      {"[Ss]herlock", true, true, "[Ss]herlock"},
      {"[Hh][Oo][Ll]", true, true, "[Hh][Oo][Ll]"},
      {"[sS]herlock|[Ss]ir", true, true, "[Ss]herlock,[Ss]ir"},
      {"[Sx]he", true, true, "She,xhe"},
      {"S[Hh]|[Ss]h", true, true, "S[Hh],[Ss]h"},
      {"(Sher|Hol)mes", true, true, "Shermes,Holmes"},
      {"(a|ab)(c|bcd)", true, true, "ac,abcd,abc,abbcd"},
      {"a?b", true, true, "ab,b"},
      {"[aa]b", true, true, "ab"},
      {"the|the", true, true, "the"},
      {"Holmes[a-z]*", true, false, "Holmes"},
      {"Holmes|Watson\\>", true, false, "Holmes,Watson"},
      {"x(ab)*", true, false, "xab,x"},
      {"a.c", true, false, "a"},
      {"ab[a-z]", true, false, "ab"},
      // a way that may begin with anything else, or match nothing
      {"a*b", false, false, ""},
      {"^ab", false, false, ""},
      {"ab|", false, false, ""},
      {"ab|c*", false, false, ""},
      {"[abcdefghi]x", false, false, ""},
      {"[^a]x", false, false, ""},
      {"\\wx", false, false, ""},
  };
  for (const Case& c : cases) {
    const Expanded got = Expand(c.expr);
    EXPECT_EQ(got.ok, c.ok) << c.expr;
    if (c.ok && got.ok) {
      EXPECT_EQ(got.whole, c.whole) << c.expr;
      EXPECT_EQ(Join(got.literals), c.literals) << c.expr;
    }
  }
}

TEST(ExpandLiterals, WaysBeyondTheBoundEndAsPrefixes) {
  // 128 ways: each is cut one set earlier, 64 prefixes of six bytes.
  const Expanded sets = Expand("[ab][cd][ef][gh][ij][kl][mn]");
  ASSERT_TRUE(sets.ok);
  EXPECT_FALSE(sets.whole);
  ASSERT_EQ(sets.literals.size(), 64u);
  EXPECT_EQ(sets.literals.front(), "acegik");
  EXPECT_EQ(sets.literals.back(), "bdfhjl");

  // Letter pairs split no way: two words in any case are two whole literals.
  const Expanded words = Expand("[hH][oO][lL][mM][eE][sS]|[wW][aA][tT][sS][oO][nN]");
  ASSERT_TRUE(words.ok);
  EXPECT_TRUE(words.whole);
  EXPECT_EQ(Join(words.literals), "[Hh][Oo][Ll][Mm][Ee][Ss],[Ww][Aa][Tt][Ss][Oo][Nn]");

  // A literal longer than a set holds is its prefix.
  const std::string long_word(RE_LITSET_MAX_LENGTH + 6, 'q');
  const Expanded cut = Expand(long_word.c_str());
  ASSERT_TRUE(cut.ok);
  EXPECT_FALSE(cut.whole);
  EXPECT_EQ(cut.literals, std::vector<std::string>{long_word.substr(0, RE_LITSET_MAX_LENGTH)});
}

// Ignoring case, a letter is the set of its two cases: a word is one
// literal whose letters are folded, however many ways there are to write it.
TEST(ExpandLiterals, IgnoringCase) {
  const struct {
    const char* expr;
    bool whole;
    const char* literals;
  } cases[] = {
      {"holmes", true, "[Hh][Oo][Ll][Mm][Ee][Ss]"},
      {"Dr\\. Who", true, "[Dd][Rr]. [Ww][Hh][Oo]"},  // letters and bytes of no case
      {"holmes|watson", true, "[Hh][Oo][Ll][Mm][Ee][Ss],[Ww][Aa][Tt][Ss][Oo][Nn]"},
      {"x[a-c]y", true, "[Xx]a[Yy],[Xx]b[Yy],[Xx]c[Yy],[Xx]A[Yy],[Xx]B[Yy],[Xx]C[Yy]"},
      {"ab.|c", false, "[Aa][Bb],[Cc]"},
  };
  for (const auto& c : cases) {
    const Expanded got = Expand(c.expr, RE_OPT_ICASE);
    ASSERT_TRUE(got.ok) << c.expr;
    EXPECT_EQ(got.whole, c.whole) << c.expr;
    EXPECT_EQ(Join(got.literals), c.literals) << c.expr;
  }
}

// Where the expansion is whole, the set's hit is the matcher's match; where
// it is not, no match begins before the set's first hit and every match
// begins with one of the literals.
TEST(ExpandLiterals, AgreesWithTheMatcher) {
  const struct {
    const char* expr;
    unsigned options;
  } cases[] = {
      {"Sherlock|Holmes|Watson|Irene|Adler", 0},
      {"[Ss]herlock|[Hh]olmes", 0},
      {"(a|ab)(c|bcd)", 0},
      {"a?b|ba", 0},
      {"[Hh][Oo][Ll]", 0},
      {"(ab|a)(bc|c)?d?", 0},
      {"ab[a-z]*|b", 0},
      {"x(ab)*y?", 0},
      {"holmes", RE_OPT_ICASE},
      {"sherlock|holmes", RE_OPT_ICASE},
      {"a.b|HOL", RE_OPT_ICASE},
  };
  std::mt19937 random(5);
  for (const auto& c : cases) {
    const char* expr = c.expr;
    re_program* prog = nullptr;
    ASSERT_EQ(re_compile_with(&prog, expr, c.options, nullptr), RE_OK);
    re_literal_expansion expansion{};
    ASSERT_TRUE(re_expand_literals(prog, &expansion)) << expr;
    re_literal_set set;
    const char* pointers[RE_LITSET_MAX];
    for (int i = 0; i < expansion.count; ++i) {
      pointers[i] = expansion.bytes[i];
    }
    ASSERT_TRUE(set.assign(pointers, expansion.lengths, expansion.count, expansion.folds));
    for (int round = 0; round < 200; ++round) {
      std::string text(random() % 40, ' ');
      for (char& ch : text) {
        ch = "abcdxyHhOoLlSsherlockolmesHOLMES "[random() % 33];
      }
      const auto length = static_cast<int32_t>(text.size());
      for (int32_t from = 0; from <= length; ++from) {
        re_span span{-1, -1};
        const int matched = re_search(prog, text.c_str(), length, from, 1, &span, nullptr);
        ASSERT_GE(matched, 0);
        re_litset_hit hit{};
        const bool found =
            set.find(text.c_str(), text.size(), static_cast<std::size_t>(from), &hit);
        const std::string where =
            std::string(expr) + " in \"" + text + "\" from " + std::to_string(from);
        if (expansion.whole) {
          ASSERT_EQ(found, matched == 1) << where;
          if (found) {
            EXPECT_EQ(static_cast<int32_t>(hit.start), span.start) << where;
            EXPECT_EQ(static_cast<int32_t>(hit.start) + expansion.lengths[hit.literal], span.end)
                << where;
          }
        } else if (matched == 1) {
          ASSERT_TRUE(found) << where;
          EXPECT_LE(static_cast<int32_t>(hit.start), span.start) << where;
          bool begins = false;
          for (int i = 0; i < expansion.count; ++i) {
            begins = begins || set.stands_at(i, text.c_str(), text.size(),
                                             static_cast<std::size_t>(span.start));
          }
          EXPECT_TRUE(begins) << where;
        }
      }
    }
    re_release(prog);
  }
}

}  // namespace
