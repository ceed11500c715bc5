// The stream loops against searches of the whole text: a source that hands
// over one byte at a time (the hardest way for a text to arrive) must give
// the matches and lines that the whole text gives. And what the program's
// code tells about the reach of its matches.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/stream_search.h"

namespace {

// The text a byte at a time; dropped bytes are really gone.
class COneByteSource : public CTextSource {
 public:
  explicit COneByteSource(std::string text) : m_text(std::move(text)) { Point(); }

  bool More() override {
    if (m_next == m_text.size()) {
      m_ended = true;
      return false;
    }
    m_window += m_text[m_next++];
    Point();
    return true;
  }
  void Drop(int64_t count) override {
    m_window.erase(0, static_cast<std::size_t>(count));
    m_base += count;
    Point();
  }

 private:
  void Point() {
    m_data = &m_window[0];
    m_size = static_cast<int64_t>(m_window.size());
  }
  std::string m_text;
  std::string m_window;
  std::size_t m_next = 0;
};

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

const char* const kExpressions[] = {
    "a",  "ab",   "a*",  "x*",      "a+b", "\\<a", "a\\>", "b$",       "^a",  "a|b|",
    "(a)(b)?", "[^\\n]*b", ".", "a.b", "\\d+-\\d+", "\\w+", "\\W", "(ab|a)c?", "", "\\s+",
    "[ab]+c", "aaa", "a?a?b", "^(ab)*.*", "($[^a]+)|(a)", "\\>", "$",
};

// Plain bytes, and bytes of UTF-8 whole and cut: \xC3\xA9 is one character,
// a lone \xA9 or \xC3 a stray byte.
std::vector<std::string> Texts() {
  std::vector<std::string> texts = {"",    "\n",  "a",          "ab\n",
                                    "\n\na", "aaa\nbab\n\n", "1-2 a\nb", "A\xC3\xA9\xA9\xC3\nB"};
  std::mt19937 random(7);
  const std::string alphabet[] = {"a", "a", "b", "B", "c", "\n", "-", " ", "1", "x",
                                  "\xC3\xA9", "\xA9", "\xC3", "\xE2\x82\xAC"};
  for (int i = 0; i < 40; ++i) {
    std::string text;
    for (int n = static_cast<int>(random() % 40); n > 0; --n) text += alphabet[random() % 14];
    texts.push_back(text);
  }
  return texts;
}

// Every expression, plain and with the search options.
std::vector<std::pair<const char*, unsigned>> Programs() {
  std::vector<std::pair<const char*, unsigned>> programs;
  for (const unsigned options : {0u, RE_OPT_ICASE, RE_OPT_UTF8, RE_OPT_MULTILINE,
                                 RE_OPT_ICASE | RE_OPT_UTF8 | RE_OPT_MULTILINE}) {
    for (const char* expression : kExpressions) programs.emplace_back(expression, options);
  }
  return programs;
}

TEST(StreamSearch, MatchesOfAStreamAreThoseOfTheWholeText) {
  for (const auto& [expression, options] : Programs()) {
    const CCompiledExpression program(expression, options);
    ASSERT_GE(program.Result(), 0) << expression;
    for (const std::string& text : Texts()) {
      SCOPED_TRACE(std::string(expression) + " on \"" + text + "\", options " +
                   std::to_string(options));
      std::vector<std::vector<re_span>> streamed;
      COneByteSource source(text);
      const CStreamResult result = ForEachStreamMatch(
          program, source, true, false,
          [&](const char*, int64_t base, const std::vector<re_span>& spans) {
            std::vector<re_span> shifted = spans;
            for (re_span& span : shifted) {
              if (span.start >= 0) {
                span.start += static_cast<int32_t>(base);
                span.end += static_cast<int32_t>(base);
              }
            }
            streamed.push_back(shifted);
            return true;
          });
      const CMatches whole = FindMatches(program, text, true, nullptr);
      ASSERT_EQ(streamed.size(), whole.m_matches.size());
      for (std::size_t i = 0; i < streamed.size(); ++i) {
        for (std::size_t g = 0; g < streamed[i].size(); ++g) {
          EXPECT_EQ(streamed[i][g].start, whole.m_matches[i][g].start) << "match " << i;
          EXPECT_EQ(streamed[i][g].end, whole.m_matches[i][g].end) << "match " << i;
        }
      }
      EXPECT_EQ(result.m_code, 0);
    }
  }
}

TEST(StreamSearch, LinesOfAStreamAreThoseOfEachLineSearched) {
  for (const auto& [expression, options] : Programs()) {
    const CCompiledExpression program(expression, options);
    const bool line_bound = StreamReachOf(*program.Get()).LineBound();
    for (const std::string& text : Texts()) {
      SCOPED_TRACE(std::string(expression) + " on \"" + text + "\", options " +
                   std::to_string(options));
      int64_t count = 0;
      std::vector<int64_t> matched;  // number of each line that holds a match
      for (const std::string& line : LinesOf(text)) {
        const CMatches found = FindMatches(program, line, true, nullptr);
        count += found.m_count;
        matched.push_back(found.m_count > 0 ? 1 : 0);
      }
      // Every line, whole, one at a time.
      std::vector<std::string> lines;
      COneByteSource source(text);
      ForEachLine(source, [&](char* line, int64_t length, int64_t number) {
        EXPECT_EQ(number, static_cast<int64_t>(lines.size()) + 1);
        lines.emplace_back(line, static_cast<std::size_t>(length));
        return true;
      });
      EXPECT_EQ(lines, LinesOf(text));
      if (!line_bound) {
        continue;
      }
      // One search over many lines counts what a search per line counts...
      COneByteSource counted(text);
      EXPECT_EQ(ForEachStreamMatch(program, counted, true, true,
                                   [](const char*, int64_t, const std::vector<re_span>&) {
                                     return true;
                                   }).m_matches,
                count);
      // ...and finds the same lines, numbered, unmatched ones too.
      std::vector<int64_t> seen;
      COneByteSource searched(text);
      ForEachMatchedLine(program, searched, true, true,
                         [&](const char* line, int64_t length, int64_t number, bool is_match) {
                           EXPECT_EQ(number, static_cast<int64_t>(seen.size()) + 1);
                           EXPECT_EQ(std::string(line, static_cast<std::size_t>(length)),
                                     LinesOf(text)[seen.size()]);
                           seen.push_back(is_match ? 1 : 0);
                           return true;
                         });
      EXPECT_EQ(seen, matched);
    }
  }
}

TEST(StreamSearch, ReachOfAProgram) {
  const struct {
    const char* expression;
    bool line_bound;
    int64_t max_length;  // -1: unbounded
    const char* consumed;
    const char* not_consumed;
    unsigned options;
  } cases[] = {
      {"abc", true, 3, "abc", "d\n", 0},
      {"a(b|cd)e", true, 5, "abcde", "f", 0},
      {"[^a]", false, 4, "b\n", "a", 0},
      {"\\D", false, 4, "a\n", "5", 0},
      {"\\d", true, 4, "5", "a\n", 0},
      {".", false, 4, "a\n\xff", "", 0},
      {"a*", true, -1, "a", "b", 0},
      {"(ab)+", true, -1, "ab", "c", 0},
      {"^a", false, 1, "a", "b", 0},
      {"a$", false, 1, "a", "b", 0},
      {"\\<a\\>", true, 1, "a", "b", 0},
      // A line's ^ and $ take no operand: the walk read a byte of the next
      // node as one, lost its way and missed the repetition after them.
      {"^(ab)*.*", false, -1, "ab\n", "", RE_OPT_MULTILINE},
      {"a$b*", true, -1, "ab", "\n", RE_OPT_MULTILINE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    const CCompiledExpression program(c.expression, c.options);
    ASSERT_GE(program.Result(), 0);
    const CStreamReach reach = StreamReachOf(*program.Get());
    EXPECT_EQ(reach.LineBound(), c.line_bound);
    EXPECT_EQ(reach.m_max_length, c.max_length);
    for (const char* p = c.consumed; *p != '\0'; ++p) {
      EXPECT_TRUE(reach.m_consumes[static_cast<unsigned char>(*p)]) << *p;
    }
    for (const char* p = c.not_consumed; *p != '\0'; ++p) {
      EXPECT_FALSE(reach.m_consumes[static_cast<unsigned char>(*p)]) << *p;
    }
  }
}

}  // namespace
