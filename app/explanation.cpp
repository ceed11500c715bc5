// ExplainExpression and its two forms. The words for each kind of part live
// here; the parts themselves come from the compiler.
#include "app/explanation.h"

#include <algorithm>
#include <cstdio>

#include "engine/program.h"

namespace {

// The parts the compiler reports: one per atom, repeat, branch and
// alternation, so an expression has fewer parts than twice its length, plus
// the alternation of the whole; should that ever fall short, the count says
// how many to make room for.
std::size_t PartCapacity(const std::string& expression) { return 2 * expression.size() + 2; }

// The names are looked up by the part's kind, so their order must follow the RE_PART_ values. A
// kind outside the table gives "?" instead of reading past it.
const char* KindName(int32_t kind) {
  static const char* const kNames[] = {
      "alternation", "branch",  "group", "star",       "plus",     "optional",   "literal",  "any",
      "set",         "not set", "class", "line start", "line end", "word start", "word end",
  };
  return kind >= 0 && kind < static_cast<int32_t>(sizeof kNames / sizeof kNames[0]) ? kNames[kind]
                                                                                    : "?";
}

// A character as the words show it: printable bytes and bytes above 0x7F as
// they are, control bytes as \n \t \r or \xNN.
std::string Shown(const std::string& bytes) {
  std::string out;
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    // The three named escapes must be tested before the range below, which holds them too; a line
    // feed would otherwise show as \x0A. The unsigned copy keeps bytes above 0x7F from comparing
    // as negative and being escaped.
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The table must follow the engine's numbering of its classes, as value is used as an index.
std::string ClassWords(int32_t value) {
  static const char* const kClasses[re_class_count] = {
      "a letter or digit",
      "a letter",
      "a space or tab",
      "a control character",
      "a digit",
      "a visible character",
      "a lower-case letter",
      "a printable character",
      "a punctuation character",
      "a white-space character",
      "an upper-case letter",
      "a hexadecimal digit",
      "a word character (letter, digit or _)",
  };
  // A negated class arrives as the complement of its index, so that class 0 can be negated too (as
  // -1). For example 4 is "a digit", and -5, which is ~4, is "any character but a digit".
  const int index = value >= 0 ? value : ~value;
  if (index < 0 || index >= re_class_count) {
    return "a class";
  }
  return value >= 0 ? kClasses[index] : std::string("any character but ") + kClasses[index];
}

// Characters in bytes: with UTF-8 a sequence is one, else every byte is.
std::size_t CharacterCount(const std::string& bytes, unsigned options) {
  if ((options & RE_OPT_UTF8) == 0) {
    return bytes.size();
  }
  std::size_t count = 0;
  // Bytes of the form 10xxxxxx continue a sequence and are not counted, so the two bytes C3 A9
  // make one character.
  for (const char c : bytes) count += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
  return count;
}

std::string EitherCase(unsigned options) {
  return (options & RE_OPT_ICASE) != 0 ? ", in either case" : "";
}

std::string LiteralWords(const std::string& source, unsigned options) {
  // An escaped character stands for itself; a run is its own bytes.
  const std::string bytes = source.size() >= 2 && source[0] == '\\' ? source.substr(1) : source;
  // The choice of words depends on the options: the bytes C3 A9 are "the character" with UTF-8 and
  // "the literal text" without it. An escaped dot loses its backslash first and counts as one
  // character.
  return (CharacterCount(bytes, options) == 1 ? "the character \"" : "the literal text \"") +
         Shown(bytes) + "\"" + EitherCase(options);
}

std::string SetWords(const std::string& source, bool negated, unsigned options) {
  // The members between "[" (or "[^") and the closing "]".
  const std::size_t from = negated ? 2 : 1;
  // For [^ab] this takes 5 - 2 - 1 = 2 bytes from offset 2, which is ab. The size test keeps the
  // unsigned subtraction from wrapping on a source too short to hold a closing bracket.
  const std::string members =
      source.size() > from ? source.substr(from, source.size() - from - 1) : std::string();
  return (negated ? "any character except " : "any character of ") + Shown(members) +
         EitherCase(options);
}

// Makes the words for one part without looking at its children. branch_number matters only to a
// branch and branch_count only to an alternation. The repeats end in "of" because the part they
// repeat follows as the next, deeper entry.
std::string Words(const re_parse_part& part, const std::string& source, int branch_number,
                  int branch_count, unsigned options) {
  const bool multiline = (options & RE_OPT_MULTILINE) != 0;
  switch (part.kind) {
    case RE_PART_ALTERNATION:
      return "one of " + std::to_string(branch_count) + " alternatives, tried in order";
    case RE_PART_BRANCH:
      // A branch that covers no bytes is named as empty: the second one of a| reads "alternative
      // 2: the empty text".
      return "alternative " + std::to_string(branch_number) +
             (part.start == part.end ? ": the empty text" : "");
    case RE_PART_GROUP:
      return "group " + std::to_string(part.value);
    case RE_PART_STAR:
      return "zero or more of";
    case RE_PART_PLUS:
      return "one or more of";
    case RE_PART_OPTIONAL:
      return "zero or one of";
    case RE_PART_LITERAL:
      return LiteralWords(source, options);
    case RE_PART_ANY:
      return "any character, a line feed too";
    case RE_PART_SET:
      return SetWords(source, false, options);
    case RE_PART_NOT_SET:
      return SetWords(source, true, options);
    case RE_PART_CLASS:
      return ClassWords(part.value);
    case RE_PART_LINE_START:
      return multiline ? "start of a line" : "start of text";
    case RE_PART_LINE_END:
      return multiline ? "end of a line" : "end of text";
    case RE_PART_WORD_START:
      return "start of a word";
    case RE_PART_WORD_END:
      return "end of a word";
    default:
      return "?";
  }
}

// The parts linked for walking down from the root. children has one list for each part, at the
// same index. expression is a reference, so the string must outlive the tree.
struct Tree {
  const std::string& expression;
  unsigned options;
  std::vector<re_parse_part> parts;
  std::vector<std::vector<int32_t>> children;  // in the expression's order
};

// Declared ahead because AddPart and AddChildren call each other.
void AddPart(const Tree& tree, int32_t index, int depth, int branch_number,
             std::vector<CExplainedPart>& out);

void AddChildren(const Tree& tree, int32_t index, int depth, std::vector<CExplainedPart>& out) {
  const std::vector<int32_t>& children = tree.children[static_cast<std::size_t>(index)];
  for (std::size_t i = 0; i < children.size(); ++i) {
    // Each child gets its place counted from 1, though only a branch uses it in its words.
    AddPart(tree, children[i], depth, static_cast<int>(i) + 1, out);
  }
}

// Appends the part and then everything below it, so the nested tree becomes a flat list in which
// depth alone tells what lies inside what. JsonParts and ExplanationLines rely on this order.
void AddPart(const Tree& tree, int32_t index, int depth, int branch_number,
             std::vector<CExplainedPart>& out) {
  const re_parse_part& part = tree.parts[static_cast<std::size_t>(index)];
  const std::vector<int32_t>& children = tree.children[static_cast<std::size_t>(index)];
  // An alternation with one branch offers no choice, so neither of the two gets an entry and their
  // content moves up to their depth. Both tests look at the same number of children, so the pair
  // is left out together.
  const bool lone_alternation = part.kind == RE_PART_ALTERNATION && children.size() == 1;
  const bool plain_branch = part.kind == RE_PART_BRANCH && part.parent >= 0 &&
                            tree.children[static_cast<std::size_t>(part.parent)].size() == 1;
  if (lone_alternation) {
    AddChildren(tree, index, depth, out);
    return;
  }
  if (plain_branch) {
    // A lone branch without children would otherwise leave no trace in the list, so the empty text
    // gets an entry in its place.
    if (children.empty()) {
      out.push_back({"the empty text", depth, part.kind, part.start, part.end, part.code_start,
                     part.code_end});
    }
    AddChildren(tree, index, depth, out);
    return;
  }
  const std::string source = tree.expression.substr(
      static_cast<std::size_t>(part.start), static_cast<std::size_t>(part.end - part.start));
  out.push_back(
      {Words(part, source, branch_number, static_cast<int>(children.size()), tree.options), depth,
       part.kind, part.start, part.end, part.code_start, part.code_end});
  AddChildren(tree, index, depth + 1, out);
}

// Bytes as a JSON string: valid UTF-8 as it is, other bytes above 0x7F and
// control bytes as \u00NN.
std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    int length = 0;
    // The first byte gives the sequence's length. C0, C1 and bytes from F5 up are not accepted as
    // a start, and neither is a continuation byte; they keep length 0 and are escaped below.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
    }
    // The length is checked before the following bytes are read, so a sequence cut off by the end
    // of the text is not read past it.
    bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      valid = (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0xC0) == 0x80;
    }
    if (valid) {
      out.append(text, i, static_cast<std::size_t>(length));
      i += static_cast<std::size_t>(length);
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out + "\"";
}

// Writes the parts from i on that stand at depth (each with the deeper parts
// after it inside) as a JSON array's elements; returns the index past them.
std::size_t JsonParts(const std::vector<CExplainedPart>& parts, std::size_t i, int depth,
                      std::string& out) {
  bool first = true;
  // With depths 0, 1, 1, 0 the first part's call below writes the two at depth 1 and returns 3,
  // and this loop goes on with the last. Depth may rise by only one from a part to the next, as
  // AddPart makes it; a bigger step would end the loop and lose the rest.
  while (i < parts.size() && parts[i].m_depth == depth) {
    const CExplainedPart& part = parts[i];
    out += first ? "{" : ",{";
    first = false;
    out += "\"words\":" + JsonText(part.m_words) + ",\"kind\":" + JsonText(KindName(part.m_kind)) +
           ",\"start\":" + std::to_string(part.m_start) + ",\"end\":" + std::to_string(part.m_end) +
           ",\"code_start\":" + std::to_string(part.m_code_start) +
           ",\"code_end\":" + std::to_string(part.m_code_end) + ",\"parts\":[";
    i = JsonParts(parts, i + 1, depth + 1, out);
    out += "]}";
  }
  return i;
}

}  // namespace

// Compiles the expression only for the parts the compiler reports, then links them by parent and
// flattens them. On a compile error m_parts stays empty, and m_result and m_detail say what went
// wrong.
CExplanation ExplainExpression(const std::string& expression, unsigned options) {
  CExplanation explanation;
  std::vector<re_parse_part> parts(PartCapacity(expression));
  re_parse_tree tree{parts.data(), static_cast<int32_t>(parts.size()), 0};
  for (;;) {
    re_program* program = nullptr;
    explanation.m_result =
        re_compile_parsed(&program, expression.c_str(), options, &explanation.m_detail, &tree);
    re_release(program);
    if (explanation.m_result < 0) {
      return explanation;
    }
    // count may exceed capacity, and then it says how many parts there are: the array grows to
    // that size and the expression is compiled again.
    if (tree.count <= tree.capacity) {
      break;
    }
    parts.resize(static_cast<std::size_t>(tree.count));
    // The tree is set up anew because the resize may have moved the array it points to.
    tree = re_parse_tree{parts.data(), static_cast<int32_t>(parts.size()), 0};
  }
  // Cuts off the unused entries. Left in, they would be linked into the tree as if the compiler
  // had reported them.
  parts.resize(static_cast<std::size_t>(tree.count));
  Tree whole{expression, options, parts, std::vector<std::vector<int32_t>>(parts.size())};
  int32_t root = -1;
  // Siblings are added in the order the compiler lists them, which sets the order of the entries
  // and the numbers of the alternatives. A negative parent marks the root.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].parent < 0) {
      root = static_cast<int32_t>(i);
    } else {
      whole.children[static_cast<std::size_t>(parts[i].parent)].push_back(static_cast<int32_t>(i));
    }
  }
  if (root >= 0) {
    AddPart(whole, root, 0, 1, explanation.m_parts);
  }
  return explanation;
}

namespace {

// Columns a line takes on a terminal: UTF-8's continuation bytes take none.
std::size_t Width(const std::string& line) {
  std::size_t width = 0;
  for (const char c : line) width += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
  return width;
}

}  // namespace

// The expression must be the one that was explained, as the parts' offsets cut pieces out of it.
// An explanation that failed has no parts and gives no lines.
std::vector<std::string> ExplanationLines(const std::string& expression,
                                          const CExplanation& explanation) {
  // The column of the expression's bytes: past the longest line's words, but
  // no further than this, so a deep tree does not push it off the screen.
  constexpr std::size_t kMaxColumn = 48;
  std::size_t column = 0;
  std::vector<std::string> heads;
  for (const CExplainedPart& part : explanation.m_parts) {
    heads.push_back(std::string(2 * static_cast<std::size_t>(part.m_depth), ' ') + part.m_words);
    // Two columns are added as the smallest gap. The widths are counted in characters, so words
    // that quote UTF-8 text still line up.
    column = std::max(column, Width(heads.back()) + 2);
  }
  column = std::min(column, kMaxColumn);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < heads.size(); ++i) {
    const CExplainedPart& part = explanation.m_parts[i];
    std::string line = heads[i];
    // If the widest head takes 20 columns, the bytes start at 22 and a head of 5 gets 17 spaces. A
    // head that reaches past the limit of 48 gets two spaces and its bytes stand further right.
    line += std::string(Width(line) < column ? column - Width(line) : 2, ' ');
    line += Shown(expression.substr(static_cast<std::size_t>(part.m_start),
                                    static_cast<std::size_t>(part.m_end - part.m_start)));
    // A part that covers no bytes, such as an empty alternative, would otherwise leave a line
    // ending in padding.
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// The result is a single object with either an "error" or a "parts" member. The detail is
// optional: without one the member is a bare null, not a string.
std::string ExplanationJson(const CExplanation& explanation) {
  if (explanation.m_result < 0) {
    char message[128];
    re_errtext(explanation.m_result, nullptr, message, sizeof message);
    return "{\"error\":{\"code\":" + std::to_string(explanation.m_result) +
           ",\"message\":" + JsonText(message) +
           ",\"offset\":" + std::to_string(explanation.m_detail.offset) + ",\"detail\":" +
           (explanation.m_detail.detail ? JsonText(explanation.m_detail.detail) : "null") + "}}";
  }
  std::string out = "{\"parts\":[";
  // The returned index is not needed: no part stands above depth 0, so this call runs to the end
  // of the list.
  JsonParts(explanation.m_parts, 0, 0, out);
  return out + "]}";
}
