// Limits under stress: huge expressions and texts, a million groups, every
// byte value. Each case ends in a result code or the right answer, never a
// crash; sizes shrink in the 32-bit Windows build, within its 2 GB.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/result_lines.h"
#include "engine/engine.h"
#include "tests/support/handles.h"
#include "regex/regexp.h"

namespace {

#ifdef _WIN32
// A 32-bit process under Wine: the text, the regex object's copy and the
// result lines must fit together in 2 GB of address space, with room to spare.
constexpr std::size_t kHugeSize = 16u << 20;
#else
constexpr std::size_t kHugeSize = 100u << 20;
#endif
// For cases whose cost per byte is high (an attempt at every position, a
// node per piece): large enough to pass every limit, small enough to stay quick.
constexpr std::size_t kLargeSize = kHugeSize / 10;
// For searches that hold a pending choice per character or two: 10 MB takes
// about 300 MB of backtracking stack, which the 32-bit build has room for.
constexpr std::size_t kDeepSize = 10u << 20;
// Groups in one expression: far past the 127 that a group operand can name.
constexpr std::size_t kManyGroups = 1000000;
// The most groups an expression may have: the group operand is one signed byte.
constexpr int kLastGroup = 127;
// Code bytes a program may hold, the magic byte included.
constexpr std::size_t kMaxCode = 0x7FFE;
// Code bytes of a program beyond its literal: magic, ALT, LITERAL header and
// its NUL, END.
constexpr std::size_t kLiteralProgramOverhead = 11;

// Compiles expression; *result is its code.
Program Compile(const std::string& expression, int* result) {
  re_program* prog = nullptr;
  *result = re_compile(&prog, expression.c_str());
  return Program(prog);
}

// piece, times times over; doubling keeps a 100 MB text quick to build.
std::string Repeat(const std::string& piece, std::size_t times) {
  std::string out = piece;
  out.reserve(piece.size() * times);
  while (out.size() * 2 <= piece.size() * times) {
    out += out;
  }
  out.append(out, 0, piece.size() * times - out.size());
  return times == 0 ? std::string() : out;
}

// Every byte from 1 to 255, in order.
std::string EveryByte() {
  std::string text;
  for (int c = 1; c < 256; ++c) {
    text += static_cast<char>(c);
  }
  return text;
}

// ---- huge and many-group expressions ---------------------------------------

struct RefusalCase {
  const char* name;
  std::string expression;
  int code;
};

TEST(StressExpressions, HugeExpressionsEndInTheirCode) {
  const std::string huge(kHugeSize, 'a');
  const RefusalCase cases[] = {
      {"100 MB of one character", huge, RE_ETOOBIG},
      {"a set of 100 MB", "[" + huge + "]", RE_ETOOBIG},
      {"an unclosed set of 100 MB", "[" + huge, RE_EBRACKET},
      {"a syntax fault at the end wins over size", huge + ")", RE_EPAREN},
      {"a trailing backslash wins over size", huge + "\\", RE_EESCAPE},
      {"a nested quantifier at the end", huge + "**", RE_EQUANT},
      {"millions of alternatives", Repeat("a|", kLargeSize / 2), RE_ETOOBIG},
      {"millions of repeated characters", Repeat("a*", kLargeSize / 2), RE_ETOOBIG},
      {"millions of classes", Repeat("\\d", kLargeSize / 2), RE_ETOOBIG},
      {"every byte 1-255 over and over: '()*' comes first", Repeat(EveryByte(), kHugeSize / 255),
       RE_EQUANT},
  };
  for (const RefusalCase& c : cases) {
    int result = 0;
    Program prog = Compile(c.expression, &result);
    EXPECT_EQ(result, c.code) << c.name;
    EXPECT_EQ(prog, nullptr) << c.name;
  }
}

TEST(StressExpressions, AMillionGroupsAreRefusedAtGroup128) {
  const RefusalCase cases[] = {
      {"nested", std::string(kManyGroups, '(') + "a" + std::string(kManyGroups, ')'), RE_ETOOBIG},
      {"nested, never closed", std::string(kManyGroups, '('), RE_ETOOBIG},
      {"sequential empty", Repeat("()", kManyGroups), RE_ETOOBIG},
      {"sequential", Repeat("(a)", kManyGroups), RE_ETOOBIG},
      {"sequential, repeated", Repeat("(a)*", kManyGroups), RE_ETOOBIG},
      {"alternatives", Repeat("(a)|", kManyGroups), RE_ETOOBIG},
      {"128 nested", std::string(kLastGroup + 1, '(') + std::string(kLastGroup + 1, ')'),
       RE_ETOOBIG},
      {"unbalanced before group 128", std::string(kLastGroup, '(') + "a", RE_EPAREN},
  };
  for (const RefusalCase& c : cases) {
    int result = 0;
    Program prog = Compile(c.expression, &result);
    EXPECT_EQ(result, c.code) << c.name;
  }
}

TEST(StressExpressions, GroupsUpTo127AreReportedEachInPlace) {
  int result = 0;
  Program nested =
      Compile(std::string(kLastGroup, '(') + "a" + std::string(kLastGroup, ')'), &result);
  ASSERT_EQ(result, RE_OK);
  std::vector<re_span> spans(kLastGroup + 1);
  ASSERT_EQ(regexec(nested.get(), "xa", kLastGroup + 1, spans.data()), 1);
  for (int i = 0; i <= kLastGroup; ++i) {
    EXPECT_EQ(spans[i].start, 1) << "group " << i;
    EXPECT_EQ(spans[i].end, 2) << "group " << i;
  }

  Program sequential = Compile(Repeat("(.)", kLastGroup), &result);
  ASSERT_EQ(result, RE_OK);
  const std::string text = EveryByte();
  ASSERT_EQ(regexec(sequential.get(), text.c_str(), kLastGroup + 1, spans.data()), 1);
  for (int i = 1; i <= kLastGroup; ++i) {
    EXPECT_EQ(spans[i].start, i - 1) << "group " << i;
    EXPECT_EQ(spans[i].end, i) << "group " << i;
  }
}

TEST(StressExpressions, TheLongestLiteralFitsAndOneMoreDoesNot) {
  const std::size_t longest = kMaxCode - kLiteralProgramOverhead;
  int result = 0;
  Program fits = Compile(std::string(longest, 'q'), &result);
  ASSERT_EQ(result, RE_OK);
  // Found only in the last bytes of a huge text.
  const std::string text = std::string(kHugeSize - longest, 'x') + std::string(longest, 'q');
  std::vector<re_span> spans(1);
  ASSERT_EQ(regexec(fits.get(), text.c_str(), 1, spans.data()), 1);
  EXPECT_EQ(spans[0].start, static_cast<int32_t>(kHugeSize - longest));
  EXPECT_EQ(spans[0].end, static_cast<int32_t>(kHugeSize));

  Compile(std::string(longest + 1, 'q'), &result);
  EXPECT_EQ(result, RE_ETOOBIG);
}

// ---- every byte value --------------------------------------------------------

// Class membership as the C library's classification in the C locale, which
// the engine must follow; NUL ends the text, so no class takes it.
bool InClass(char letter, unsigned char c) {
  switch (letter) {
    case 'm':
      return std::isalnum(c) != 0;
    case 'a':
      return std::isalpha(c) != 0;
    case 'b':
      return c == '\t' || c == ' ';
    case 'c':
      return std::iscntrl(c) != 0;
    case 'd':
      return std::isdigit(c) != 0;
    case 'g':
      return std::isgraph(c) != 0;
    case 'l':
      return std::islower(c) != 0;
    case 'p':
      return std::isprint(c) != 0;
    case 'n':
      return std::ispunct(c) != 0;
    case 's':
      return std::isspace(c) != 0;
    case 'u':
      return std::isupper(c) != 0;
    case 'x':
      return std::isxdigit(c) != 0;
    case 'w':
      return std::isalnum(c) != 0 || c == '_';
    default:
      return false;
  }
}

TEST(StressBytes, EveryByteIsFoundWhereItStands) {
  const std::string text = EveryByte();
  for (int c = 1; c < 256; ++c) {
    // A set holds any byte literally but '^' first, which negates it.
    const std::string expression =
        c == '^' ? std::string("\\^") : "[" + std::string(1, static_cast<char>(c)) + "]";
    int result = 0;
    Program prog = Compile(expression, &result);
    ASSERT_EQ(result, RE_OK) << "byte " << c;
    re_span span{};
    ASSERT_EQ(regexec(prog.get(), text.c_str(), 1, &span), 1) << "byte " << c;
    EXPECT_EQ(span.start, c - 1) << "byte " << c;
    EXPECT_EQ(span.end, c) << "byte " << c;
  }
}

TEST(StressBytes, EveryByteMatchesItselfAsALiteralAndEveryWideSet) {
  const std::string text = EveryByte();
  std::string escaped;
  for (char c : text) {
    if (std::string("^$.[()|?+*\\").find(c) != std::string::npos) {
      escaped += '\\';
    }
    escaped += c;
  }
  const std::string whole[] = {escaped, ".+", "[\x01-\xFF]+", "^.*$", "(.)+", "[^\\n]*\\n*.*"};
  for (const std::string& expression : whole) {
    int result = 0;
    Program prog = Compile(expression, &result);
    ASSERT_EQ(result, RE_OK);
    re_span span{};
    ASSERT_EQ(regexec(prog.get(), text.c_str(), 1, &span), 1) << expression;
    EXPECT_EQ(span.start, 0) << expression;
    EXPECT_EQ(span.end, 255) << expression;
  }
  int result = 0;
  Program none = Compile("[^\x01-\xFF]", &result);
  ASSERT_EQ(result, RE_OK);
  EXPECT_EQ(regexec(none.get(), text.c_str(), 0, nullptr), 0);
}

TEST(StressBytes, EveryClassAndItsComplementOnEveryByte) {
  for (const char* letter = "mabcdglpnsuxw"; *letter != '\0'; ++letter) {
    for (const bool complement : {false, true}) {
      const char escape = complement ? static_cast<char>(*letter - 'a' + 'A') : *letter;
      int result = 0;
      Program single = Compile(std::string("\\") + escape, &result);
      ASSERT_EQ(result, RE_OK) << escape;
      Program run = Compile(std::string("^\\") + escape + "*$", &result);
      ASSERT_EQ(result, RE_OK) << escape;
      for (int c = 1; c < 256; ++c) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool member = InClass(*letter, byte) != complement;
        const std::string text(3, static_cast<char>(c));
        EXPECT_EQ(regexec(single.get(), text.c_str(), 0, nullptr), member ? 1 : 0)
            << "\\" << escape << " on byte " << c;
        EXPECT_EQ(regexec(run.get(), text.c_str(), 0, nullptr), member ? 1 : 0)
            << "^\\" << escape << "*$ on byte " << c;
      }
    }
  }
}

// ---- huge texts ------------------------------------------------------------

// Texts of huge or large size.
std::string AllA(std::size_t size) { return std::string(size, 'a'); }
std::string AllAThenB(std::size_t size) {
  std::string text(size, 'a');
  text.back() = 'b';
  return text;
}
std::string AbAbAb(std::size_t size) { return Repeat("ab", size / 2); }

struct SearchCase {
  const char* expression;
  std::string (*text)(std::size_t);
  std::size_t size;
  int result;       // 1 or 0
  long long start;  // entry 0 on a match; negative: counted from the end
  long long end;    //
};

int32_t Offset(long long value, std::size_t size) {
  return static_cast<int32_t>(value < 0 ? static_cast<long long>(size) + 1 + value : value);
}

TEST(StressTexts, HugeTextsGetTheRightAnswer) {
  const SearchCase cases[] = {
      {"x", AllA, kHugeSize, 0, 0, 0},             // the first-character scan, to the end
      {"b", AllAThenB, kHugeSize, 1, -2, -1},      // found in the last byte
      {".*", AllA, kHugeSize, 1, 0, -1},           // one run over everything
      {"a*b", AllAThenB, kHugeSize, 1, 0, -1},     //
      {"[ab]+$", AbAbAb, kHugeSize, 1, 0, -1},     //
      {"\\w+\\>", AllA, kHugeSize, 1, 0, -1},      //
      {"a+c", AllA, kHugeSize, 0, 0, 0},           // the must-text prefilter
      {"ab", AllAThenB, kLargeSize, 1, -3, -1},    // an attempt at every position
      {"$", AllA, kLargeSize, 1, -1, -1},          // the terminating NUL is tried
      {"^a*$", AllAThenB, kLargeSize, 0, 0, 0},    // anchored: one attempt, every length
      {"(a)*", AllA, kDeepSize, 1, 0, -1},          // a loop over a group: deep
      {"(ab)+$", AbAbAb, kDeepSize, 1, 0, -1},      //
      {"^(a|b)*$", AbAbAb, kDeepSize, 1, 0, -1},    //
      {"(a|b)*b", AllAThenB, kDeepSize, 1, 0, -1},  //
  };
  for (const SearchCase& c : cases) {
    const std::string text = c.text(c.size);
    int result = 0;
    Program prog = Compile(c.expression, &result);
    ASSERT_EQ(result, RE_OK) << c.expression;
    std::vector<re_span> spans(static_cast<std::size_t>(re_nsubexp(prog.get())));
    result = regexec(prog.get(), text.c_str(), static_cast<int>(spans.size()), spans.data());
    ASSERT_EQ(result, c.result) << c.expression;
    if (result == 1) {
      EXPECT_EQ(spans[0].start, Offset(c.start, text.size())) << c.expression;
      EXPECT_EQ(spans[0].end, Offset(c.end, text.size())) << c.expression;
    }
  }
}

// After a search that held a pending choice per character, the same program
// searches again as new.
TEST(StressTexts, ADeepSearchLeavesTheProgramSound) {
  int result = 0;
  Program prog = Compile("(a)*", &result);
  ASSERT_EQ(result, RE_OK);
  re_span spans[2];
  const std::string deep = AllA(kDeepSize);
  ASSERT_EQ(regexec(prog.get(), deep.c_str(), 2, spans), 1);
  EXPECT_EQ(spans[0].end, static_cast<int32_t>(kDeepSize));
  EXPECT_EQ(spans[1].start, static_cast<int32_t>(kDeepSize) - 1);
  ASSERT_EQ(regexec(prog.get(), "baa", 2, spans), 1);
  EXPECT_EQ(spans[0].end, 0);  // the empty match at position 0
  ASSERT_EQ(regexec(prog.get(), "aaa", 2, spans), 1);
  EXPECT_EQ(spans[1].start, 2);
  EXPECT_EQ(spans[1].end, 3);
}

TEST(StressTexts, TheRegexObjectAndTheResultLinesOnHugeTexts) {
  const std::string text = AllAThenB(kHugeSize);
  CRegExp whole("(a*)(b)");
  ASSERT_TRUE(whole.Match(text));
  EXPECT_EQ(whole.GetMatch(1).size(), text.size() - 1);
  EXPECT_EQ(whole.GetMatch(2), "b");

  const CResultLines found = BuildResultLines("a*(b)$", text);
  EXPECT_EQ(found.m_lines, (std::vector<std::string>{text, "b"}));

  const std::string deep_text = AllAThenB(kDeepSize);
  CRegExp deep("(a)*b");
  ASSERT_TRUE(deep.Match(deep_text));
  EXPECT_EQ(deep.GetMatch(0).size(), deep_text.size());
  EXPECT_EQ(deep.GetMatch(1), "a");
  const CResultLines lines = BuildResultLines("(a)*b", deep_text);
  EXPECT_EQ(lines.m_lines, (std::vector<std::string>{deep_text, "a"}));
}

// ---- deep searches: group loops over whole texts ------------------------------

struct DeepCase {
  const char* expression;
  std::string text;
  std::vector<std::pair<int32_t, int32_t>> spans;  // every span, worked out by hand
};

void ExpectDeepCases(const std::vector<DeepCase>& cases) {
  for (const DeepCase& c : cases) {
    int result = 0;
    Program prog = Compile(c.expression, &result);
    ASSERT_EQ(result, RE_OK) << c.expression;
    std::vector<re_span> spans(c.spans.size(), re_span{-7, -7});
    ASSERT_EQ(re_nsubexp(prog.get()), static_cast<int>(spans.size())) << c.expression;
    ASSERT_EQ(regexec(prog.get(), c.text.c_str(), static_cast<int>(spans.size()), spans.data()), 1)
        << c.expression << " on " << c.text.size() << " bytes";
    for (std::size_t i = 0; i < spans.size(); ++i) {
      EXPECT_EQ(spans[i].start, c.spans[i].first) << c.expression << " span " << i;
      EXPECT_EQ(spans[i].end, c.spans[i].second) << c.expression << " span " << i;
    }
  }
}

TEST(DeepTexts, GroupLoopsOverWholeTextsGetTheRealAnswer) {
  const auto ten = static_cast<int32_t>(kDeepSize);
  const auto huge = static_cast<int32_t>(kHugeSize);
  ExpectDeepCases({
      {"(ab)*", AbAbAb(kDeepSize), {{0, ten}, {ten - 2, ten}}},
      {"(ab)*", AbAbAb(kHugeSize), {{0, huge}, {huge - 2, huge}}},
      {"(a|b)*c", AbAbAb(kDeepSize) + "c", {{0, ten + 1}, {ten - 1, ten}}},
  });
}

// The book the benchmarks search, where it is at hand; the spans are those
// Python's re gives for the same expressions (with DOTALL, and \Z for $).
std::string ReadSherlock() {
  std::FILE* file = std::fopen(FENNICK_SHERLOCK_PATH, "rb");
  if (file == nullptr) {
    return {};
  }
  std::string text;
  char chunk[65536];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    text.append(chunk, got);
  }
  std::fclose(file);
  return text;
}

TEST(DeepTexts, LoopsOverTheWholeBookGetTheRealAnswer) {
  const std::string book = ReadSherlock();
  if (book.size() != 594933) {
    GTEST_SKIP() << "no sherlock.txt at " << FENNICK_SHERLOCK_PATH;
  }
  ExpectDeepCases({
      {"(.)*", book, {{0, 594933}, {594932, 594933}}},
      {"(a|b|c|\\s|[^abc])*", book, {{0, 594933}, {594932, 594933}}},
      {"(\"[^\"]*\"|[^\"])*$", book, {{5095, 594933}, {594932, 594933}}},
      {"(Sherlock|.)*", book, {{0, 594933}, {594932, 594933}}},
  });
}

}  // namespace
