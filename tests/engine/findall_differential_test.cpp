// Find-all against PCRE2: random expressions are generated in our dialect and,
// from the same choices, as PCRE2 patterns with the same meaning; both engines
// then find every match of random texts the way fennick-cli --all does (the
// next search from the end of the last match, one byte further after an empty
// one), PCRE2 through its start offset so that ^ and word boundaries see the
// whole text. Every match and every span must agree.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace {

// Expressions and texts per run: enough to meet every construct many times
// in a few seconds, even under the sanitizers.
constexpr int kExpressions = 4000;
constexpr int kTextsPerExpression = 6;
constexpr int kMaxTextLength = 24;
// Nesting of generated groups; keeps expressions short and groups few.
constexpr int kMaxDepth = 3;
// A find-all stops here; far more than a text of kMaxTextLength can hold.
constexpr int kMaxMatches = 100;
// PCRE2's own backtracking limit: a search that hits it is left out.
constexpr uint32_t kPcreMatchLimit = 1000000;

using Match = std::vector<std::pair<int, int>>;  // spans, entry 0 the whole match

struct Twin {
  std::string ours;
  std::string pcre;
  bool width = false;  // consumes a character whenever it matches
};

// Word characters as our classes have them (C locale, ASCII only).
const char kWord[] = "[0-9A-Za-z_]";

// Builds an expression in both dialects from one stream of random choices.
class TwinGenerator {
 public:
  explicit TwinGenerator(uint32_t seed) : m_random(seed) {}

  Twin Expression(int depth) {
    Twin result = Branch(depth);
    while (Chance(depth == 0 ? 4 : 3)) {
      const Twin next = Branch(depth);
      result.ours += "|" + next.ours;
      result.pcre += "|" + next.pcre;
      result.width = result.width && next.width;
    }
    return result;
  }

 private:
  bool Chance(int one_in) { return Pick(one_in) == 0; }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

  Twin Branch(int depth) {
    Twin branch;
    const int pieces = Chance(10) ? 0 : 1 + Pick(3);
    for (int i = 0; i < pieces; ++i) {
      const Twin piece = Piece(depth);
      branch.ours += piece.ours;
      branch.pcre += piece.pcre;
      branch.width = branch.width || piece.width;
    }
    return branch;
  }

  // An atom and at most one quantifier; * and + only on an atom with width,
  // which our compiler demands. PCRE2 takes a quantified assertion only
  // inside a group, so every quantified atom but a group is wrapped in one.
  Twin Piece(int depth) {
    Twin atom = Atom(depth);
    const bool group = atom.ours[0] == '(';
    const std::string held = group ? atom.pcre : "(?:" + atom.pcre + ")";
    // Half the atoms stand alone; the others take ?, or with width * or +.
    // A quantifier after a run of letters would take its last letter alone.
    if (atom.ours == "ab") {
      return atom;
    }
    const int choice = Pick(atom.width ? 6 : 4);
    const char* quantifier = choice < 2 ? nullptr : choice < 4 ? "?" : choice == 4 ? "*" : "+";
    if (quantifier != nullptr) {
      atom.ours += quantifier;
      atom.pcre = held + quantifier;
      atom.width = atom.width && quantifier[0] == '+';
    }
    return atom;
  }

  Twin Atom(int depth) {
    switch (Pick(depth < kMaxDepth ? 12 : 10)) {
      case 0:
      case 1:
      case 2: {
        const std::string c(1, "abc"[Pick(3)]);
        return {c, c, true};
      }
      case 3:
        return {".", "(?s:.)", true};
      case 4:
        return Chance(2) ? Twin{"[ab]", "[ab]", true} : Twin{"[^a ]", "[^a ]", true};
      case 5:
        return Chance(2) ? Twin{"\\d", "[0-9]", true} : Twin{"\\w", kWord, true};
      case 6:
        return Chance(2) ? Twin{"^", "^", false} : Twin{"$", "\\z", false};
      case 7:
        return {"\\<", std::string("(?<!") + kWord + ")(?=" + kWord + ")", false};
      case 8:
        return {"\\>", std::string("(?!") + kWord + ")", false};
      case 9:
        return {"ab", "ab", true};
      default: {
        const Twin inner = Expression(depth + 1);
        return {"(" + inner.ours + ")", "(" + inner.pcre + ")", inner.width};
      }
    }
  }

  std::mt19937 m_random;
};

std::string RandomText(std::mt19937& random) {
  static const char alphabet[] = "aabbc 1_\n";
  const int length = std::uniform_int_distribution<int>(0, kMaxTextLength)(random);
  std::string text;
  for (int i = 0; i < length; ++i) {
    text += alphabet[std::uniform_int_distribution<int>(0, sizeof alphabet - 2)(random)];
  }
  return text;
}

// Our --all loop: false when a search ended with a code.
bool OurMatches(const re_program* prog, const std::string& text, std::vector<Match>& matches) {
  const int count = re_nsubexp(prog);
  const auto length = static_cast<int32_t>(text.size());
  std::vector<re_span> spans(static_cast<std::size_t>(count));
  for (int32_t offset = 0; offset <= length && static_cast<int>(matches.size()) < kMaxMatches;) {
    spans.assign(spans.size(), re_span{-1, -1});
    const int result = re_search(prog, text.c_str(), length, offset, count, spans.data(), nullptr);
    if (result < 0)
      return false;
    if (result == 0)
      break;
    Match match;
    for (const re_span& s : spans) match.emplace_back(s.start, s.end);
    matches.push_back(match);
    offset = spans[0].end > spans[0].start ? spans[0].end : spans[0].end + 1;
  }
  return true;
}

struct PcreCodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct PcreDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct PcreContextFree {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

// The same loop on PCRE2; false when it hit its match limit.
bool PcreMatches(pcre2_code* code, int count, const std::string& text,
                 std::vector<Match>& matches) {
  const std::unique_ptr<pcre2_match_data, PcreDataFree> data(
      pcre2_match_data_create_from_pattern(code, nullptr));
  const std::unique_ptr<pcre2_match_context, PcreContextFree> context(
      pcre2_match_context_create(nullptr));
  pcre2_set_match_limit(context.get(), kPcreMatchLimit);
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.c_str());
  for (std::size_t offset = 0;
       offset <= text.size() && static_cast<int>(matches.size()) < kMaxMatches;) {
    const int rc = pcre2_match(code, subject, text.size(), offset, 0, data.get(), context.get());
    if (rc == PCRE2_ERROR_NOMATCH)
      break;
    if (rc < 0)
      return false;
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data.get());
    Match match;
    for (int i = 0; i < count; ++i) {
      const bool unset = i >= rc || vector[2 * i] == PCRE2_UNSET;
      match.emplace_back(unset ? -1 : static_cast<int>(vector[2 * i]),
                         unset ? -1 : static_cast<int>(vector[2 * i + 1]));
    }
    matches.push_back(match);
    offset = vector[1] > vector[0] ? vector[1] : vector[1] + 1;
  }
  return true;
}

std::string Printable(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

TEST(FindAllDifferential, EveryMatchAgreesWithPcre2) {
  TwinGenerator generator(20261222);
  std::mt19937 texts(7);
  int compared = 0;
  int matches = 0;
  for (int e = 0; e < kExpressions; ++e) {
    const Twin twin = generator.Expression(0);
    re_program* prog = nullptr;
    ASSERT_EQ(re_compile(&prog, twin.ours.c_str()), RE_OK) << twin.ours;
    const std::unique_ptr<re_program, void (*)(re_program*)> ours(prog, re_release);
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    const std::unique_ptr<pcre2_code, PcreCodeFree> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(twin.pcre.c_str()), twin.pcre.size(), 0, &error,
                      &error_offset, nullptr));
    ASSERT_NE(code, nullptr) << twin.pcre << " at " << error_offset;
    uint32_t captures = 0;
    pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
    ASSERT_EQ(re_nsubexp(prog), static_cast<int>(captures) + 1) << twin.ours;
    for (int t = 0; t < kTextsPerExpression; ++t) {
      const std::string text = RandomText(texts);
      std::vector<Match> mine;
      std::vector<Match> theirs;
      if (!OurMatches(prog, text, mine) ||
          !PcreMatches(code.get(), static_cast<int>(captures) + 1, text, theirs)) {
        continue;
      }
      ++compared;
      matches += static_cast<int>(mine.size());
      ASSERT_EQ(mine, theirs) << "ours " << twin.ours << "  pcre2 " << twin.pcre << "  text \""
                              << Printable(text) << "\"";
    }
  }
  EXPECT_GT(compared, kExpressions * kTextsPerExpression * 9 / 10);
  EXPECT_GT(matches, compared);  // most texts hold several matches
  std::printf("find-all compared on %d texts, %d matches\n", compared, matches);
}

}  // namespace
