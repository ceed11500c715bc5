// How fennick-cli shows texts: every byte's display form, matches marked with
// brackets, the caret lines around an offset, and JSON strings.
#include "app/cli/text_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Matches = std::vector<std::vector<re_span>>;

// Splits the 256 byte values in two. Printable ASCII from 0x20 to 0x7E, backslash excepted, must
// come out as itself; for the rest the loop pins just the leading backslash, and the exact forms
// are spelled out after it.
TEST(TextDisplay, EveryByteShownOneWay) {
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    const std::string plain = DisplayByte(byte, false);
    if (c >= 0x20 && c <= 0x7E && c != '\\') {
      EXPECT_EQ(plain, std::string(1, static_cast<char>(c)));
    } else {
      EXPECT_EQ(plain[0], '\\') << c;  // every other byte is an escape
    }
  }
  EXPECT_EQ(DisplayByte('\\', false), "\\\\");
  EXPECT_EQ(DisplayByte('\n', false), "\\n");
  EXPECT_EQ(DisplayByte(0x7F, false), "\\x7F");
  EXPECT_EQ(DisplayByte(0xE9, true), "\\xE9");
  // The second argument decides about brackets: with true '[' gets a backslash, while with false
  // the loop above requires it plain.
  EXPECT_EQ(DisplayByte('[', true), "\\[");
  EXPECT_EQ(DisplayByte('(', false), "(");
}

// In each match span 0 is the whole match, drawn with [ ], and the later spans are groups, drawn
// with ( ). An unset group, {-1, -1}, leaves no mark, but an empty one at {1, 1} still shows as
// "()". Brackets that belong to the text are escaped, so they can't be taken for marks.
TEST(TextDisplay, MarksWithBrackets) {
  const struct {
    const char* title;
    std::string text;
    Matches matches;
    std::string shown;
  } cases[] = {
      {"no match", "a(b", {}, "a\\(b"},
      {"whole text", "ab", {{{0, 2}}}, "[ab]"},
      {"empty match at the end", "ab", {{{2, 2}}}, "ab[]"},
      {"nested groups", "abc", {{{0, 3}, {0, 3}, {1, 2}}}, "[(a(b)c)]"},
      {"group ending where the next begins", "ab", {{{0, 2}, {0, 1}, {1, 2}}}, "[(a)(b)]"},
      {"unset and empty groups", "ab", {{{0, 2}, {-1, -1}, {1, 1}}}, "[a()b]"},
      {"two matches", "xaxa", {{{1, 2}}, {{3, 4}}}, "x[a]x[a]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(MarkedText(c.text, c.matches, false), c.shown);
  }
}

// The caret's column counts displayed characters, not bytes. For offset 2 in "\t\xE9x" it is 2 for
// the indent, 2 for \t and 4 for \xE9, so 8 spaces. In the cut case the indent, "..." and 30 a's
// put it at column 35.
TEST(TextDisplay, CaretUnderTheOffset) {
  const struct {
    const char* title;
    std::string text;
    int offset;
    std::vector<std::string> lines;
  } cases[] = {
      {"first byte", "abc", 0, {"  abc", "  ^"}},
      {"past the end", "abc", 3, {"  abc", "     ^"}},
      {"after escapes", "\t\xE9x", 2, {"  \\t\\xE9x", "        ^"}},
      {"empty text", "", 0, {"  ", "  ^"}},
      {"cut both sides",
       std::string(40, 'a') + "X" + std::string(40, 'b'),
       40,
       {"  ..." + std::string(30, 'a') + "X" + std::string(29, 'b') + "...",
        "  " + std::string(33, ' ') + "^"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(CaretLines(c.text, c.offset, "  "), c.lines);
  }
}

TEST(TextDisplay, JsonStrings) {
  EXPECT_EQ(JsonString(""), "\"\"");
  EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  // 0x7F is escaped too, though JSON demands that only for the quote, the backslash and bytes
  // below 0x20.
  EXPECT_EQ(JsonString("\n\t\r\x01\x7F"), "\"\\n\\t\\r\\u0001\\u007f\"");
  EXPECT_EQ(JsonString("-"), "\"-\"");
}

// Well-formed UTF-8 passes as itself; any other byte 0x80-0xFF becomes the
// lone surrogate U+DC00 + byte, which no well-formed text can hold.
TEST(TextDisplay, JsonStringsOfUtf8AndOtherBytes) {
  const struct {
    const char* title;
    std::string text;
    std::string json;
  } cases[] = {
      {"two bytes", "caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"three and four bytes", "\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"lone high bytes", "\xE9\xFF", "\"\\udce9\\udcff\""},
      {"overlong form", "\xC0\xAF", "\"\\udcc0\\udcaf\""},
      {"encoded surrogate", "\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
      {"cut short at the end", "a\xE2\x82", "\"a\\udce2\\udc82\""},
      {"cut short by ASCII", "\xE2\x82z\xC3\xA9", "\"\\udce2\\udc82z\xC3\xA9\""},
      {"last code point", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(JsonString(c.text), c.json);
  }
}

}  // namespace
