// The --dump listing of hand-assembled programs, so that it is checked
// against the program format itself and not against what the compiler makes.
#include "app/program_listing.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;

// A program block holding the given code bytes, magic byte included.
class BuiltProgram {
 public:
  // Sizes the storage in units of max_align_t. The division rounds down, so the 1 added covers the
  // remainder: with 16-byte units, 40 bytes give 2 + 1 = 3 units. The vector zeroes them, so
  // header fields a test does not set read as zero, which the listing shows as "anchored 0" and
  // "must_text none".
  explicit BuiltProgram(const Bytes& code)
      : m_storage((re_program_header_size + code.size()) / sizeof(std::max_align_t) + 1) {
    std::memcpy(Program().code, code.data(), code.size());
    // The count for a program without groups: it is one above the highest group number, so a test
    // whose program has groups must set it.
    Program().group_count = 1;
  }
  // Views the storage as a program. The reference holds as long as this object lives, since the
  // vector is never resized.
  re_program& Program() { return *reinterpret_cast<re_program*>(m_storage.data()); }
  // Positions count from the magic byte at 0, as the offsets in the listing do.
  const char* CodeAt(int position) {
    return reinterpret_cast<const char*>(Program().code + position);
  }

 private:
  // Elements of this type give the block an alignment fit for the header's fields, which a vector
  // of bytes would not promise.
  std::vector<std::max_align_t> m_storage;
};

// One node to assemble: its opcode, the index of the node its link leads to
// (-1: link 0), and its operand bytes.
struct NodeSpec {
  int opcode;
  int next;
  // Copied as it stands: a string operand must bring its own closing 0, as in {'x', 0}.
  Bytes operand;
};

// Lays the nodes out one after another behind the magic byte and links them.
Bytes Assemble(const std::vector<NodeSpec>& nodes) {
  // Positions are worked out in a pass of their own because a link may lead forward to a node not
  // yet laid out.
  std::vector<int> positions;
  int position = 1;
  for (const NodeSpec& node : nodes) {
    positions.push_back(position);
    // A LITERAL "ab" at 12 takes the header's 3 bytes and 3 of operand, so the next node starts at
    // 18.
    position += RE_NODE_HEADER + static_cast<int>(node.operand.size());
  }
  Bytes code = {RE_MAGIC};
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const NodeSpec& node = nodes[i];
    // Stays 0 when there is no next node; the listing shows such a link as "-".
    int distance = 0;
    if (node.next >= 0) {
      const int target = positions[static_cast<std::size_t>(node.next)];
      // Distances are stored without a sign, so a LOOP_BACK counts backwards: from 34 to 9 is 25.
      // The link of any other node must lead forward, or the masks below would turn a negative
      // distance into a wrong one.
      distance = node.opcode == LOOP_BACK ? positions[i] - target : target - positions[i];
    }
    code.push_back(static_cast<unsigned char>(node.opcode));
    // High byte first, with 15 bits in all: 300 is 0x012C and becomes 0x01, 0x2C. A distance over
    // 32767 would lose its top bits.
    code.push_back(static_cast<unsigned char>((distance >> 8) & 0x7F));
    code.push_back(static_cast<unsigned char>(distance & 0xFF));
    code.insert(code.end(), node.operand.begin(), node.operand.end());
  }
  return code;
}

// Takes a reference because a copy would have storage of its own, while its must_text would still
// point into the original's.
Lines Listing(BuiltProgram& built) { return ProgramListing(built.Program()); }

// ---- Nodes ---------------------------------------------------------------------

TEST(ProgramListing, WorkedExampleOfTheFormat) {
  // The program of a(b|c)+d, written out byte by byte so that this test does not rest on Assemble.
  // The first node, 06 00 2F at 1, links 47 ahead to 48; the 07 00 19 at 34 links 25 back to 9.
  BuiltProgram built({0x9C, 0x06, 0x00, 0x2F, 0x08, 0x00, 0x05, 0x61, 0x00, 0x06, 0x00, 0x1C, 0x15,
                      0x00, 0x03, 0x06, 0x00, 0x08, 0x08, 0x00, 0x0D, 0x62, 0x00, 0x06, 0x00, 0x08,
                      0x08, 0x00, 0x05, 0x63, 0x00, 0x1F, 0x00, 0x03, 0x07, 0x00, 0x19, 0x06, 0x00,
                      0x03, 0x09, 0x00, 0x03, 0x08, 0x00, 0x05, 0x64, 0x00, 0x00, 0x00, 0x00});
  built.Program().group_count = 2;
  built.Program().first_char = 'a';
  EXPECT_EQ(Listing(built), (Lines{
                                "    1  ALT              48  node at 4",
                                "    4  LITERAL           9  \"a\"",
                                "    9  ALT              37  node at 12",
                                "   12  GROUP_OPEN_1     15",
                                "   15  ALT              23  node at 18",
                                "   18  LITERAL          31  \"b\"",
                                "   23  ALT              31  node at 26",
                                "   26  LITERAL          31  \"c\"",
                                "   31  GROUP_CLOSE_1    34",
                                "   34  LOOP_BACK         9  (back 25)",
                                "   37  ALT              40  node at 40",
                                "   40  EMPTY            43",
                                "   43  LITERAL          48  \"d\"",
                                "   48  END               -",
                                "group_count 2",
                                "first_char 'a'",
                                "anchored 0",
                                "must_text none",
                            }));
}

TEST(ProgramListing, EveryOperandKind) {
  // The operands come in three shapes: none, a single byte (CLASS, GROUP_OPEN, GROUP_CLOSE) and
  // bytes closed by a 0. NOT_IN_SET holds a high byte, a quote, a backslash and a control byte,
  // each of which the listing must escape.
  BuiltProgram built(Assemble({
      {ALT, 13, {}},                                     // 1
      {LINE_START, 2, {}},                               // 4
      {NOT_IN_SET, 3, {'a', 0xE9, '"', '\\', 0x01, 0}},  // 7
      {CLASS, 4, {4}},                                   // 16
      {CLASS, 5, {0xFB}},                                // 20: complement of 4
      {WORD_START, 6, {}},                               // 24
      {WORD_END, 7, {}},                                 // 27
      {STAR, 9, {}},                                     // 30
      {ANY, -1, {}},                                     // 33
      {PLUS, 11, {}},                                    // 36
      {IN_SET, -1, {'x', 'y', 0}},                       // 39
      {GROUP_OPEN, 12, {10}},                            // 45
      {GROUP_CLOSE, 13, {10}},                           // 49
      {END, -1, {}},                                     // 53
  }));
  // Group 10 is beyond the numbered opcodes, which end at GROUP_OPEN_9 and GROUP_CLOSE_9, so its
  // number is in the operand.
  built.Program().group_count = 11;
  // Negative where char is signed; the listing must still show it as the two digits \xE9.
  built.Program().first_char = static_cast<char>(0xE9);
  built.Program().anchored = 1;
  EXPECT_EQ(Listing(built), (Lines{
                                "    1  ALT              53  node at 4",
                                "    4  LINE_START        7",
                                "    7  NOT_IN_SET       16  \"a\\xE9\\\"\\\\\\x01\"",
                                "   16  CLASS            20  \\d",
                                "   20  CLASS            24  \\D",
                                "   24  WORD_START       27",
                                "   27  WORD_END         30",
                                "   30  STAR             36  node at 33",
                                "   33  ANY               -",
                                "   36  PLUS             45  node at 39",
                                "   39  IN_SET            -  \"xy\"",
                                "   45  GROUP_OPEN       49  group 10",
                                "   49  GROUP_CLOSE      53  group 10",
                                "   53  END               -",
                                "group_count 11",
                                "first_char '\\xE9'",
                                "anchored 1",
                                "must_text none",
                            }));
}

TEST(ProgramListing, ByteThatIsNoOpcodeEndsTheWalk) {
  // 0x13 and 0x28 are 19 and 40, which OpcodeName below has no name for either; 0x80 and 0xFF have
  // the top bit set.
  for (unsigned char bad : {0x13, 0x28, 0x80, 0xFF}) {
    SCOPED_TRACE(static_cast<int>(bad));
    BuiltProgram built(Assemble({{ALT, 2, {}}, {bad, 2, {}}, {END, -1, {}}}));
    const Lines lines = Listing(built);
    // The ALT, the bad byte and four header lines. The END behind the bad byte is not listed,
    // though the bad node links to it: its length is unknown, so the walk cannot go on. Must stop
    // the test here, as the lines are indexed below.
    ASSERT_EQ(lines.size(), 6u);
    // The byte is shown as a signed number: 0x13 gives 19, 0xFF gives -1.
    EXPECT_EQ(lines[1], "    4  ?                 ?  not an opcode: " +
                            std::to_string(static_cast<signed char>(bad)));
    EXPECT_EQ(lines[2], "group_count 1");
  }
}

TEST(ProgramListing, OpcodeNamesAreThoseOfTheFormat) {
  // 25 and 33 are given as plain numbers to pin the numbering: GROUP_OPEN_1 is 0x15 or 21 in the
  // worked example, so 25 is group 5, and GROUP_CLOSE_1 is 31, so 33 is group 3.
  const struct {
    int opcode;
    const char* name;
  } cases[] = {{END, "END"},
               {WORD_END, "WORD_END"},
               {GROUP_OPEN, "GROUP_OPEN"},
               {25, "GROUP_OPEN_5"},
               {GROUP_OPEN_9, "GROUP_OPEN_9"},
               {GROUP_CLOSE, "GROUP_CLOSE"},
               {33, "GROUP_CLOSE_3"},
               {GROUP_CLOSE_9, "GROUP_CLOSE_9"},
               {MLINE_START, "MLINE_START"},
               {MLINE_END, "MLINE_END"},
               {STRAY_BYTE, "STRAY_BYTE"},
               {ANY_CHAR_BUT, "ANY_CHAR_BUT"},
               {19, nullptr},
               {40, nullptr},
               {-1, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opcode);
    const char* name = OpcodeName(c.opcode);
    // Compares text rather than pointers, with "(none)" in place of null, since a std::string must
    // not be made from a null pointer.
    EXPECT_EQ(name == nullptr ? std::string("(none)") : name,
              c.name == nullptr ? std::string("(none)") : c.name);
  }
}

// ---- Header -----------------------------------------------------------------------

TEST(ProgramListing, MustTextNamesTheNodeItLiesIn) {
  // The program of x*ab: the ALT lies at 1, the STAR at 4, "x" at 7 and "ab" at 12, five bytes
  // after "x" for its header, letter and closing 0.
  BuiltProgram built(Assemble({{ALT, 2, {}},
                               {STAR, 3, {}},
                               {LITERAL, -1, {'x', 0}},
                               {LITERAL, 4, {'a', 'b', 0}},
                               {END, -1, {}}}));
  // Points at the operand, 3 bytes into the node; the listing must name the node's own offset, 12,
  // and not 15.
  built.Program().must_text = built.CodeAt(12 + RE_NODE_HEADER);
  built.Program().must_len = 2;
  EXPECT_EQ(Listing(built).back(), "must_text \"ab\" in the node at 12, must_len 2");
}

TEST(ProgramListing, MustTextOutsideTheCodeIsSaidSo) {
  BuiltProgram built(Assemble({{ALT, 1, {}}, {END, -1, {}}}));
  // An array of its own, so the pointer lies in no node and the listing has no offset to give.
  static const char elsewhere[] = "zz";
  built.Program().must_text = elsewhere;
  built.Program().must_len = 2;
  EXPECT_EQ(Listing(built).back(), "must_text \"zz\" outside the code, must_len 2");
}

}  // namespace
