// re_compile_parsed: the parts of an expression with their offsets and
// parents, their code where the program really holds it (a repeat's node
// inserted before its atom moves the atom's code), the program unchanged by
// recording, and the buffer's bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/program_fixture.h"

namespace {

// Compiles expressions with a recording buffer and checks the recorded parts against the
// expression's text and the program's code. Parse does the compiling and keeps the result, the
// program, its code size and the parts in one value that the tests read. Rows reduce a part to its
// place in the text and tree, while the code positions are held to the opcodes really found there.
// The code size comes from the test allocator's last request, so it has to be read right after the
// compile.
struct Parsed {
  int code = RE_OK;
  Program program;
  std::size_t code_size = 0;
  std::vector<re_parse_part> parts;
  int32_t count = 0;
};

Parsed Parse(const std::string& expression, int32_t capacity = 512) {
  Parsed out;
  out.parts.resize(static_cast<std::size_t>(capacity));
  // The count starts at -7, a value no recording gives, so a count of 0 after a failed compile was
  // really written by the call.
  re_parse_tree tree{out.parts.data(), capacity, -7};
  re_program* raw = nullptr;
  // Forgets earlier requests, so that the last one seen below belongs to this compile.
  test_allocator::Reset();
  out.code = re_compile_parsed(&raw, expression.c_str(), 0, nullptr, &tree);
  out.program.reset(raw);
  if (raw != nullptr) {
    // The program is one block, header first and code after it; what remains without the header is
    // the code.
    out.code_size = test_allocator::LastRequestSize() - re_program_header_size;
  }
  out.count = tree.count;
  // count may exceed capacity when the buffer was too small; only the entries that fit are kept,
  // while out.count keeps the full number.
  out.parts.resize(static_cast<std::size_t>(std::min(tree.count, capacity)));
  return out;
}

// kind, parent, start, end
using Row = std::vector<int32_t>;

// Leaves out the value and the code offsets, which have tests of their own.
std::vector<Row> RowsOf(const Parsed& parsed) {
  std::vector<Row> rows;
  for (const re_parse_part& p : parsed.parts) rows.push_back({p.kind, p.parent, p.start, p.end});
  return rows;
}

// ---- What was parsed ------------------------------------------------------------------

TEST(ParseTree, PartsOffsetsAndParents) {
  // Rows stand in recording order, and a parent is an index into the same list, -1 for the root. A
  // parent can come later than its child: in x(ab)+\d the group is row 3 and its parent, the plus,
  // is row 7, since the quantifier is read after its atom. Ends are exclusive, so the empty branch
  // of a||^ is 2,2.
  const struct {
    const char* expression;
    std::vector<Row> rows;
  } cases[] = {
      {"ab",
       {{RE_PART_ALTERNATION, -1, 0, 2}, {RE_PART_BRANCH, 0, 0, 2}, {RE_PART_LITERAL, 1, 0, 2}}},
      // A quantifier takes the run's last character; the repeat follows its atom.
      {"ab*",
       {{RE_PART_ALTERNATION, -1, 0, 3},
        {RE_PART_BRANCH, 0, 0, 3},
        {RE_PART_LITERAL, 1, 0, 1},
        {RE_PART_LITERAL, 4, 1, 2},
        {RE_PART_STAR, 1, 1, 3}}},
      {"x(ab)+\\d",
       {{RE_PART_ALTERNATION, -1, 0, 8},
        {RE_PART_BRANCH, 0, 0, 8},
        {RE_PART_LITERAL, 1, 0, 1},
        {RE_PART_GROUP, 7, 1, 5},
        {RE_PART_ALTERNATION, 3, 2, 4},
        {RE_PART_BRANCH, 4, 2, 4},
        {RE_PART_LITERAL, 5, 2, 4},
        {RE_PART_PLUS, 1, 1, 6},
        {RE_PART_CLASS, 1, 6, 8}}},
      {"a||^",
       {{RE_PART_ALTERNATION, -1, 0, 4},
        {RE_PART_BRANCH, 0, 0, 1},
        {RE_PART_LITERAL, 1, 0, 1},
        {RE_PART_BRANCH, 0, 2, 2},
        {RE_PART_BRANCH, 0, 3, 4},
        {RE_PART_LINE_START, 4, 3, 4}}},
      {"", {{RE_PART_ALTERNATION, -1, 0, 0}, {RE_PART_BRANCH, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    const Parsed parsed = Parse(c.expression);
    ASSERT_EQ(parsed.code, RE_OK);
    EXPECT_EQ(RowsOf(parsed), c.rows);
  }
}

TEST(ParseTree, ValuesOfGroupsAndClasses) {
  const Parsed parsed = Parse("(a)(\\W)[^x].\\<$\\>\\.");
  std::vector<std::pair<int32_t, int32_t>> atoms;  // kind, value of every atom
  for (const re_parse_part& p : parsed.parts) {
    // Relies on the order of the kinds: alternations and branches sort below RE_PART_GROUP, while
    // the repeats sort above it and have to be named.
    if (p.kind >= RE_PART_GROUP && p.kind != RE_PART_STAR && p.kind != RE_PART_PLUS &&
        p.kind != RE_PART_OPTIONAL) {
      atoms.emplace_back(p.kind, p.value);
    }
  }
  // A group's value is its number, counted from 1, and the other kinds here carry 0 except the
  // class. The escaped dot at the end is a literal, not RE_PART_ANY.
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {RE_PART_GROUP, 1},    {RE_PART_LITERAL, 0}, {RE_PART_GROUP, 2},      {RE_PART_CLASS, ~12},
      {RE_PART_NOT_SET, 0},  {RE_PART_ANY, 0},     {RE_PART_WORD_START, 0}, {RE_PART_LINE_END, 0},
      {RE_PART_WORD_END, 0}, {RE_PART_LITERAL, 0},
  };
  EXPECT_EQ(atoms, expected);
}

// ---- Where each part's code is -------------------------------------------------------------

// The node a part's code begins with, by kind; a repeat built around its
// atom (a group's plus) begins with the atom's first node.
bool BeginsRight(const re_parse_part& part, const Parsed& parsed) {
  // code_start is an offset from the start of the code array, so the caller checks its bounds
  // before this read.
  const int opcode = re_opcode_of(parsed.program->code + part.code_start);
  switch (part.kind) {
    case RE_PART_ALTERNATION:
    case RE_PART_BRANCH:
    case RE_PART_OPTIONAL:
      // Even a single alternative has its ALT node, so an alternation and its first branch may
      // begin at the same node.
      return opcode == ALT;
    case RE_PART_GROUP:
      // Groups 1 to 9 have opcodes of their own; later ones share GROUP_OPEN and keep their number
      // in an operand.
      return (opcode >= GROUP_OPEN_1 && opcode <= GROUP_OPEN_9) || opcode == GROUP_OPEN;
    case RE_PART_STAR:
      return opcode == STAR || opcode == ALT;
    case RE_PART_PLUS:
      return opcode == PLUS || (opcode >= GROUP_OPEN_1 && opcode <= GROUP_OPEN_9) ||
             opcode == GROUP_OPEN;
    case RE_PART_LITERAL:
      return opcode == LITERAL;
    case RE_PART_ANY:
      return opcode == ANY;
    case RE_PART_SET:
      return opcode == IN_SET;
    case RE_PART_NOT_SET:
      return opcode == NOT_IN_SET;
    case RE_PART_CLASS:
      return opcode == CLASS;
    case RE_PART_LINE_START:
      return opcode == LINE_START;
    case RE_PART_LINE_END:
      return opcode == LINE_END;
    case RE_PART_WORD_START:
      return opcode == WORD_START;
    case RE_PART_WORD_END:
      return opcode == WORD_END;
    default:
      // A kind without a case above fails the test, so a new kind needs its opcodes listed here.
      return false;
  }
}

TEST(ParseTree, EachPartsCodeIsWhereTheProgramHoldsIt) {
  // Repeats around groups, nested ones above all, move code that was already recorded. The last
  // expression has eleven groups, so it reaches the shared GROUP_OPEN, also as the first node of a
  // plus.
  const char* const expressions[] = {
      "ab*c",
      "x(ab)+y",
      "(a)?b",
      "((a|b)*c)+d",
      "a(b|c)+d",
      "[0-9]+\\.[0-9]*",
      "^(\\w+)\\s*=\\s*(.*)$",
      "(((x)))?",
      "a|b|c*|(d)+",
      "\\<th[a-z]*\\>",
      "((a+)+b)*c",
      "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)+",
  };
  for (const char* expression : expressions) {
    SCOPED_TRACE(expression);
    const Parsed parsed = Parse(expression);
    ASSERT_EQ(parsed.code, RE_OK);
    // Shows that nothing was cut at the default capacity, so each parent index below lies inside
    // parts.
    ASSERT_EQ(parsed.count, static_cast<int32_t>(parsed.parts.size()));
    for (std::size_t i = 0; i < parsed.parts.size(); ++i) {
      SCOPED_TRACE(i);
      const re_parse_part& part = parsed.parts[i];
      // Offset 0 holds the magic byte; the first node is at 1.
      ASSERT_GE(part.code_start, 1);
      ASSERT_LT(static_cast<std::size_t>(part.code_start), parsed.code_size);
      EXPECT_TRUE(BeginsRight(part, parsed)) << "kind " << part.kind << " at " << part.code_start;
      if (part.parent >= 0) {
        const re_parse_part& parent = parsed.parts[static_cast<std::size_t>(part.parent)];
        // A part lies inside its parent both in the code and in the text. If an inserted node
        // moved the parent's code but not the child's recorded offsets, or the reverse, these
        // bounds could break even where the opcode happens to fit.
        EXPECT_GE(part.code_start, parent.code_start);
        EXPECT_LE(part.code_end, parent.code_end);
        EXPECT_GE(part.start, parent.start);
        EXPECT_LE(part.end, parent.end);
      }
    }
  }
}

TEST(ParseTree, RecordingChangesNoProgram) {
  for (const char* expression : {"((a|b)*c)+d", "x(ab)+y", "a?b*c+"}) {
    SCOPED_TRACE(expression);
    const Parsed parsed = Parse(expression);
    const Compiled plain = CompileExpr(expression);
    // Fatal, because the byte comparison takes parsed.code_size as its length. Parse stored that
    // size before the second compile made requests of its own.
    ASSERT_EQ(parsed.code_size, plain.code_size);
    EXPECT_EQ(
        std::vector<unsigned char>(parsed.program->code, parsed.program->code + parsed.code_size),
        CodeBytes(plain));
  }
}

// ---- The buffer
// ----------------------------------------------------------------------------------

TEST(ParseTree, BoundsAndFailures) {
  const Parsed whole = Parse("x(ab)+\\d");
  const Parsed cut = Parse("x(ab)+\\d", 3);
  // All nine parts are counted though three are stored, so a caller can learn the capacity it
  // needs from a first try.
  EXPECT_EQ(cut.count, whole.count);
  ASSERT_EQ(cut.parts.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // The stored rows are complete, ends included: row 0 ends at 8, known only once the whole
    // expression is read.
    EXPECT_EQ(RowsOf(cut)[i], RowsOf(whole)[i]);
  }
  // Capacity 0 is a valid way to ask for the count alone.
  const Parsed none = Parse("x(ab)+\\d", 0);
  EXPECT_EQ(none.code, RE_OK);
  EXPECT_EQ(none.count, whole.count);

  // A failed compile reports no parts, although some of the expression was read before the missing
  // parenthesis was noticed.
  EXPECT_EQ(Parse("a(b").count, 0);
  EXPECT_EQ(Parse("a(b").code, RE_EPAREN);

  re_program* program = nullptr;
  // A null buffer is refused when the capacity promises room, and a negative capacity is refused
  // too; neither call stores a program.
  re_parse_tree missing{nullptr, 4, 0};
  EXPECT_EQ(re_compile_parsed(&program, "a", 0, nullptr, &missing), RE_EINVAL);
  re_parse_tree negative{nullptr, -1, 0};
  EXPECT_EQ(re_compile_parsed(&program, "a", 0, nullptr, &negative), RE_EINVAL);
  EXPECT_EQ(program, nullptr);
  // Without a tree the call is a plain compile, and the program is the caller's to release.
  EXPECT_EQ(re_compile_parsed(&program, "a", 0, nullptr, nullptr), RE_OK);
  re_release(program);
}

}  // namespace
