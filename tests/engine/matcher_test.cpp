// The matcher: leftmost, first-way matching with its spans, the three scanning
// strategies, the prefilter, damaged programs, short span arrays, and the
// recursion bound on long texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/program_fixture.h"

namespace {

using Spans = std::vector<std::pair<int, int>>;

// The code regexec gave and the spans in group order, entry 0 being the whole match. It holds both
// what a search found and what a case expects, so that Show can turn the two into comparable text.
struct Outcome {
  int result = 0;
  Spans spans;
};

// Searches with one span per group, all unset first, as the regex object does.
Outcome Search(const re_program* prog, const std::string& text) {
  // re_nsubexp counts the whole match as well: "(a)|b" gives two entries. For a null program or a
  // bad marker it gives an error code instead of a count, so such programs must go to regexec
  // directly. The fill with -1 matters because the prefilter can answer 0 without writing to the
  // spans.
  std::vector<re_span> spans(static_cast<std::size_t>(re_nsubexp(prog)), re_span{-1, -1});
  Outcome out;
  out.result = regexec(prog, text.c_str(), static_cast<int>(spans.size()), spans.data());
  for (const re_span& s : spans) out.spans.emplace_back(s.start, s.end);
  return out;
}

// A compile failure is reported once and then returned as the result with no spans, so it cannot
// pass for a match. ASSERT_EQ would not compile here, since it returns without a value; hence the
// EXPECT_EQ with its own return.
Outcome Search(const std::string& expr, const std::string& text) {
  Compiled compiled = CompileExpr(expr);
  EXPECT_EQ(compiled.code, RE_OK) << expr;
  if (compiled.code != RE_OK)
    return {compiled.code, {}};
  // The Outcome holds copies of the numbers, so it may outlive the program, which goes away with
  // compiled.
  return Search(compiled.program.get(), text);
}

// Builds text such as "result 1 (0,1) (-1,-1)". Comparing two of these checks the code, every span
// and the number of spans at once, and a failure prints them all.
std::string Show(const Outcome& o) {
  std::string s = "result " + std::to_string(o.result);
  for (auto& p : o.spans)
    s += " (" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
  return s;
}

struct MatchCase {
  const char* expr;
  // Only the c_str() pointer reaches regexec, so a NUL byte inside the text would end it early.
  std::string text;
  int result;
  Spans spans;  // every entry, group_count of them
};

class MatchTest : public ::testing::TestWithParam<MatchCase> {};

// The one body behind all the tables below. Each case compiles its expression anew, so no case
// depends on another.
TEST_P(MatchTest, FindsSpans) {
  const MatchCase& c = GetParam();
  Outcome expected{c.result, c.spans};
  EXPECT_EQ(Show(Search(c.expr, c.text)), Show(expected))
      << "expression '" << c.expr << "' on '" << c.text << "'";
}

// The span of a group that took no part in the match, and of every group when there is no match.
const std::pair<int, int> unset{-1, -1};

// The earliest start wins over a longer match: "a*" on "baaa" matches empty at 0, while "a+" must
// consume a character and so moves on to 1. At one start the first alternative that works wins,
// not the longest: "a|ab" on "ab" ends at 1, "ab|a" at 2.
INSTANTIATE_TEST_SUITE_P(
    LeftmostFirstWay, MatchTest,
    ::testing::Values(MatchCase{"a*", "", 1, {{0, 0}}}, MatchCase{"a*", "baaa", 1, {{0, 0}}},
                      MatchCase{"a+", "", 0, {unset}}, MatchCase{"a+", "baaa", 1, {{1, 4}}},
                      MatchCase{"(a)|b", "b", 1, {{0, 1}, unset}},
                      MatchCase{"a|ab", "ab", 1, {{0, 1}}}, MatchCase{"ab|a", "ab", 1, {{0, 2}}},
                      MatchCase{"", "", 1, {{0, 0}}}, MatchCase{"", "xyz", 1, {{0, 0}}},
                      MatchCase{"|a", "a", 1, {{0, 0}}}, MatchCase{"a|", "b", 1, {{0, 0}}},
                      MatchCase{"x?y", "ay", 1, {{1, 2}}}, MatchCase{"x?", "ax", 1, {{0, 0}}}));

// A repeated group reports its last pass: "(a)*" on "aaa" gives (2,3). A group inside it that the
// last pass skipped keeps its earlier span, so in "((a)|(b))*" on "ab" the a stays at (0,1). In
// "(a|ab)(c|bcd)(d*)" on "abcd" the first group takes "a", c fails at 1, "bcd" takes 1 to 4, and
// d* is left empty at (4,4).
INSTANTIATE_TEST_SUITE_P(
    Groups, MatchTest,
    ::testing::Values(MatchCase{"(a*)b", "aab", 1, {{0, 3}, {0, 2}}},
                      MatchCase{"(a)*", "aaa", 1, {{0, 3}, {2, 3}}},
                      MatchCase{"((a)|(b))*", "ab", 1, {{0, 2}, {1, 2}, {0, 1}, {1, 2}}},
                      MatchCase{"(.*)-(.*)", "a-b-c", 1, {{0, 5}, {0, 3}, {4, 5}}},
                      MatchCase{"(x*)y", "y", 1, {{0, 1}, {0, 0}}},
                      MatchCase{"()", "abc", 1, {{0, 0}, {0, 0}}},
                      MatchCase{"(a|ab)(c|bcd)(d*)", "abcd", 1, {{0, 4}, {0, 1}, {1, 4}, {4, 4}}},
                      MatchCase{"(ab)+", "xababx", 1, {{1, 5}, {3, 5}}},
                      MatchCase{"(a)?b", "b", 1, {{0, 1}, unset}},
                      MatchCase{"(a(b)?)+", "aba", 1, {{0, 3}, {2, 3}, {1, 2}}},
                      MatchCase{"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)",
                                "abcdefghijk",
                                1,
                                {{0, 11},
                                 {0, 1},
                                 {1, 2},
                                 {2, 3},
                                 {3, 4},
                                 {4, 5},
                                 {5, 6},
                                 {6, 7},
                                 {7, 8},
                                 {8, 9},
                                 {9, 10},
                                 {10, 11}}}));

// A repeat takes all it can and then gives back: "a*ab" on "aaab" first runs to 3, then returns
// one a for the literal. Spans set by an abandoned attempt must not survive: "(ab)*c" on "ababac"
// makes passes from 0 that lead nowhere, and finally matches the c at 5 with no pass at all, so
// the group is unset.
INSTANTIATE_TEST_SUITE_P(
    Repetition, MatchTest,
    ::testing::Values(MatchCase{"a*ab", "aaab", 1, {{0, 4}}}, MatchCase{"abc*", "abx", 1, {{0, 2}}},
                      MatchCase{"abc*", "abccc", 1, {{0, 5}}},
                      MatchCase{"\\d+", "ab123c", 1, {{2, 5}}},
                      MatchCase{".*", "a\nb", 1, {{0, 3}}},  // line feed is ordinary
                      MatchCase{"[^a]*", "xy\nz", 1, {{0, 4}}},
                      MatchCase{"x[ab]+y", "xabbay", 1, {{0, 6}}},
                      MatchCase{"a*a*a*b", "aaaa", 0, {unset}},
                      MatchCase{"(a|b)*c", "ababc", 1, {{0, 5}, {3, 4}}},
                      MatchCase{"(ab)*c", "ababac", 1, {{5, 6}, unset}}));

// The anchors know only the two ends of the text, not lines: "a$" fails before a final line feed,
// and "^a" fails after one. A later start is no text start either, so "x|^b" finds nothing in
// "ab".
INSTANTIATE_TEST_SUITE_P(
    Anchors, MatchTest,
    ::testing::Values(MatchCase{"$", "", 1, {{0, 0}}}, MatchCase{"$", "ab", 1, {{2, 2}}},
                      MatchCase{"a$", "a\n", 0, {unset}}, MatchCase{"a$", "ba", 1, {{1, 2}}},
                      MatchCase{"^a", "ba", 0, {unset}}, MatchCase{"^a", "ab", 1, {{0, 1}}},
                      MatchCase{"x|^b", "ab", 0, {unset}}, MatchCase{"^", "abc", 1, {{0, 0}}},
                      MatchCase{"a^", "a", 0, {unset}}, MatchCase{"\n^a", "\na", 0, {unset}}));

// A word end needs no word before it: "\\>" matches at 0 in " x" and in the empty text. A word
// start needs a word character after it, so "\\<" finds nothing in three spaces, not even at their
// end.
INSTANTIATE_TEST_SUITE_P(
    WordBoundaries, MatchTest,
    ::testing::Values(MatchCase{"\\<the\\>", "other the", 1, {{6, 9}}},
                      MatchCase{"the\\>", "theory", 0, {unset}},
                      MatchCase{"\\>", " x", 1, {{0, 0}}}, MatchCase{"\\>", "ab cd", 1, {{2, 2}}},
                      MatchCase{"\\>", "", 1, {{0, 0}}}, MatchCase{"\\<", "  _x", 1, {{2, 2}}},
                      MatchCase{"\\<", "   ", 0, {unset}},
                      MatchCase{"\\<x", "\xE9x", 1, {{1, 2}}}));  // 0xE9 is no word character

// The letters have their own meaning here: "\\n" is punctuation and "\\b" a blank, not a line feed
// or a word boundary. A capital is the complement, which takes bytes above 0x7F but not the NUL
// that ends the text, so "\\S" fails on an empty text while "\\S*" matches it empty.
INSTANTIATE_TEST_SUITE_P(
    Classes, MatchTest,
    ::testing::Values(
        MatchCase{"\\c", "", 0, {unset}}, MatchCase{"\\c*", "", 1, {{0, 0}}},
        MatchCase{"\\D+", "ab12", 1, {{0, 2}}}, MatchCase{"\\W", "ab\xE9", 1, {{2, 3}}},
        MatchCase{"\\S*", "", 1, {{0, 0}}}, MatchCase{"\\S", "", 0, {unset}},
        MatchCase{"\\S+", " \t\xFF\x01 ", 1, {{2, 4}}},
        MatchCase{"\\W*x", "\x01\x80!x", 1, {{0, 4}}},
        MatchCase{"\\s+", "a\t\v\f\r\n b", 1, {{1, 7}}}, MatchCase{"\\b+", "a\t\v b", 1, {{1, 2}}},
        MatchCase{"\\w+", "__a9", 1, {{0, 4}}}, MatchCase{"\\n", "ab;", 1, {{2, 3}}},
        MatchCase{"\\p+", "\x1F ~\x7F", 1, {{1, 3}}}, MatchCase{"\\x+", "gAf09G", 1, {{1, 5}}},
        MatchCase{"[\x80-\xFF]+", "a\x80\xFF", 1, {{1, 3}}},
        MatchCase{"\xE9", "\xE8\xE9", 1, {{1, 2}}}));

// A failed candidate must not hide the next one: "ab" on "aab" fails at 0 and matches at 1.
// "a*bcd" may begin with a or b, so it has no single first character to scan for. The 0xE9 case
// has a first character that is negative where char is signed and must still be found.
INSTANTIATE_TEST_SUITE_P(
    ScanningStrategies, MatchTest,
    ::testing::Values(MatchCase{"abc", "xxabc", 1, {{2, 5}}}, MatchCase{"ab", "aab", 1, {{1, 3}}},
                      MatchCase{"abc", "", 0, {unset}}, MatchCase{"a*bcd", "xxbcd", 1, {{2, 5}}},
                      MatchCase{"b*a", "bbba", 1, {{0, 4}}}, MatchCase{"x*", "", 1, {{0, 0}}},
                      MatchCase{"\xE9x", "a\xE9\xE9x", 1, {{2, 4}}}));

// ---- class table ------------------------------------------------------------

TEST(ClassTable, MembershipOfEveryByte) {
  // Expected members as ranges of byte values, in index order "mabcdglpnsuxw".
  const std::vector<std::vector<std::pair<int, int>>> members = {
      {{'0', '9'}, {'A', 'Z'}, {'a', 'z'}},
      {{'A', 'Z'}, {'a', 'z'}},
      {{0x09, 0x09}, {0x20, 0x20}},
      {{0x01, 0x1F}, {0x7F, 0x7F}},
      {{'0', '9'}},
      {{0x21, 0x7E}},
      {{'a', 'z'}},
      {{0x20, 0x7E}},
      {{0x21, 0x2F}, {0x3A, 0x40}, {0x5B, 0x60}, {0x7B, 0x7E}},
      {{0x09, 0x0D}, {0x20, 0x20}},
      {{'A', 'Z'}},
      {{'0', '9'}, {'A', 'F'}, {'a', 'f'}},
      {{'0', '9'}, {'A', 'Z'}, {'a', 'z'}, {'_', '_'}},
  };
  // The rows of members are matched to the classes by index alone, so a changed letter order would
  // test each predicate against the wrong row. The test stops here in that case.
  ASSERT_EQ(std::string(re_class_letters), "mabcdglpnsuxw");
  for (int index = 0; index < re_class_count; ++index) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int c = 0; c < 256; ++c) {
      bool expected = false;
      for (auto& range : members[static_cast<std::size_t>(index)]) {
        expected = expected || (c >= range.first && c <= range.second);
      }
      // The predicate is asked by plain index. The check after it passes ~index for the
      // complement, so class m at index 0 has the complement -1; a plain minus sign could not tell
      // the two apart.
      EXPECT_EQ(re_class_predicates[index](static_cast<unsigned char>(c)), expected)
          << "class " << re_class_letters[index] << " byte " << c;
      // Complement: every other byte but NUL.
      EXPECT_EQ(re_class_accepts(static_cast<signed char>(~index), static_cast<unsigned char>(c)),
                c != 0 && !expected)
          << "class ~" << re_class_letters[index] << " byte " << c;
    }
  }
}

// ---- arguments and span arrays ------------------------------------------------

TEST(Arguments, NullsAndBadMarkerAreInvalidAndTouchNothing) {
  Compiled compiled = CompileExpr("a");
  // No search of a one-character text can give 7, and an unset span would be -1, so any write to
  // the span shows.
  re_span span{7, 7};
  EXPECT_EQ(regexec(nullptr, "a", 1, &span), RE_EINVAL);
  EXPECT_EQ(regexec(compiled.program.get(), nullptr, 1, &span), RE_EINVAL);
  // The first byte of the code is the marker. It is spoiled only after the null checks, which need
  // a program that is otherwise valid.
  compiled.program->code[0] = 0x9D;
  EXPECT_EQ(regexec(compiled.program.get(), "a", 1, &span), RE_EINVAL);
  EXPECT_EQ(re_nsubexp(compiled.program.get()), RE_EINVAL);
  EXPECT_EQ(re_nsubexp(nullptr), RE_EINVAL);
  EXPECT_EQ(span.start, 7);
  EXPECT_EQ(span.end, 7);
  re_release(nullptr);
}

// The text holds no "bcd", so the search is refused before the spans are touched. A caller that
// reads spans after a 0 must therefore have filled them beforehand.
TEST(Arguments, PrefilterLeavesSpansUntouched) {
  Compiled compiled = CompileExpr("a*bcd");
  re_span span{7, 7};
  EXPECT_EQ(regexec(compiled.program.get(), "aaab", 1, &span), 0);
  EXPECT_EQ(span.start, 7);
  EXPECT_EQ(span.end, 7);
}

// Here the attempts do run: at 0 and again at 4 both groups match before the c is missing. The
// entries start at 5, so each -1 was written by the search.
TEST(Arguments, FailedSearchLeavesEverySpanUnset) {
  Compiled compiled = CompileExpr("(a)(b)c");
  std::vector<re_span> spans(3, re_span{5, 5});
  EXPECT_EQ(regexec(compiled.program.get(), "abx ab", 3, spans.data()), 0);
  for (const re_span& s : spans) {
    EXPECT_EQ(s.start, -1);
    EXPECT_EQ(s.end, -1);
  }
}

// Whether the text matches must not depend on how many spans the caller can take.
TEST(Arguments, ShortOrMissingSpanArrays) {
  Compiled compiled = CompileExpr("(a)b");
  re_span spans[3] = {{9, 9}, {9, 9}, {9, 9}};
  EXPECT_EQ(regexec(compiled.program.get(), "ab", 1, spans), 1);
  EXPECT_EQ(spans[0].start, 0);
  EXPECT_EQ(spans[0].end, 2);
  EXPECT_EQ(spans[1].start, 9);  // not reported: beyond nspans
  // The array is passed from its second entry, so a stray write of the whole match would land in
  // spans[1], which is still 9.
  EXPECT_EQ(regexec(compiled.program.get(), "ab", 0, spans + 1), 1);
  EXPECT_EQ(spans[1].start, 9);
  // A negative count is treated as zero.
  EXPECT_EQ(regexec(compiled.program.get(), "ab", -4, spans + 1), 1);
  EXPECT_EQ(spans[1].start, 9);
  // Without an array the count of 3 is ignored and only the result is given.
  EXPECT_EQ(regexec(compiled.program.get(), "ab", 3, nullptr), 1);
  EXPECT_EQ(regexec(compiled.program.get(), "xx", 3, nullptr), 0);
}

// A hit and a miss take turns on one program, so anything that a search left behind in it would
// change a later answer.
TEST(Arguments, AProgramIsSearchedAgainAndAgain) {
  Compiled compiled = CompileExpr("(b+)");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Show(Search(compiled.program.get(), "abbc")), "result 1 (1,3) (1,3)");
    EXPECT_EQ(Show(Search(compiled.program.get(), "ac")), "result 0 (-1,-1) (-1,-1)");
  }
}

// ---- damaged programs --------------------------------------------------------

unsigned char* EndNode(re_program* p) {
  // The nodes begin after the marker byte. The walk follows next links and does not enter
  // operands, so for "x|abc" it goes from one alternative to the other and then to END. Nothing
  // but END stops it, so the links must still be whole. The pointer leads into the program itself,
  // and writing through it does the damage.
  unsigned char* node = p->code + 1;
  while (re_opcode_of(node) != END) node = re_next_node(node);
  return node;
}

TEST(DamagedPrograms, BadOpcodeOnTheOutermostPath) {
  Compiled compiled = CompileExpr("abc");
  // Without this hint the first search below would use the general scan and give an error code
  // instead of 0.
  ASSERT_EQ(compiled.program->first_char, 'a');
  // The first byte of a node is its opcode, and 19 lies outside the matcher's table.
  EndNode(compiled.program.get())[0] = 19;
  // The first-character scan drops the damaged attempt...
  EXPECT_EQ(Search(compiled.program.get(), "abc").result, 0);
  // ...the general scan returns it, with every span unset.
  compiled.program->first_char = 0;
  Outcome general = Search(compiled.program.get(), "abc");
  EXPECT_EQ(general.result, RE_EINTERNAL);
  EXPECT_EQ(general.spans, (Spans{unset}));
  // ...and so does the anchored strategy.
  compiled.program->anchored = 1;
  EXPECT_EQ(Search(compiled.program.get(), "abc").result, RE_EINTERNAL);
}

// The same damage as above, but reached while another way is still pending. It then counts as a
// way that failed, and the search ends with a plain 0 instead of an error.
TEST(DamagedPrograms, DamageInsideARecursiveCallIsAFailedWay) {
  Compiled compiled = CompileExpr("x|abc");
  EndNode(compiled.program.get())[0] = 19;
  EXPECT_EQ(Search(compiled.program.get(), "abc").result, 0);
  Compiled group = CompileExpr("(a)bc");
  EndNode(group.program.get())[0] = 0x80;  // negative as a signed byte
  EXPECT_EQ(Search(group.program.get(), "abc").result, 0);
}

TEST(DamagedPrograms, MissingLinksAreCorruptedPointers) {
  Compiled compiled = CompileExpr("ab");
  // The first-character scan would turn the error into 0, so the general scan is chosen.
  compiled.program->first_char = 0;
  // The node at code + 1 is the ALT, and its operand is the first node of the alternative, here
  // the LITERAL. Bytes 1 and 2 of a node hold its link.
  unsigned char* literal = re_operand(compiled.program->code + 1);
  literal[1] = literal[2] = 0;  // the LITERAL no longer leads to END
  EXPECT_EQ(Search(compiled.program.get(), "ab").result, RE_EINTERNAL);
  // The link is followed only once the literal has matched, so damage that no attempt reaches goes
  // unnoticed.
  EXPECT_EQ(Search(compiled.program.get(), "xx").result, 0);  // the literal fails first
}

TEST(DamagedPrograms, UncountableRepeatOperand) {
  // A STAR whose operand is no single-character node counts zero repetitions;
  // such a PLUS never matches.
  Compiled star = CompileExpr("a*b");
  // Two steps down: the ALT at code + 1, then the STAR that is its operand. The operand of the
  // STAR is the node for the a.
  unsigned char* star_node = re_operand(star.program->code + 1);
  ASSERT_EQ(re_opcode_of(star_node), STAR);
  re_operand(star_node)[0] = EMPTY;
  // With the a uncountable, the attempts at 0 and 1 find no b after zero repetitions, and the b at
  // 2 matches alone. The undamaged program would give (0,3).
  EXPECT_EQ(Show(Search(star.program.get(), "aab")), "result 1 (2,3)");
  Compiled plus = CompileExpr("a+b");
  re_operand(re_operand(plus.program->code + 1))[0] = WORD_END;
  EXPECT_EQ(Search(plus.program.get(), "aab").result, 0);
}

// ---- deep searches ---------------------------------------------------------------

std::string Repeat(const std::string& unit, std::size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// An unset first span stands for a search that must fail; the expected result is derived from it.
struct DeepCase {
  const char* expr;
  std::string text;
  Spans spans;  // every span, worked out by hand
};

// A pending choice or more per character, over texts far longer than any
// machine stack could have held as nested calls: the real answer, every span.
TEST(DeepSearches, MillionCharactersGetTheRealAnswer) {
  // The 500000 pairs make 1000000 characters. The last "ab" starts at 999998, which gives the last
  // pass of (ab)*, and an added c sits at 1000000.
  const std::string text = Repeat("ab", 500000);
  const DeepCase cases[] = {
      {"(ab)*", text, {{0, 1000000}, {999998, 1000000}}},
      {"(a|b)*c", text + "c", {{0, 1000001}, {999999, 1000000}}},
      {"z|(ab)*c", text + "c", {{0, 1000001}, {999998, 1000000}}},  // general scan, ALT
      {"a(ba)*bc", text + "c", {{0, 1000001}, {999997, 999999}}},   // first-character scan
      {"^(ab)*$", text, {{0, 1000000}, {999998, 1000000}}},         // anchored
      {"(a|b)*x", text, {{-1, -1}, {-1, -1}}},                      // every pass undone
  };
  for (const DeepCase& c : cases) {
    const Outcome out = Search(c.expr, c.text);
    EXPECT_EQ(out.result, c.spans[0].first >= 0 ? 1 : 0) << c.expr;
    EXPECT_EQ(out.spans, c.spans) << c.expr;
  }
}

#ifndef _WIN32
// The deep cases on a thread with 64 KiB of stack: the search's own use of
// the machine stack is small and fixed.
TEST(DeepSearches, RunOnASixtyFourKilobyteStack) {
  const std::string text = Repeat("ab", 200000);
  const DeepCase cases[] = {
      {"(ab)*", text, {{0, 400000}, {399998, 400000}}},
      {"(a|b)*c", text + "c", {{0, 400001}, {399999, 400000}}},
      {"((a)|(b))*$", text, {{0, 400000}, {399999, 400000}, {399998, 399999}, {399999, 400000}}},
      {"(a*b)*c", text + "c", {{0, 400001}, {399998, 400000}}},
  };
  for (const DeepCase& c : cases) {
    Outcome out;
    // Compiling happens inside the call too, so it has to fit the small stack as well. The result
    // is written through the reference to out and read only after the call returns.
    ASSERT_TRUE(RunWithStack(small_thread_stack, [&] { out = Search(c.expr, c.text); }));
    EXPECT_EQ(out.result, 1) << c.expr;
    EXPECT_EQ(out.spans, c.spans) << c.expr;
  }
}
#endif

// ---- former bugs ---------------------------------------------------------------

TEST(FormerBugs, DamagedGroupOperandNeverIndexesBeforeTheSpans) {
  // A GROUP_OPEN whose operand byte reads negative must not write spans[-n].
  std::string expr;
  // Ten groups and the whole match make the 11 spans asked for below.
  for (int i = 0; i < 10; ++i) expr += "(a)";
  Compiled compiled = CompileExpr(expr);
  // The walk starts inside the ALT and stops at the first GROUP_OPEN, the one for group 1.
  unsigned char* node = re_operand(compiled.program->code + 1);
  while (re_opcode_of(node) != GROUP_OPEN) node = re_next_node(node);
  // As a signed byte 0xF0 is -16.
  re_operand(node)[0] = 0xF0;
  // The 11 spans start at entry 2, so entries 0 and 1 lie in front of the array that regexec is
  // given and must keep their -1. The match itself must still succeed.
  std::vector<re_span> storage(13, re_span{-1, -1});
  EXPECT_EQ(regexec(compiled.program.get(), "aaaaaaaaaa", 11, storage.data() + 2), 1);
  EXPECT_EQ(storage[0].start, -1);
  EXPECT_EQ(storage[1].start, -1);
}

}  // namespace
