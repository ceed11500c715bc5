// re_compile_with: what the options compile to and refuse, the rule that no
// options is re_compile byte for byte, the case-insensitive must-text and its
// search, and the stray-byte test of UTF-8. What the options match is checked
// against Python's re in options_oracle_test.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/code_points.h"
#include "engine/engine.h"
#include "engine/match_state.h"
#include "engine/program.h"
#include "tests/support/equivalence.h"

namespace {

struct Program {
  re_program* program = nullptr;
  int code = RE_OK;
  re_compile_detail detail{};
  Program(const char* expression, unsigned options) {
    code = re_compile_with(&program, expression, options, &detail);
  }
  ~Program() { re_release(program); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
};

// A node's bytes: its header and its operand.
std::size_t NodeLength(const unsigned char* node) {
  const int opcode = re_opcode_of(node);
  if (opcode == IN_SET || opcode == NOT_IN_SET || opcode == ANY_CHAR_BUT || opcode == LITERAL) {
    return RE_NODE_HEADER + std::strlen(reinterpret_cast<const char*>(re_operand(node))) + 1;
  }
  if (opcode == CLASS || opcode == GROUP_OPEN || opcode == GROUP_CLOSE) {
    return RE_NODE_HEADER + 1;
  }
  return RE_NODE_HEADER;
}

// The opcodes in code order; the compiler writes END last.
std::vector<int> Opcodes(const re_program* prog) {
  std::vector<int> opcodes;
  for (const unsigned char* node = prog->code + 1;; node += NodeLength(node)) {
    opcodes.push_back(re_opcode_of(node));
    if (opcodes.back() == END) {
      return opcodes;
    }
  }
}

// The code bytes, magic to END.
std::size_t CodeSize(const re_program* prog) {
  const unsigned char* node = prog->code + 1;
  while (re_opcode_of(node) != END) {
    node += NodeLength(node);
  }
  return static_cast<std::size_t>(node - prog->code) + RE_NODE_HEADER;
}

std::string MustText(const re_program* prog) {
  std::string bytes(static_cast<std::size_t>(prog->must_len), '\0');
  bytes.resize(static_cast<std::size_t>(re_must_text_bytes(prog, &bytes[0], prog->must_len)));
  return bytes;
}

struct Found {
  int result;
  int start;
  int end;
  int why;
};

Found Search(const re_program* prog, const std::string& text) {
  re_span span{-1, -1};
  re_search_stats stats{};
  const int with_stats =
      re_search(prog, text.c_str(), static_cast<int32_t>(text.size()), 0, 1, &span, &stats);
  re_span plain{-1, -1};
  const int without = re_search(prog, text.c_str(), -1, 0, 1, &plain, nullptr);
  EXPECT_EQ(with_stats, without) << text;
  EXPECT_EQ(span.start, plain.start) << text;
  return {without, plain.start, plain.end, stats.why};
}

// ---- no options, unknown options -------------------------------------------------

TEST(CompileWith, NoOptionsIsReCompileByteForByte) {
  const char* expressions[] = {
      "abc",     "a|b|c",    "(x+)y*z?",    "^\\w+\\s$", "[^a-z]caf\xc3\xa9",
      ".*hello", "\\<is\\>", "((a)|(b))+c", "[]a-]",     "x\\Dy\\S"};
  for (const char* expression : expressions) {
    SCOPED_TRACE(expression);
    re_program* plain = nullptr;
    ASSERT_EQ(re_compile(&plain, expression), RE_OK);
    const Program with(expression, 0);
    ASSERT_EQ(with.code, RE_OK);
    const std::size_t size = CodeSize(plain);
    ASSERT_EQ(CodeSize(with.program), size);
    EXPECT_EQ(std::memcmp(plain->code, with.program->code, size), 0);
    EXPECT_EQ(plain->group_count, with.program->group_count);
    EXPECT_EQ(plain->first_char, with.program->first_char);
    EXPECT_EQ(plain->anchored, with.program->anchored);
    EXPECT_EQ(plain->must_len, with.program->must_len);
    const auto must_at = [](const re_program* p) {
      return p->must_text == nullptr ? -1 : p->must_text - reinterpret_cast<const char*>(p->code);
    };
    EXPECT_EQ(must_at(plain), must_at(with.program));
    re_release(plain);
  }
}

TEST(CompileWith, RefusesUnknownBitsAndStoresNothing) {
  for (unsigned options : {8u, 16u, 0x80000000u, RE_OPT_ICASE | 8u, ~0u}) {
    SCOPED_TRACE(options);
    re_program* program = nullptr;
    re_compile_detail detail{};
    EXPECT_EQ(re_compile_with(&program, "abc", options, &detail), RE_EINVAL);
    EXPECT_EQ(program, nullptr);
    EXPECT_STREQ(detail.detail, "unknown option");
  }
  EXPECT_EQ(re_compile_with(nullptr, "abc", RE_OPT_UTF8, nullptr), RE_EINVAL);
  re_program* program = nullptr;
  EXPECT_EQ(re_compile_with(&program, nullptr, RE_OPT_UTF8, nullptr), RE_EINVAL);
}

// ---- UTF-8 in the expression ------------------------------------------------------

TEST(CompileWith, InvalidUtf8InTheExpressionIsAnErrorAtItsOffset) {
  const struct {
    const char* expression;
    int32_t offset;
  } cases[] = {
      {"ab\xff", 2},            // never a UTF-8 byte
      {"\x80x", 0},             // a lone continuation
      {"caf\xc3", 3},           // truncated at the end
      {"[a\xc3]", 2},           // truncated inside a set
      {"x\xe2\x82y", 1},        // truncated three-byte sequence
      {"\xc0\xaf", 0},          // overlong
      {"\xed\xa0\x80", 0},      // a surrogate
      {"\xf4\x90\x80\x80", 0},  // past U+10FFFF
      {"\xc3\xa9\\\xa9", 3},    // an escaped continuation byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    const Program compiled(c.expression, RE_OPT_UTF8);
    EXPECT_EQ(compiled.code, RE_EINVAL);
    EXPECT_EQ(compiled.program, nullptr);
    EXPECT_EQ(compiled.detail.offset, c.offset);
    EXPECT_STREQ(compiled.detail.detail, "invalid UTF-8 sequence");
    // Bytes mode takes the same bytes as they are.
    const Program bytes(c.expression, 0);
    EXPECT_NE(bytes.code, RE_EINVAL);
  }
}

TEST(CompileWith, Utf8SetRangesAreCodePointsInOrder) {
  EXPECT_EQ(Program("[\xc3\xbc-\xc3\xa0]", RE_OPT_UTF8).code, RE_ERANGE);  // [ü-à]
  EXPECT_EQ(Program("[\xc3\xa0-\xc3\xbc", RE_OPT_UTF8).code, RE_EBRACKET);
  const Program set("[\xc3\xa0-\xc3\xbc]+", RE_OPT_UTF8);  // [à-ü]+
  ASSERT_EQ(set.code, RE_OK);
  EXPECT_EQ(Search(set.program, "Z\xc3\xbcrich").start, 1);
  EXPECT_EQ(Search(set.program, "Z\xc3\xbcrich").end, 3);
}

// ---- multi-line ------------------------------------------------------------------

TEST(CompileWith, MultiLineAnchorsAreTheirOwnNodesAndAnchorNothing) {
  const Program lines("^a$", RE_OPT_MULTILINE);
  ASSERT_EQ(lines.code, RE_OK);
  EXPECT_EQ(Opcodes(lines.program), (std::vector<int>{ALT, MLINE_START, LITERAL, MLINE_END, END}));
  EXPECT_EQ(lines.program->anchored, 0);
  const Program text("^a$", 0);
  EXPECT_EQ(Opcodes(text.program), (std::vector<int>{ALT, LINE_START, LITERAL, LINE_END, END}));
  EXPECT_EQ(text.program->anchored, 1);
  const Found second_line = Search(lines.program, "b\na\nc");
  EXPECT_EQ(second_line.start, 2);
  EXPECT_EQ(Search(text.program, "b\na\nc").result, 0);
}

// ---- case-insensitive must-text ---------------------------------------------------

TEST(CompileWith, CaseInsensitiveMustTextIsFoldedNotDropped) {
  const struct {
    const char* expression;
    const char* must;
    bool folded;
  } cases[] = {
      {"hello", "hello", true},
      {"x*Sherlock", "sherlock", true},
      {"(a|b)Holmes[0-9]", "holmes", true},
      {"123", "123", false},           // no letter: the plain must-text
      {"ab-12-cd", "ab-12-cd", true},  // letters and a literal run as one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    const Program compiled(c.expression, RE_OPT_ICASE);
    ASSERT_EQ(compiled.code, RE_OK);
    EXPECT_EQ(MustText(compiled.program), c.must);
    EXPECT_EQ(re_must_text_folded(compiled.program), c.folded);
  }
}

TEST(CompileWith, CaseInsensitiveMustTextRulesOutAndFindsInAnyCase) {
  const Program compiled("sherlock", RE_OPT_ICASE);
  const std::string filler(200, 'x');
  const Found far = Search(compiled.program, filler + "sHERLOCk" + filler);
  EXPECT_EQ(far.result, 1);
  EXPECT_EQ(far.start, 200);
  const Found none = Search(compiled.program, filler + "sherlok" + filler);
  EXPECT_EQ(none.result, 0);
  EXPECT_EQ(none.why, RE_WHY_MUST_TEXT);
}

// ---- the folded literal search ------------------------------------------------------

// Either case of a letter matches; every other byte only itself.
const char* NaiveFolded(const char* from, const std::string& lowered) {
  for (const char* p = from; *p != '\0'; ++p) {
    std::size_t i = 0;
    while (i < lowered.size() && p[i] != '\0' &&
           (p[i] == lowered[i] ||
            (re_is_lower(static_cast<unsigned char>(lowered[i])) && (p[i] | 0x20) == lowered[i]))) {
      ++i;
    }
    if (i == lowered.size()) {
      return p;
    }
  }
  return lowered.empty() ? from : nullptr;
}

// The searches with the text's end known read no byte at or past it, and a
// NUL inside the text still ends it: texts of up to a few blocks of 128.
TEST(FoldedLiteralSearch, AgreesWithTheNaiveSearchAtEveryAlignment) {
  std::mt19937 random(21);
  const std::string alphabet =
      "aAbBzZ@`[{0 \x80\xff";  // '@' and '`' differ from letters by 0x20 too
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % (round % 4 == 0 ? 400 : 140), 'x');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    if (round % 8 == 0 && !text.empty()) {
      text[random() % text.size()] = '\0';
    }
    std::string lowered(1 + random() % 5, 'a');
    for (char& c : lowered) {
      c = alphabet[random() % alphabet.size()];
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c | 0x20);
    }
    // Aligned storage, the text placed at every offset of a block.
    alignas(64) char buffer[512 + 64];
    const std::size_t shift = random() % 64;
    std::memcpy(buffer + shift, text.c_str(), text.size() + 1);
    const char* from = buffer + shift;
    SCOPED_TRACE(text + " / " + lowered);
    const char* want = NaiveFolded(from, lowered);
    EXPECT_EQ(find_literal_folded(from, lowered.c_str(), lowered.size()), want);
    EXPECT_EQ(find_literal_folded_plain(from, lowered.c_str(), lowered.size()), want);
    // Exactly the text's bytes on the heap, no NUL after them.
    const std::unique_ptr<char[]> exact(new char[text.empty() ? 1 : text.size()]);
    std::memcpy(exact.get(), text.data(), text.size());
    const char* end = exact.get() + text.size();
    const auto moved = [&](const char* at) {
      return at == nullptr ? nullptr : from + (at - exact.get());
    };
    EXPECT_EQ(moved(find_literal_folded_within(exact.get(), end, lowered.c_str(), lowered.size())),
              want);
    EXPECT_EQ(moved(find_literal_folded_within_plain(exact.get(), end, lowered.c_str(),
                                                     lowered.size())),
              want);
  }
}

// ---- stray bytes ---------------------------------------------------------------------

TEST(StrayBytes, AByteIsStrayWhenNoValidSequenceHoldsIt) {
  const struct {
    const char* text;
    int at;
    bool stray;
  } cases[] = {
      {"a", 0, false},
      {"\xc3\xa9", 0, false},  // a lead that starts a character
      {"\xc3\xa9", 1, false},  // its continuation
      {"\x80", 0, true},       // a lone continuation
      {"a\xa9", 1, true},      // a continuation after ASCII
      {"\xc3x", 0, true},      // a truncated lead
      {"\xe2\x82", 1, true},   // inside a truncated sequence
      {"\xe2\x82\xac", 2, false},
      {"\xf0\x9f\x98\x80", 3, false},
      {"\xf0\x9f\x98\x80\x80", 4, true},  // one continuation too many
      {"\xc3\xa9\xa9", 2, true},
      {"\xff", 0, true},
      {"\xc0\xaf", 1, true},  // overlong: neither byte is a character
      {"\xed\xa0\x80", 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.at));
    const auto* text = reinterpret_cast<const unsigned char*>(c.text);
    EXPECT_EQ(utf8_stray_at(text, text + c.at), c.stray);
  }
}

TEST(StrayBytes, NoMatchStartsInsideACharacter) {
  // [^é] at the continuation of é would split it: the stray node refuses.
  const Program negated("[^\xc3\xa9]y", RE_OPT_UTF8);
  EXPECT_EQ(Search(negated.program, "\xc3\xa9y").result, 0);
  const Program any(".y", RE_OPT_UTF8);
  const Found whole = Search(any.program, "\xc3\xa9y");
  EXPECT_EQ(whole.start, 0);
  EXPECT_EQ(whole.end, 3);
  const Program two("..b", RE_OPT_UTF8);
  EXPECT_EQ(Search(two.program,
                   "\xc3\xa9"
                   "b")
                .result,
            0);  // é is one character, not two
}

}  // namespace

namespace {

// ---- former bugs --------------------------------------------------------------------

TEST(FormerBugs, FoundByTheOracleAndTheFuzzers) {
  const struct {
    const char* fault;
    const char* expression;
    unsigned options;
    std::string text;
    std::vector<std::pair<int, int>> spans;  // empty: no match
  } cases[] = {
      // The folded must-text was searched for as the bytes of its first set.
      {"folded must-text read as bytes", "hello", RE_OPT_ICASE, std::string(120, 'x') + "HeLLo",
       {{120, 125}}},
      // A byte run after a shorter run that ended inside a character took
      // the character's last byte: each run begins with the whole-character node.
      {"a run after a run split a character", ".*A*(.+)", RE_OPT_UTF8,
       "\xc5\xbf" "A\xe2\x84\xaa", {{0, 6}, {3, 6}}},
      // \> takes a position inside a character, so its expression keeps the loop.
      {"\\> inside a character", "([^a]*)\\>", RE_OPT_UTF8, "\xc3\xa9" "a", {{0, 0}, {0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    const Program compiled(c.expression, c.options);
    ASSERT_EQ(compiled.code, RE_OK);
    std::vector<re_span> spans(static_cast<std::size_t>(re_nsubexp(compiled.program)));
    const int found =
        re_search(compiled.program, c.text.c_str(), static_cast<int32_t>(c.text.size()), 0,
                  static_cast<int>(spans.size()), spans.data(), nullptr);
    std::vector<std::pair<int, int>> got;
    for (const re_span& span : spans) {
      if (found == 1) got.emplace_back(span.start, span.end);
    }
    EXPECT_EQ(got, c.spans);
  }
}

}  // namespace

namespace {

// ---- every strategy -----------------------------------------------------------------

// Each option's programs under every row of the equivalence harness (every
// strategy the prepared matcher may choose, the plain algorithm, the memo),
// held to the reference backtracker from every offset.
TEST(OptionsEquivalence, EveryWayOfSearchingAgrees) {
  const struct {
    const char* expression;
    unsigned options;
  } cases[] = {
      {"sherlock", RE_OPT_ICASE},
      {"holmes|watson|adler", RE_OPT_ICASE},
      {"[a-c]+x", RE_OPT_ICASE},
      {"(\\w+) (holmes)", RE_OPT_ICASE},
      {"caf.", RE_OPT_UTF8},
      {"\xc3\xa9+", RE_OPT_UTF8 | RE_OPT_ICASE},
      {"[^ ]+\xc3\xa9", RE_OPT_UTF8},
      {"x[^a]*y", RE_OPT_UTF8},
      {"(.)(.)$", RE_OPT_UTF8},
      {"[\xc3\xa0-\xc3\xbc]+|\\W", RE_OPT_UTF8},
      {"[^\xc3\xa9]\\D", RE_OPT_UTF8},
      {"\xcf\x83+", RE_OPT_UTF8 | RE_OPT_ICASE},
      {"^\\w+$", RE_OPT_MULTILINE},
      {"^(a|b)*$", RE_OPT_MULTILINE | RE_OPT_ICASE},
      {"^.+$", RE_OPT_MULTILINE | RE_OPT_UTF8},
  };
  const std::vector<std::string> texts = {
      "",
      "Mr Sherlock HOLMES and Dr Watson",
      "xAbCx abcx",
      "caf\xc3\xa9 CAF\xc3\x89 caf\x80 caf\xc3",
      "\xc3\xa9\xc3\x89\xc3\xa9 x\xe2\x82y \xcf\x83\xce\xa3\xcf\x82",
      "ab\nba\n\naab\n",
      "Z\xc3\xbcrich \xf0\x9f\x98\x80\n\xc3\xa9\xa9\n\xff",
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    const Program compiled(c.expression, c.options);
    ASSERT_EQ(compiled.code, RE_OK);
    equivalence::Harness harness(compiled.program);
    for (const std::string& text : texts) {
      EXPECT_EQ(harness.Check(text), "") << "text: " << text;
    }
  }
}

}  // namespace
