// The program listing. Positions count from the magic byte, as links do, so a
// line's link column can be followed to the line it names.
#include "app/program_listing.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Width of the opcode column: the longest name, GROUP_CLOSE_9, plus one.
constexpr int kNameWidth = 14;

// How a byte shows inside quotes: itself when printable, else \xNN.
std::string Quoted(const unsigned char* bytes, std::size_t length, char quote) {
  std::string out(1, quote);
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = bytes[i];
    // The quote in use and the backslash get a backslash, so the closing quote cannot be mistaken
    // for text. A double quote inside single quotes stays as it is.
    if (c == quote || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      // An escape takes four characters and a NUL, which fits. Since c is unsigned, 0xFF prints as
      // \xFF and is not sign-extended to more digits.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    }
  }
  out += quote;
  return out;
}

// Length of a NUL-terminated operand. The compiler always terminates one;
// room keeps even a damaged program's walk inside the largest code there is.
std::size_t BoundedLength(const unsigned char* operand, std::size_t room) {
  const void* nul = std::memchr(operand, 0, room);
  // With no NUL within room the whole room counts as the operand.
  return nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - operand) : room;
}

std::string ClassName(signed char operand) {
  // A negated class is stored as the complement of its index, so that index 0 can be negated too:
  // -1 stands for index 0, -3 for index 2.
  const int index = operand >= 0 ? operand : ~operand;
  // An index past the letter table is shown as its raw number instead of being looked up.
  if (index >= re_class_count) {
    return "class " + std::to_string(operand);
  }
  char letter = re_class_letters[index];
  // A negated class shows the capital of its letter, as in \d and \D.
  if (operand < 0) {
    letter = static_cast<char>(letter - 'a' + 'A');
  }
  return std::string("\\") + letter;
}

struct NodeText {
  std::string m_operand;
  int m_operand_bytes = 0;  // operand bytes inside this node (not an operand node)
};

// Gives the operand's text and the number of bytes the walk must skip after the header to reach
// the next node. The numbered group opcodes fall to the default case: their number is in the
// opcode, so they have no operand bytes.
NodeText OperandOf(const unsigned char* node, int position, std::size_t room) {
  const unsigned char* operand = re_operand(node);
  NodeText text;
  switch (re_opcode_of(node)) {
    case IN_SET:
    case NOT_IN_SET:
    case ANY_CHAR_BUT:
    case LITERAL: {
      const std::size_t length = BoundedLength(operand, room);
      text.m_operand = Quoted(operand, length, '"');
      // The NUL is counted as well. A LITERAL "ab" at 4 has three header bytes and three operand
      // bytes, so the next node is at 10. If no NUL was found, the sum carries the walk past
      // RE_MAX_CODE and ends it.
      text.m_operand_bytes = static_cast<int>(length) + 1;
      break;
    }
    case ALT:
    case STAR:
    case PLUS:
      // The operand here is a node of its own, right behind this header. No operand bytes are
      // counted, so that the walk stops at that node next.
      text.m_operand = "node at " + std::to_string(position + RE_NODE_HEADER);
      break;
    case CLASS:
      text.m_operand = ClassName(static_cast<signed char>(operand[0]));
      text.m_operand_bytes = 1;
      break;
    case GROUP_OPEN:
    case GROUP_CLOSE:
      text.m_operand = "group " + std::to_string(static_cast<signed char>(operand[0]));
      text.m_operand_bytes = 1;
      break;
    case LOOP_BACK:
      // This is the raw distance; the link column shows the position it leads to.
      text.m_operand = "(back " + std::to_string(re_link_of(node)) + ")";
      break;
    default:
      break;
  }
  return text;
}

// Turns the stored relative link into a position. A distance of 12 at node 20 leads to 32, but
// from a LOOP_BACK to 8, since that one counts backwards. Distance 0 means there is no link.
std::string LinkText(const unsigned char* node, int position) {
  const int distance = re_link_of(node);
  if (distance == 0) {
    return "-";
  }
  return std::to_string(re_opcode_of(node) == LOOP_BACK ? position - distance
                                                        : position + distance);
}

std::string NodeLine(int position, const char* name, const std::string& link,
                     const std::string& operand) {
  // Position and link are at most 5 digits (RE_MAX_CODE), the name is padded.
  char head[48];
  // The columns take 5 + 2 + 14 + 5 = 26 characters. The operand can be far longer, so it is
  // appended to the string and kept out of this buffer.
  std::snprintf(head, sizeof head, "%5d  %-*s%5s", position, kNameWidth, name, link.c_str());
  std::string line = head;
  if (!operand.empty()) {
    line += "  " + operand;
  }
  return line;
}

std::string FirstCharLine(char first_char) {
  if (first_char == 0) {
    return "first_char none";
  }
  const unsigned char byte = static_cast<unsigned char>(first_char);
  return "first_char " + Quoted(&byte, 1, '\'');
}

// must_text points at a LITERAL's operand inside the code, or at a folded
// run's first letter pair; name that node.
std::string MustTextLine(const re_program& program, int code_size) {
  if (program.must_text == nullptr) {
    return "must_text none";
  }
  // A negative length becomes 0 here, as the cast would turn it into a huge size.
  const auto length = static_cast<std::size_t>(program.must_len < 0 ? 0 : program.must_len);
  // The addresses are compared as integers because must_text may point outside the code, and
  // ordering pointers into different objects has no specified result.
  const auto code = reinterpret_cast<std::uintptr_t>(program.code);
  const auto must = reinterpret_cast<std::uintptr_t>(program.must_text);
  // The first node is at 1, behind the magic byte, so no operand can start before 1 +
  // RE_NODE_HEADER.
  if (must < code + RE_NODE_HEADER + 1 || must >= code + static_cast<std::uintptr_t>(code_size)) {
    const std::string text =
        Quoted(reinterpret_cast<const unsigned char*>(program.must_text), length, '"');
    return "must_text " + text + " outside the code, must_len " + std::to_string(program.must_len);
  }
  // The operand follows its node's header directly: an operand at offset 7 belongs to the node at
  // 4.
  const int node = static_cast<int>(must - code) - RE_NODE_HEADER;
  const std::string bytes = MustTextBytes(program);
  const std::string text =
      Quoted(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), '"');
  if (re_must_text_folded(&program)) {
    return "must_text " + text + " in any case, from the node at " + std::to_string(node) +
           ", must_len " + std::to_string(program.must_len);
  }
  return "must_text " + text + " in the node at " + std::to_string(node) + ", must_len " +
         std::to_string(program.must_len);
}

}  // namespace

const char* OpcodeName(int opcode) {
  static const char* const kLow[] = {
      "END",         "LINE_START", "LINE_END",   "ANY",          "IN_SET",
      "NOT_IN_SET",  "ALT",        "LOOP_BACK",  "LITERAL",      "EMPTY",
      "STAR",        "PLUS",       "CLASS",      "WORD_START",   "WORD_END",
      "MLINE_START", "MLINE_END",  "STRAY_BYTE", "ANY_CHAR_BUT",
  };
  static const char* const kGroupOpen[] = {
      "GROUP_OPEN",   "GROUP_OPEN_1", "GROUP_OPEN_2", "GROUP_OPEN_3", "GROUP_OPEN_4",
      "GROUP_OPEN_5", "GROUP_OPEN_6", "GROUP_OPEN_7", "GROUP_OPEN_8", "GROUP_OPEN_9",
  };
  static const char* const kGroupClose[] = {
      "GROUP_CLOSE",   "GROUP_CLOSE_1", "GROUP_CLOSE_2", "GROUP_CLOSE_3", "GROUP_CLOSE_4",
      "GROUP_CLOSE_5", "GROUP_CLOSE_6", "GROUP_CLOSE_7", "GROUP_CLOSE_8", "GROUP_CLOSE_9",
  };
  if (opcode >= END && opcode <= ANY_CHAR_BUT) {
    // The opcode is the index itself, so kLow must keep the order of the opcodes from END to
    // ANY_CHAR_BUT without gaps. A new opcode in that range needs its name at the same place.
    return kLow[opcode];
  }
  if (opcode >= GROUP_OPEN && opcode <= GROUP_OPEN_9) {
    return kGroupOpen[opcode - GROUP_OPEN];
  }
  if (opcode >= GROUP_CLOSE && opcode <= GROUP_CLOSE_9) {
    return kGroupClose[opcode - GROUP_CLOSE];
  }
  return nullptr;
}

std::vector<std::string> ProgramListing(const re_program& program) {
  std::vector<std::string> lines;
  // Position 0 holds the magic byte, so the first node is at 1.
  int position = 1;
  // A node needs its three header bytes inside the largest code there is.
  while (position + RE_NODE_HEADER <= RE_MAX_CODE) {
    const unsigned char* node = program.code + position;
    const int opcode = re_opcode_of(node);
    const char* name = OpcodeName(opcode);
    if (name == nullptr) {
      // No size is known for a byte that is no opcode: the walk ends here.
      lines.push_back(NodeLine(position, "?", "?", "not an opcode: " + std::to_string(opcode)));
      break;
    }
    // What is left for an operand between this header and the end of the largest code.
    const std::size_t room = static_cast<std::size_t>(RE_MAX_CODE - position - RE_NODE_HEADER);
    const NodeText text = OperandOf(node, position, room);
    lines.push_back(NodeLine(position, name, LinkText(node, position), text.m_operand));
    // Advancing before the END check leaves position one past the END node, which is the code size
    // that MustTextLine needs below.
    position += RE_NODE_HEADER + text.m_operand_bytes;
    if (opcode == END) {
      break;
    }
  }
  lines.push_back("group_count " + std::to_string(program.group_count));
  lines.push_back(FirstCharLine(program.first_char));
  lines.push_back("anchored " + std::to_string(program.anchored));
  lines.push_back(MustTextLine(program, position));
  return lines;
}

std::string NodeSummary(const re_program& program, int position) {
  // Rejects the magic byte's position and any node whose header would not fit, before anything is
  // read.
  if (position < 1 || position + RE_NODE_HEADER > RE_MAX_CODE) {
    return "?";
  }
  const unsigned char* node = program.code + position;
  const char* name = OpcodeName(re_opcode_of(node));
  if (name == nullptr) {
    return "?";
  }
  const std::size_t room = static_cast<std::size_t>(RE_MAX_CODE - position - RE_NODE_HEADER);
  const NodeText text = OperandOf(node, position, room);
  return text.m_operand.empty() ? name : std::string(name) + " " + text.m_operand;
}

std::string MustTextBytes(const re_program& program) {
  if (program.must_text == nullptr || program.must_len <= 0) {
    return "";
  }
  // The buffer has must_len bytes to be filled in, then shrinks to the count the engine reports as
  // written. The check above ensures that there is a first byte to point at.
  std::string bytes(static_cast<std::size_t>(program.must_len), '\0');
  bytes.resize(static_cast<std::size_t>(re_must_text_bytes(&program, &bytes[0], program.must_len)));
  return bytes;
}
