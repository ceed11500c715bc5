// The expression grammar of generator.h, weighted towards what matters to a
// backtracking matcher: runs, choices inside loops, anchors and word tests.
#include "tests/support/generator.h"

#include <cstring>

namespace generator {

// The class letters of the dialect, lower case; upper case is the complement.
constexpr char kClassLetters[] = "mabcdglpnsuxw";

// Of Text's bytes, 80 in 100 come from text_common; of the remaining 20, one in ten is any byte,
// so about 2 in 100 overall, and 18 come from text_rare.
const Profile kDialect = {
    "abc", "_-]{},1A\xE9", "abc", " _1A-\t\n.]!\xE9\x7F\x01\xFF", 80, 10, 3, 15, 15,
};
// Repeated letters are weights: 'a' fills 3 of the 12 places in the text alphabet, so runs of it
// are common. With text_common_percent at 100, Text never reaches text_rare, but TextOf still
// draws from it, so it must not be empty.
const Profile kShapes = {
    "abx", " _c", "aaabbc x_1-A", "aaabbc x_1-A", 100, 0, 2, 0, 0,
};
const Profile kFindAll = {
    "abc", "_ 1", "aabbc 1_\n", "aabbc 1_\n", 100, 0, 3, 0, 0,
};

// A byte listed twice is twice as likely. The string must hold at least one byte, since Below(0)
// would take a remainder by zero.
char Generator::Pick(const char* characters) {
  return characters[Below(static_cast<int>(std::strlen(characters)))];
}

std::string Generator::Expression() {
  std::string out = Chance(profile_.padding_percent) ? "()()()()()()()()()" : "";
  Expr(0, &out);
  // Damage comes last, over the finished string, so it may also hit the padding groups.
  if (Chance(profile_.damage_percent)) {
    Damage(&out);
  }
  return out;
}

std::string Generator::Text(int max_length) {
  std::string text;
  const int length = Below(max_length + 1);
  for (int i = 0; i < length; ++i) {
    // 1 + Below(255) spans 1 to 255, which keeps NUL out.
    text += Chance(profile_.text_common_percent) ? Pick(profile_.text_common)
            : !Chance(profile_.any_byte_percent)  ? Pick(profile_.text_rare)
                                                  : static_cast<char>(1 + Below(255));
  }
  return text;
}

std::string Generator::TextOf(const std::string& expression, int max_length) {
  // An empty expression has no bytes to draw, and Below(0) below would divide by zero.
  if (expression.empty()) {
    return Text(max_length);
  }
  std::string text;
  const int length = Below(max_length + 1);
  for (int i = 0; i < length; ++i) {
    text += Chance(15)
                ? Pick(profile_.text_rare)
                : expression[static_cast<std::size_t>(Below(static_cast<int>(expression.size())))];
  }
  return text;
}

std::string Generator::TextFrom(const char* alphabet, int max_length) {
  std::string text;
  const int length = Below(max_length + 1);
  for (int i = 0; i < length; ++i) {
    text += Pick(alphabet);
  }
  return text;
}

void Generator::Expr(int depth, std::string* out) {
  Branch(depth, out);
  // Each further alternative needs another successful draw, so the count has no fixed limit but
  // long chains are rare.
  while (Chance(depth == 0 ? 25 : 35)) {
    *out += '|';
    Branch(depth, out);
  }
}

void Generator::Branch(int depth, std::string* out) {
  // Zero pieces is a wanted outcome: it yields empty alternatives and groups, such as "a|" or
  // "()".
  const int pieces = Below(5);
  for (int i = 0; i < pieces; ++i) {
    Atom(depth, out);
    if (Chance(35)) {
      *out += "*+?"[Below(3)];
    }
  }
}

void Generator::Atom(int depth, std::string* out) {
  // The bands of kind are the weights in percent: 35 literals, 7 dots, 13 sets, 10 class letters,
  // 5 escaped bytes, 6 word tests, 6 anchors and 18 groups. At max_depth the last 18 become one
  // common literal, which ends the recursion through Expr.
  const int kind = Below(100);
  if (kind < 35) {
    const int run = Chance(80) ? 1 : 2 + Below(2);
    for (int i = 0; i < run; ++i) {
      *out += Chance(90) ? Pick(profile_.common) : Pick(profile_.rare);
    }
  } else if (kind < 42) {
    *out += '.';
  } else if (kind < 55) {
    Set(out);
  } else if (kind < 65) {
    *out += '\\';
    // 13 is the number of letters in kClassLetters and must change with it; a larger bound could
    // pick the terminating NUL.
    const char letter = kClassLetters[Below(13)];
    *out += Chance(30) ? static_cast<char>(letter - 'a' + 'A') : letter;
  } else if (kind < 70) {
    *out += '\\';
    *out += Pick(".*+?()[]|^$\\t1{<>A");
  } else if (kind < 76) {
    *out += Chance(50) ? "\\<" : "\\>";
  } else if (kind < 82) {
    *out += Chance(50) ? '^' : '$';
  } else if (depth < profile_.max_depth) {
    *out += '(';
    Expr(depth + 1, out);
    *out += ')';
  } else {
    *out += Pick(profile_.common);
  }
}

void Generator::Set(std::string* out) {
  *out += '[';
  if (Chance(30)) {
    *out += '^';
  }
  // This goes before the other members, so ']' or '-' comes directly after "[" or "[^".
  if (Chance(15)) {
    *out += Chance(50) ? ']' : '-';
  }
  const int members = 1 + Below(3);
  for (int i = 0; i < members; ++i) {
    const int kind = Below(10);
    if (kind < 5) {
      *out += Pick(profile_.common);
    } else if (kind < 8) {
      // The upper end is usually low plus 0 to 3, so 'a' gives "a-a" to "a-d". One time in ten it
      // is drawn separately and may lie below low, as in "a-9".
      const char low = Pick("a_A-\\]0");
      *out += low;
      *out += '-';
      *out += Chance(90) ? static_cast<char>(low + Below(4)) : Pick("ac9\xE9");
    } else {
      *out += Pick("\\^[-.*\xE9");
    }
  }
  *out += ']';
}

// A random special byte inserted, or a byte dropped: refusals of every kind.
void Generator::Damage(std::string* out) {
  // The extra position is the end of the string: nothing can be dropped there, so a byte is
  // inserted, which also covers an empty expression.
  const std::size_t at = static_cast<std::size_t>(Below(static_cast<int>(out->size()) + 1));
  if (Chance(50) && at < out->size()) {
    out->erase(at, 1);
  } else {
    out->insert(at, 1, Pick("()[]|*+?\\^$-"));
  }
}

const std::vector<std::string> kFewLetterAtoms = {
    "a", "b", "ab", ".", "[ab]", "[^a]", "\\w", "\\s",
    "^", "$", "\\<", "\\>", "c", "ba", "\\W", "[a-c]"};
const std::vector<std::string> kFewLetterPieces = {"a", "a", "b", "b", "c", " ", "_", "\n"};

// A seed repeats its expressions only while the order and number of draws stay the same.
// uniform_int_distribution may also map the same engine output differently in another standard
// library.
std::string AtomExpression(std::mt19937* random, int depth, const std::vector<std::string>& atoms) {
  std::uniform_int_distribution<int> pick(0, 9);
  std::string out;
  const int pieces = 1 + static_cast<int>((*random)() % 3);
  for (int i = 0; i < pieces; ++i) {
    std::string atom;
    if (depth > 0 && pick(*random) < 3) {
      atom = "(" + AtomExpression(random, depth - 1, atoms);
      if (pick(*random) < 4) {
        atom += "|" + AtomExpression(random, depth - 1, atoms);
      }
      atom += ")";
    } else {
      atom = atoms[(*random)() % atoms.size()];
    }
    // Of ten values, two give '*', two '+', one '?' and five no operator.
    const int q = pick(*random);
    out += atom + (q < 2 ? "*" : q < 4 ? "+" : q < 5 ? "?" : "");
  }
  return out;
}

std::string PieceText(std::mt19937* random, int limit, const std::vector<std::string>& pieces) {
  // The length runs from 0 to limit - 1, so limit must be at least 1.
  const int length = static_cast<int>((*random)() % static_cast<unsigned>(limit));
  std::string text;
  for (int i = 0; i < length; ++i) {
    text += pieces[(*random)() % pieces.size()];
  }
  return text;
}

}  // namespace generator
