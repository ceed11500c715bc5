// The translator of dialect_translation.h: a recursive descent over the
// dialect's grammar that writes each piece's PCRE2 twin as it goes.
#include "tests/support/dialect_translation.h"

#include <bitset>
#include <cstdio>
#include <cstring>

namespace dialect {
namespace {

// The only compile flag whose value decides anything: whether a piece always
// consumes a character, which is what makes '*' and '+' legal on it.
constexpr int kHasWidth = 1;

// Group numbers are one signed operand byte in our programs.
constexpr int kLastGroup = 127;

// POSIX class names in the order of our class letters "mabcdglpnsuxw"; PCRE2's
// own tables (built for the C locale, no UTF, no UCP) then decide membership.
constexpr const char* kPosixClassNames[] = {"alnum", "alpha",  "blank", "cntrl", "digit",
                                            "graph", "lower",  "print", "punct", "space",
                                            "upper", "xdigit", "word"};
constexpr char kClassLetters[] = "mabcdglpnsuxw";


std::string HexByte(unsigned char c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\x{%02x}", c);
  return buffer;
}

// Reads one expression by the dialect's rules and writes its PCRE2 twin. It
// stops at the first fault, which is also where our compiler must stop.
class DialectTranslator {
 public:
  explicit DialectTranslator(const std::string& expression)
      : cursor_(reinterpret_cast<const unsigned char*>(expression.c_str())) {}

  Translation Translate() {
    Translation result;
    int flags = 0;
    std::string pattern;
    if (Expr(false, &flags, &pattern)) {
      result.pattern = pattern;
      result.span_count = group_next_;
    } else {
      result.expected = error_;
    }
    return result;
  }

 private:
  bool Fail(int code) {
    error_ = code;
    return false;
  }

  static bool IsQuantifier(unsigned char c) { return c == '*' || c == '+' || c == '?'; }

  bool Expr(bool paren, int* flags, std::string* out) {
    *flags = kHasWidth;
    if (paren && group_next_ > kLastGroup) {
      return Fail(RE_ETOOBIG);
    }
    if (paren) {
      ++group_next_;
    }
    std::string branches;
    for (bool first = true;; first = false) {
      if (!first) {
        ++cursor_;  // past '|'
        branches += '|';
      }
      int branch_flags = 0;
      if (!Branch(&branch_flags, &branches)) {
        return false;
      }
      if ((branch_flags & kHasWidth) == 0) {
        *flags = 0;
      }
      if (*cursor_ != '|') {
        break;
      }
    }
    if (paren) {
      if (*cursor_ != ')') {
        return Fail(RE_EPAREN);
      }
      ++cursor_;
      *out += "(" + branches + ")";
    } else {
      if (*cursor_ == ')') {
        return Fail(RE_EPAREN);
      }
      *out += branches;
    }
    return true;
  }

  bool Branch(int* flags, std::string* out) {
    *flags = 0;
    while (*cursor_ != '\0' && *cursor_ != '|' && *cursor_ != ')') {
      int piece_flags = 0;
      if (!Piece(&piece_flags, out)) {
        return false;
      }
      *flags |= piece_flags & kHasWidth;
    }
    return true;
  }

  bool Piece(int* flags, std::string* out) {
    int atom_flags = 0;
    std::string atom;
    if (!Atom(&atom_flags, &atom)) {
      return false;
    }
    const unsigned char quantifier = *cursor_;
    if (!IsQuantifier(quantifier)) {
      *flags = atom_flags;
      *out += atom;
      return true;
    }
    if (quantifier != '?' && (atom_flags & kHasWidth) == 0) {
      return Fail(RE_EQUANT);
    }
    ++cursor_;
    if (IsQuantifier(*cursor_)) {
      return Fail(RE_EQUANT);
    }
    *flags = quantifier == '+' ? kHasWidth : 0;
    // PCRE2 refuses a quantifier on \A and \z; the group changes nothing else.
    *out += "(?:" + atom + ")" + static_cast<char>(quantifier);
    return true;
  }

  bool Atom(int* flags, std::string* out) {
    *flags = 0;
    const unsigned char c = *cursor_++;
    switch (c) {
      case '^':
        *out += "\\A";  // only at the very start of the text
        return true;
      case '$':
        *out += "\\z";  // only at the very end, never before a final newline
        return true;
      case '.':
        *flags = kHasWidth;
        *out += "[^\\x{00}]";  // every byte but NUL, newline included
        return true;
      case '(':
        return Expr(true, flags, out);
      case '\0':
      case '|':
      case ')':
        return Fail(RE_EINTERNAL);  // a branch never asks for an atom here
      case '*':
      case '+':
      case '?':
        return Fail(RE_EQUANT);
      case '[':
        *flags = kHasWidth;
        return Set(out);
      case '\\':
        return Escape(flags, out);
      default:
        *flags = kHasWidth;
        *out += HexByte(c);
        return true;
    }
  }

  // Inside a set every byte stands for itself, the backslash too; ']' or '-'
  // first is a member, and a range's low end is the byte before its '-'.
  bool Set(std::string* out) {
    bool negated = false;
    if (*cursor_ == '^') {
      negated = true;
      ++cursor_;
    }
    std::bitset<256> members;
    if (*cursor_ == ']' || *cursor_ == '-') {
      members.set(*cursor_++);
    }
    for (;;) {
      const unsigned char c = *cursor_;
      if (c == '\0') {
        return Fail(RE_EBRACKET);
      }
      ++cursor_;
      if (c == ']') {
        break;
      }
      const unsigned char after = *cursor_;
      if (c == '-' && after != ']' && after != '\0') {
        const unsigned char low = cursor_[-2];
        if (low > after) {
          return Fail(RE_ERANGE);
        }
        for (int member = low; member <= after; ++member) {
          members.set(static_cast<std::size_t>(member));
        }
        ++cursor_;
        continue;
      }
      members.set(c);
    }
    // A negated set never takes the NUL that ends the text.
    *out += negated ? "[^\\x{00}" : "[";
    for (int member = 1; member < 256; ++member) {
      if (members.test(static_cast<std::size_t>(member))) {
        *out += HexByte(static_cast<unsigned char>(member));
      }
    }
    *out += "]";
    return true;
  }

  bool Escape(int* flags, std::string* out) {
    const unsigned char e = *cursor_;
    if (e == '\0') {
      return Fail(RE_EESCAPE);
    }
    ++cursor_;
    *flags = kHasWidth;
    const char* letter = std::strchr(kClassLetters, e);
    const bool upper = e >= 'A' && e <= 'Z';
    const char* lowered = upper ? std::strchr(kClassLetters, e - 'A' + 'a') : nullptr;
    if (letter != nullptr) {
      // PCRE2's cntrl also holds NUL, ours not; no text holds a NUL, since
      // our engine would see the text end there.
      *out += std::string("[[:") + kPosixClassNames[letter - kClassLetters] + ":]]";
    } else if (lowered != nullptr) {
      // The complement: any byte but NUL outside the class, 0x80-0xFF included.
      *out += std::string("[^\\x{00}[:") + kPosixClassNames[lowered - kClassLetters] + ":]]";
    } else if (e == '<') {
      *flags = 0;
      *out += "(?=[[:word:]])(?<![[:word:]])";
    } else if (e == '>') {
      // Only the current character counts, so this holds at the text's start
      // and between two blanks, unlike PCRE2's \b.
      *flags = 0;
      *out += "(?![[:word:]])";
    } else {
      *out += HexByte(e);  // '\t' is the letter t; '\.' a dot
    }
    return true;
  }

  const unsigned char* cursor_;
  int group_next_ = 1;
  int error_ = RE_OK;
};

}  // namespace

Translation Translate(const std::string& expression) {
  return DialectTranslator(expression).Translate();
}

}  // namespace dialect
