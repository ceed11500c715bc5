// The compiler and the program format: exact code bytes, refusals with their
// codes, search hints, group numbering, size limits, and allocation (one block
// of exactly the counted size, nothing left behind on failure).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/program_fixture.h"

namespace {

// Compiles small expressions and checks the finished program by its exact bytes, its nodes and its
// search hints, then checks which expressions are refused, with which code, and what storage they
// take. The checks on a finished program go through CompileExpr, and those on a single node reach
// it as the operand of the top ALT at code + 1, just past the magic byte. Tables of cases feed the
// parameterised tests for bytes, refusals, escapes and hints. The allocator's counters are shared
// by the tests, so a program still held elsewhere would break those that expect zero live blocks.
std::vector<unsigned char> Bytes(std::initializer_list<int> values) {
  std::vector<unsigned char> out;
  for (int v : values) out.push_back(static_cast<unsigned char>(v));
  return out;
}

// ---- exact code bytes --------------------------------------------------------

struct BytesCase {
  const char* expr;
  // The whole program: the magic byte, then nodes made of an opcode byte, a two-byte link with its
  // high byte first, and an operand if the node has one. For "" the ALT at offset 1 has link 6 and
  // the EMPTY at 4 has link 3, so both lead to the END at 7.
  std::vector<unsigned char> code;
};

class CodeBytesTest : public ::testing::TestWithParam<BytesCase> {};

TEST_P(CodeBytesTest, CompilesToExactly) {
  const BytesCase& c = GetParam();
  Compiled compiled = CompileExpr(c.expr);
  ASSERT_EQ(compiled.code, RE_OK);
  // Comparing hex text rather than vectors makes a failure show both programs in a readable form.
  EXPECT_EQ(Hex(CodeBytes(compiled)), Hex(c.code)) << c.expr;
  EXPECT_EQ(test_allocator::GuardViolations(), 0);
}

// In 'a(b|c)*d' the repeat is the ALT at offset 9. Its operand opens group 1 at 12, tries b at 18
// or c at 26, and both links meet at the close at 31. The LOOP_BACK at 34 then returns to 9, while
// the way out is the ALT at 37 with link 3, then the EMPTY at 40, then d at 43. Any change to a
// node's size shifts the links that span it, so these bytes pin the layout as well as the opcodes.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, CodeBytesTest,
    ::testing::Values(
        BytesCase{"", Bytes({0x9C, 0x06, 0x00, 0x06, 0x09, 0x00, 0x03, 0x00, 0x00, 0x00})},
        BytesCase{
            "a(b|c)*d",
            Bytes({0x9C, 0x06, 0x00, 0x2F, 0x08, 0x00, 0x05, 0x61, 0x00, 0x06, 0x00, 0x1C, 0x15,
                   0x00, 0x03, 0x06, 0x00, 0x08, 0x08, 0x00, 0x0D, 0x62, 0x00, 0x06, 0x00, 0x08,
                   0x08, 0x00, 0x05, 0x63, 0x00, 0x1F, 0x00, 0x03, 0x07, 0x00, 0x19, 0x06, 0x00,
                   0x03, 0x09, 0x00, 0x03, 0x08, 0x00, 0x05, 0x64, 0x00, 0x00, 0x00, 0x00})},
        // 'abc*': the run stops before the quantifier's character.
        BytesCase{"abc*", Bytes({0x9C, 0x06, 0x00, 0x11, 0x08, 0x00, 0x06, 0x61, 0x62, 0x00, 0x0A,
                                 0x00, 0x08, 0x08, 0x00, 0x00, 0x63, 0x00, 0x00, 0x00, 0x00})},
        // '|': two ALTs with EMPTY operands, both ending at END.
        BytesCase{"|", Bytes({0x9C, 0x06, 0x00, 0x06, 0x09, 0x00, 0x09, 0x06, 0x00, 0x06, 0x09,
                              0x00, 0x03, 0x00, 0x00, 0x00})},
        // 'a?': ALT1(a -> EMPTY) -> ALT2 -> EMPTY, both ways end at the EMPTY.
        BytesCase{"a?", Bytes({0x9C, 0x06, 0x00, 0x11, 0x06, 0x00, 0x08, 0x08, 0x00, 0x08, 0x61,
                               0x00, 0x06, 0x00, 0x03, 0x09, 0x00, 0x03, 0x00, 0x00, 0x00})},
        // '(a)+': x -> ALT1(LOOP_BACK => x, 17 back) -> ALT2 -> EMPTY.
        BytesCase{"(a)+",
                  Bytes({0x9C, 0x06, 0x00, 0x1D, 0x15, 0x00, 0x03, 0x06, 0x00, 0x08, 0x08,
                         0x00, 0x05, 0x61, 0x00, 0x1F, 0x00, 0x03, 0x06, 0x00, 0x06, 0x07,
                         0x00, 0x11, 0x06, 0x00, 0x03, 0x09, 0x00, 0x03, 0x00, 0x00, 0x00})},
        // Bytes above 0x7F are ordinary: 0xE9 '+' is PLUS over a one-byte LITERAL.
        BytesCase{"\xE9+", Bytes({0x9C, 0x06, 0x00, 0x0B, 0x0B, 0x00, 0x08, 0x08, 0x00, 0x00, 0xE9,
                                  0x00, 0x00, 0x00, 0x00})}));

TEST(CodeBytes, WorkedExampleHeaders) {
  Compiled empty = CompileExpr("");
  ASSERT_EQ(empty.code, RE_OK);
  EXPECT_EQ(empty.code_size, 10u);
  // The count includes the whole match as group 0, so an expression without parentheses gives 1.
  EXPECT_EQ(empty.program->group_count, 1);
  EXPECT_EQ(empty.program->first_char, 0);
  EXPECT_EQ(empty.program->anchored, 0);
  EXPECT_EQ(empty.program->must_text, nullptr);
  EXPECT_EQ(empty.program->must_len, 0);

  Compiled example = CompileExpr("a(b|c)*d");
  ASSERT_EQ(example.code, RE_OK);
  EXPECT_EQ(example.code_size, 51u);
  EXPECT_EQ(example.program->group_count, 2);
  EXPECT_EQ(example.program->first_char, 'a');
  EXPECT_EQ(example.program->anchored, 0);
  // No required text is recorded here although the literal 'd' must occur: the expression starts
  // with a plain literal, not a repeat, and first_char already serves as the hint.
  EXPECT_EQ(example.program->must_text, nullptr);
}

TEST(CodeBytes, LinksAreDistancesFromTheNode) {
  Compiled example = CompileExpr("a(b|c)*d");
  ASSERT_EQ(example.code, RE_OK);
  const unsigned char* loop_back = example.program->code + 34;
  ASSERT_EQ(re_opcode_of(loop_back), LOOP_BACK);
  // The link is stored as a positive distance and the opcode gives its direction: LOOP_BACK at 34
  // counts backwards, 34 - 25 = 9, where other nodes count forwards.
  EXPECT_EQ(re_link_of(loop_back), 25);
  EXPECT_EQ(re_next_node(loop_back), example.program->code + 9);
  EXPECT_EQ(re_next_node(example.program->code + 48), nullptr);  // END, link 0

  // A literal this long makes the top ALT's link need both bytes: 3 for the ALT's header, 3 for
  // the LITERAL's, 300 characters and a NUL give 307. A link written low byte first, or cut to one
  // byte, would fail here.
  Compiled long_literal = CompileExpr(std::string(300, 'x'));
  ASSERT_EQ(long_literal.code, RE_OK);
  EXPECT_EQ(long_literal.program->code[2], 0x01);  // 307 = 0x133
  EXPECT_EQ(long_literal.program->code[3], 0x33);
}

TEST(CodeBytes, GroupsNineAndTenUseCompactAndOperandForms) {
  std::string expr;
  for (int i = 0; i < 10; ++i) expr += "(a)";
  Compiled compiled = CompileExpr(expr);
  ASSERT_EQ(compiled.code, RE_OK);
  EXPECT_EQ(compiled.program->group_count, 11);
  std::vector<int> opens, closes, operands;
  // The walk starts at the first group's open node and follows links, so it passes over the
  // literals, which are operands of the ALTs inside the groups.
  const unsigned char* node = re_operand(compiled.program->code + 1);
  for (; re_opcode_of(node) != END; node = re_next_node(node)) {
    const int op = re_opcode_of(node);
    if (op >= GROUP_OPEN && op <= GROUP_OPEN_9)
      opens.push_back(op);
    if (op >= GROUP_CLOSE && op <= GROUP_CLOSE_9)
      closes.push_back(op);
    // The base opcodes also fall in the ranges tested above, so a node in operand form is recorded
    // both in its opcode list and here, with the group number read from its operand byte.
    if (op == GROUP_OPEN || op == GROUP_CLOSE)
      operands.push_back(*re_operand(node));
  }
  // Group nodes lie on the link chain: open -> ALT -> close -> next open.
  ASSERT_EQ(opens.size(), 10u);
  // Groups 1 to 9 carry their number in the opcode: the ninth opens with 20 + 9 = 29 and closes
  // with 30 + 9 = 39. The tenth falls back to the bare opcodes 20 and 30, and its open and its
  // close each hold the operand 10.
  EXPECT_EQ(opens[8], 29);
  EXPECT_EQ(closes[8], 39);
  EXPECT_EQ(opens[9], 20);
  EXPECT_EQ(closes[9], 30);
  EXPECT_EQ(operands, (std::vector<int>{10, 10}));
}

// ---- refusals ----------------------------------------------------------------

struct ErrorCase {
  const char* expr;
  int code;
};

class CompileErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CompileErrorTest, RefusesWithCodeAndLeavesNothing) {
  const ErrorCase& c = GetParam();
  // The variable's own address serves as a non-null marker that is compared but not dereferenced.
  // Starting from null would not tell an untouched out from one set to null on failure.
  re_program* sentinel = reinterpret_cast<re_program*>(&sentinel);
  re_program* out = sentinel;
  test_allocator::Reset();
  const int live_before = test_allocator::LiveBlocks();
  EXPECT_EQ(re_compile(&out, c.expr), c.code) << c.expr;
  EXPECT_EQ(out, sentinel) << "out changed for " << c.expr;
  EXPECT_EQ(test_allocator::LiveBlocks(), live_before);
  // Zero requests, not merely zero blocks left, shows that the expression is checked in full
  // before storage is asked for.
  EXPECT_EQ(test_allocator::Allocations(), 0) << "a refused expression takes no storage";
}

INSTANTIATE_TEST_SUITE_P(Parentheses, CompileErrorTest,
                         ::testing::Values(ErrorCase{")", RE_EPAREN}, ErrorCase{"a)", RE_EPAREN},
                                           ErrorCase{"(", RE_EPAREN}, ErrorCase{"(a", RE_EPAREN},
                                           ErrorCase{"((a)", RE_EPAREN},
                                           ErrorCase{"a|b)", RE_EPAREN}));

// Three kinds of refusal: a quantifier with nothing before it, one directly after another
// quantifier, and * or + over something that can match no text, such as '()', '^' or '(a*)', where
// a repeat could go round without advancing.
INSTANTIATE_TEST_SUITE_P(
    Quantifiers, CompileErrorTest,
    ::testing::Values(
        ErrorCase{"*", RE_EQUANT}, ErrorCase{"+a", RE_EQUANT}, ErrorCase{"?", RE_EQUANT},
        ErrorCase{"*a", RE_EQUANT}, ErrorCase{"(*a)", RE_EQUANT}, ErrorCase{"a|*", RE_EQUANT},
        ErrorCase{"a**", RE_EQUANT}, ErrorCase{"a*?", RE_EQUANT}, ErrorCase{"a+*", RE_EQUANT},
        ErrorCase{"a??", RE_EQUANT}, ErrorCase{"()*", RE_EQUANT}, ErrorCase{"()+", RE_EQUANT},
        ErrorCase{"^*", RE_EQUANT}, ErrorCase{"^+", RE_EQUANT}, ErrorCase{"(^)*", RE_EQUANT},
        ErrorCase{"\\<*", RE_EQUANT}, ErrorCase{"(\\<)*", RE_EQUANT}, ErrorCase{"(a*)*", RE_EQUANT},
        ErrorCase{"(a?)*", RE_EQUANT}, ErrorCase{"(a|)+", RE_EQUANT}, ErrorCase{"$*", RE_EQUANT}));

// A ']' directly after '[' or '[^' is a member, so '[]' and '[^]' lack their closing bracket. A
// backslash inside a set is an ordinary byte, so '[a-\]' is a range from 0x61 down to 0x5C and is
// refused as reversed.
INSTANTIATE_TEST_SUITE_P(
    SetsAndEscapes, CompileErrorTest,
    ::testing::Values(ErrorCase{"[]", RE_EBRACKET}, ErrorCase{"[", RE_EBRACKET},
                      ErrorCase{"[^", RE_EBRACKET}, ErrorCase{"[^]", RE_EBRACKET},
                      ErrorCase{"[abc", RE_EBRACKET}, ErrorCase{"[a-", RE_EBRACKET},
                      ErrorCase{"[a--]", RE_ERANGE}, ErrorCase{"[z-a]", RE_ERANGE},
                      ErrorCase{"[a-\\]", RE_ERANGE}, ErrorCase{"[\xE9-a]", RE_ERANGE},
                      ErrorCase{"\\", RE_EESCAPE}, ErrorCase{"ab\\", RE_EESCAPE},
                      ErrorCase{"(\\", RE_EESCAPE}));

// The first failure in the expression wins, before any size check.
INSTANTIATE_TEST_SUITE_P(FirstFailureWins, CompileErrorTest,
                         ::testing::Values(ErrorCase{"(*)", RE_EQUANT},
                                           ErrorCase{"[z-a](", RE_ERANGE},
                                           ErrorCase{"a**)", RE_EQUANT},
                                           ErrorCase{")(", RE_EPAREN}));

TEST(CompileErrors, NullArguments) {
  re_program* sentinel = reinterpret_cast<re_program*>(&sentinel);
  re_program* out = sentinel;
  EXPECT_EQ(re_compile(&out, nullptr), RE_EINVAL);
  EXPECT_EQ(out, sentinel);
  EXPECT_EQ(re_compile(nullptr, "a"), RE_EINVAL);
}

// Each '%' in a context stands for the byte under test and the other characters are kept. Byte 0
// is left out because it would end the expression.
TEST(CompileErrors, EveryByteValueCompilesOrGetsItsCode) {
  // Any single byte, and each byte in several contexts, is accepted or refused
  // with a code; none crashes or leaves storage behind.
  const char* contexts[] = {"%", "%*", "(%)", "[%]", "\\%", "a%b", "[^%-\xFF]", "%+?"};
  for (int b = 1; b < 256; ++b) {
    for (const char* context : contexts) {
      std::string expr;
      for (const char* p = context; *p; ++p) {
        expr += *p == '%' ? static_cast<char>(b) : *p;
      }
      Compiled compiled = CompileExpr(expr);
      // RE_OK and the failure codes are none of them positive, so a positive result would be no
      // valid answer.
      EXPECT_LE(compiled.code, 0);
      EXPECT_EQ(compiled.code == RE_OK, compiled.program != nullptr);
      EXPECT_EQ(test_allocator::GuardViolations(), 0);
    }
  }
  // Each Compiled ends with its pass of the loop, so a block still live here was left by a
  // compile.
  EXPECT_EQ(test_allocator::LiveBlocks(), 0);
}

// ---- accepted forms ------------------------------------------------------------

TEST(CompileAccepts, EdgeForms) {
  // These lie close to refused forms. '?' is allowed over an operand that may be empty, as in
  // '()?' and '$?', where '*' and '+' are not; '(a+)*' passes because 'a+' takes at least one
  // byte; and '[a-]' passes because a '-' just before ']' is a member, not the start of a range.
  const char* accepted[] = {"()",   "()?", "a|",   "|a",    "|",     "(a+)*",  "$?",   "[]a]",
                            "[a-]", "x{",  "a{2}", "\\t",   "\\1",   "\\.",    "[\\]", "[[]",
                            "]",    "}",   "-",    "[--a]", "[^-a]", "\\<\\>", "^$",   "a^b$c"};
  for (const char* expr : accepted) {
    EXPECT_EQ(CompileExpr(expr).code, RE_OK) << expr;
  }
}

TEST(CompileAccepts, GroupCounts) {
  EXPECT_EQ(re_nsubexp(CompileExpr("abc").program.get()), 1);
  EXPECT_EQ(re_nsubexp(CompileExpr("()").program.get()), 2);
  EXPECT_EQ(re_nsubexp(CompileExpr("(a)(b(c))").program.get()), 4);
}

// ---- sets ----------------------------------------------------------------------

std::string SetMembers(const char* expr) {
  // Gives the operand of the expression's first node, which for a set is the NUL-terminated list
  // of its members. The text is copied into the returned string before compiled goes out of scope
  // and releases the program. A failed compile gives a marker text, so the comparison fails with
  // something legible.
  Compiled compiled = CompileExpr(expr);
  if (compiled.code != RE_OK)
    return "<error>";
  const unsigned char* node = re_operand(compiled.program->code + 1);
  return reinterpret_cast<const char*>(re_operand(node));
}

TEST(Sets, MembersInOrderWithRangesWrittenOut) {
  EXPECT_EQ(SetMembers("[]a]"), "]a");
  EXPECT_EQ(SetMembers("[a-]"), "a-");
  EXPECT_EQ(SetMembers("[^-a]"), "-a");
  // 'a-c' writes a, b, c; the next '-' then takes c as its low end and adds d and e, without
  // listing c again.
  EXPECT_EQ(SetMembers("[a-c-e]"), "abcde");  // after a range, its high end starts the next
  EXPECT_EQ(SetMembers("[aa]"), "aa");        // named twice, listed twice
  EXPECT_EQ(SetMembers("[\\n]"), "\\n");      // the backslash is a member
  EXPECT_EQ(SetMembers("[a-a]"), "a");
  std::string dash_to_a;
  // The first '-' is the low end, so the range runs from 0x2D up to 0x61 and holds 53 bytes.
  for (int c = '-'; c <= 'a'; ++c) dash_to_a += static_cast<char>(c);
  EXPECT_EQ(SetMembers("[--a]"), "-" + dash_to_a.substr(1));
}

TEST(Sets, RangesCompareUnsignedBytes) {
  std::string expected;
  // As a signed char 0xE9 is negative and would sort below 'a', making the range look reversed; as
  // unsigned bytes it holds 0xE9 - 0x61 + 1 = 137 members. The counter is an int so that it can
  // pass 0x7F.
  for (int c = 0x61; c <= 0xE9; ++c) expected += static_cast<char>(c);
  EXPECT_EQ(SetMembers("[a-\xE9]"), expected);
  Compiled everything = CompileExpr("[\x01-\xFF]");
  ASSERT_EQ(everything.code, RE_OK);
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(
                re_operand(re_operand(everything.program->code + 1)))),
            255u);
}

TEST(Sets, NegatedSetUsesItsOwnOpcode) {
  Compiled compiled = CompileExpr("[^ab]");
  ASSERT_EQ(compiled.code, RE_OK);
  EXPECT_EQ(re_opcode_of(re_operand(compiled.program->code + 1)), NOT_IN_SET);
}

// ---- escapes -------------------------------------------------------------------

struct EscapeCase {
  const char* expr;
  int opcode;
  // An upper-case class is stored as the bitwise complement of its lower-case number: \d is 4 and
  // \D is ~4 = -5, \m is 0 and \M is -1. Reading the byte as signed keeps the two apart by sign,
  // even for class 0.
  int operand;  // first operand byte, as signed
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, CompilesToNode) {
  const EscapeCase& c = GetParam();
  Compiled compiled = CompileExpr(c.expr);
  ASSERT_EQ(compiled.code, RE_OK) << c.expr;
  const unsigned char* node = re_operand(compiled.program->code + 1);
  EXPECT_EQ(re_opcode_of(node), c.opcode) << c.expr;
  // The word-boundary cases stop at the opcode; the 0 in their rows is not compared with anything.
  if (c.opcode == CLASS || c.opcode == LITERAL) {
    EXPECT_EQ(static_cast<signed char>(*re_operand(node)), c.operand) << c.expr;
  }
}

// '\n' names a class, not a newline, and '\t' is a plain 't': a backslash before a character that
// names no class and no word boundary gives that character itself.
INSTANTIATE_TEST_SUITE_P(
    ClassesAndLiterals, EscapeTest,
    ::testing::Values(EscapeCase{"\\m", CLASS, 0}, EscapeCase{"\\d", CLASS, 4},
                      EscapeCase{"\\n", CLASS, 8}, EscapeCase{"\\w", CLASS, 12},
                      EscapeCase{"\\M", CLASS, -1}, EscapeCase{"\\D", CLASS, -5},
                      EscapeCase{"\\S", CLASS, -10}, EscapeCase{"\\W", CLASS, -13},
                      EscapeCase{"\\t", LITERAL, 't'}, EscapeCase{"\\1", LITERAL, '1'},
                      EscapeCase{"\\.", LITERAL, '.'}, EscapeCase{"\\E", LITERAL, 'E'},
                      EscapeCase{"\\<", WORD_START, 0}, EscapeCase{"\\>", WORD_END, 0}));

TEST(Escapes, UpperCaseClassesAreSimpleAndHaveWidth) {
  // SIMPLE: a STAR over the CLASS node; HAS_WIDTH: '+' is allowed.
  Compiled star = CompileExpr("\\D*");
  ASSERT_EQ(star.code, RE_OK);
  EXPECT_EQ(re_opcode_of(re_operand(star.program->code + 1)), STAR);
  EXPECT_EQ(CompileExpr("(\\W)+").code, RE_OK);
}

// ---- hints ---------------------------------------------------------------------

struct HintCase {
  const char* expr;
  // 0 when no single byte is known to start every match, as with a choice or a leading anchor,
  // repeat, class or group.
  char first_char;
  int anchored;
  const char* must_text;  // null: none
};

class HintTest : public ::testing::TestWithParam<HintCase> {};

TEST_P(HintTest, DerivesHints) {
  const HintCase& c = GetParam();
  Compiled compiled = CompileExpr(c.expr);
  ASSERT_EQ(compiled.code, RE_OK) << c.expr;
  const re_program* p = compiled.program.get();
  EXPECT_EQ(p->first_char, c.first_char) << c.expr;
  EXPECT_EQ(p->anchored, c.anchored) << c.expr;
  if (c.must_text == nullptr) {
    EXPECT_EQ(p->must_text, nullptr) << c.expr;
    // The length goes with the pointer: without a required text it must be 0, not left over.
    EXPECT_EQ(p->must_len, 0) << c.expr;
  } else {
    ASSERT_NE(p->must_text, nullptr) << c.expr;
    EXPECT_STREQ(p->must_text, c.must_text) << c.expr;
    EXPECT_EQ(p->must_len, static_cast<int>(std::strlen(c.must_text)));
    // It points into the program's own code.
    const char* code = reinterpret_cast<const char*>(p->code);
    // Because the text lies inside the program's block, it lives exactly as long as the program
    // and must not be freed by itself.
    EXPECT_GE(p->must_text, code);
    EXPECT_LT(p->must_text, code + compiled.code_size);
  }
}

// A required text is recorded only when the expression starts with a repeat. The longest top-level
// literal is taken, and the later one on a tie: 'x*ab.cd' has 'ab' and 'cd', both of 2, and gives
// 'cd'. 'a?bc' gives none, since its '?' is built from ALTs rather than a repeat node.
INSTANTIATE_TEST_SUITE_P(
    Hints, HintTest,
    ::testing::Values(HintCase{"abc", 'a', 0, nullptr}, HintCase{"^abc", 0, 1, nullptr},
                      HintCase{"a|b", 0, 0, nullptr}, HintCase{"^a|b", 0, 0, nullptr},
                      HintCase{"x*ab*de", 0, 0, "de"}, HintCase{"x*ab.cd", 0, 0, "cd"},
                      HintCase{"x+abc", 0, 0, "abc"}, HintCase{"a?bc", 0, 0, nullptr},
                      HintCase{"\\dfoo", 0, 0, nullptr}, HintCase{"a*bcd", 0, 0, "bcd"},
                      HintCase{"(a*)bcd", 0, 0, "bcd"},        // a group can start the repeat
                      HintCase{"x*(abcdef)g", 0, 0, "g"},      // literals inside groups never count
                      HintCase{"x*", 0, 0, nullptr},           // a repeat without literal
                      HintCase{"\xE9xy", '\xE9', 0, nullptr},  // a high byte is a first char
                      HintCase{"(ab)c", 0, 0, nullptr}));

// ---- size limits ---------------------------------------------------------------

TEST(SizeLimits, LargestProgramCompilesOneMoreByteDoesNot) {
  // Around the characters stand 11 bytes: the magic byte, three headers of 3 for ALT, LITERAL and
  // END, and the literal's NUL. So 32755 + 11 = 32766 is the largest size accepted, and one more
  // character is refused.
  Compiled largest = CompileExpr(std::string(32755, 'a'));
  ASSERT_EQ(largest.code, RE_OK);
  EXPECT_EQ(largest.code_size, 32766u);
  EXPECT_EQ(test_allocator::GuardViolations(), 0);
  EXPECT_EQ(CompileExpr(std::string(32756, 'a')).code, RE_ETOOBIG);
  EXPECT_EQ(test_allocator::Allocations(), 0);
}

TEST(SizeLimits, GroupNumbersStopAt127) {
  std::string groups;
  for (int i = 0; i < 127; ++i) groups += "()";
  Compiled most = CompileExpr(groups);
  ASSERT_EQ(most.code, RE_OK);
  // 127 numbered groups plus group 0 for the whole match.
  EXPECT_EQ(most.program->group_count, 128);
  EXPECT_EQ(CompileExpr(groups + "()").code, RE_ETOOBIG);
  // Nested groups hit the same limit as groups in a row, since it counts numbers given out, not
  // depth.
  EXPECT_EQ(CompileExpr(std::string(128, '(') + std::string(128, ')')).code, RE_ETOOBIG);
}

TEST(SizeLimits, SyntaxErrorsWinOverSize) {
  // The 40000 characters are already over the limit when the stray ')' is reached, so parsing must
  // go on to the end before the size is judged. Stopping early would give RE_ETOOBIG.
  EXPECT_EQ(CompileExpr(std::string(40000, 'a') + ")").code, RE_EPAREN);
  EXPECT_EQ(CompileExpr(std::string(40000, 'a') + "[").code, RE_EBRACKET);
}

// ---- allocation ----------------------------------------------------------------

TEST(Allocation, OneBlockOfExactlyTheCountedSize) {
  // The size counted beforehand must agree with the bytes written for each node form. The last
  // expression has eleven groups, so its tenth and eleventh also need the extra operand byte.
  for (const char* expr :
       {"", "a(b|c)*d", "((a)|(b))*x+[^a-z]\\w?", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)"}) {
    Compiled compiled = CompileExpr(expr);
    ASSERT_EQ(compiled.code, RE_OK) << expr;
    EXPECT_EQ(test_allocator::Allocations(), 1) << expr;
    // The last code byte written is END's link 0 at the very end of the block.
    EXPECT_EQ(re_opcode_of(compiled.program->code + compiled.code_size - 3), END) << expr;
    compiled.program.reset();
    EXPECT_EQ(test_allocator::GuardViolations(), 0) << "wrote past the counted size: " << expr;
  }
  EXPECT_EQ(test_allocator::LiveBlocks(), 0);
}

TEST(Allocation, RefusedStorageIsOutOfMemory) {
  re_program* out = nullptr;
  test_allocator::Reset();
  test_allocator::FailRequest(1);
  EXPECT_EQ(re_compile(&out, "abc"), RE_ENOMEM);
  // Running out of storage leaves out as it was, here null, as a syntax error does.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(test_allocator::LiveBlocks(), 0);
}

// ---- former bugs ---------------------------------------------------------------

TEST(FormerBugs, HugeSetExpressionDoesNotOverflowTheCount) {
  // Each "[\x01-\xFF]" costs 259 code bytes for 5 expression bytes, so about
  // 42 MB of them count past 2^31: a plain int count wrapped and passed the
  // size check with a wrong, small allocation.
  std::string expr;
  const std::string set = "[\x01-\xFF]";
  expr.reserve(43'000'000);
  while (expr.size() < 42'500'000) expr += set;
  // The loop stops at 42,500,000 bytes, which is 8,500,000 sets, and 8,500,000 * 259 =
  // 2,201,500,000 lies above 2^31 = 2,147,483,648.
  EXPECT_EQ(CompileExpr(expr).code, RE_ETOOBIG);
  EXPECT_EQ(test_allocator::Allocations(), 0);
}

}  // namespace
