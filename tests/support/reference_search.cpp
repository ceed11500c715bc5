// The plain recursive backtracker of reference_search.h. It reads the program
// format only (program.h): nothing of the matcher's scans, plans or memo.
#include "tests/support/reference_search.h"

#include <cstring>

#include "engine/program.h"

namespace reference {
namespace {

class Backtracker {
 public:
  Backtracker(const re_program* prog, const unsigned char* text, std::vector<re_span>* spans)
      : prog_(prog), text_(text), spans_(*spans) {}

  // One attempt from p: every span unset first, as each attempt of the
  // engine leaves them.
  bool Attempt(const unsigned char* p) {
    spans_.assign(spans_.size(), re_span{-1, -1});
    if (!Match(prog_->code + 1, p)) {
      return false;
    }
    spans_[0] = {Offset(p), Offset(end_)};
    return true;
  }

  bool Unreadable() const { return unreadable_; }

 private:
  int32_t Offset(const unsigned char* p) const { return static_cast<int32_t>(p - text_); }

  static bool IsWord(unsigned char c) { return re_is_word(c); }

  // The text read as UTF-8 from its start, the way a decoder does: at each
  // byte either a valid character (Unicode's well-formed sequences) of its
  // length, or one stray byte. units_[i] is that length where a unit starts,
  // 0 inside a character. Made on the first UTF-8 node.
  static int ValidLength(const unsigned char* s) {
    const unsigned char b = s[0];
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      low = b == 0xE0 ? 0xA0 : 0x80;
      high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      low = b == 0xF0 ? 0x90 : 0x80;
      high = b == 0xF4 ? 0x8F : 0xBF;
    } else {
      return 0;
    }
    if (s[1] < low || s[1] > high) {
      return 0;
    }
    for (int i = 2; i < length; ++i) {
      if (s[i] < 0x80 || s[i] > 0xBF) {
        return 0;
      }
    }
    return length;
  }
  const std::vector<int>& Units() {
    if (units_.empty()) {
      const std::size_t size = std::strlen(reinterpret_cast<const char*>(text_));
      units_.assign(size + 1, 1);
      for (std::size_t i = 0; i < size;) {
        const int length = text_[i] < 0x80 ? 1 : ValidLength(text_ + i);
        const int step = length > 0 ? length : 1;
        units_[i] = length > 0 ? length : -1;  // -1: a stray byte
        for (int k = 1; k < step; ++k) {
          units_[i + static_cast<std::size_t>(k)] = 0;
        }
        i += static_cast<std::size_t>(step);
      }
    }
    return units_;
  }
  int UnitAt(const unsigned char* p) { return Units()[static_cast<std::size_t>(p - text_)]; }

  // Whether a single-character node takes c; the text's NUL is never taken.
  bool Accepts(const unsigned char* node, unsigned char c) {
    if (c == '\0') {
      return false;
    }
    const unsigned char* operand = re_operand(node);
    switch (re_opcode_of(node)) {
      case ANY:
        return true;
      case LITERAL:
        return c == operand[0];
      case IN_SET:
      case NOT_IN_SET: {
        bool listed = false;
        for (const unsigned char* m = operand; *m != '\0'; ++m) {
          listed = listed || *m == c;
        }
        return listed == (re_opcode_of(node) == IN_SET);
      }
      case CLASS:
        return re_class_accepts(static_cast<signed char>(operand[0]), c);
      default:
        return false;  // no single-character node: it takes nothing
    }
  }

  static int GroupOf(int opcode, const unsigned char* node) {
    if (opcode == GROUP_OPEN || opcode == GROUP_CLOSE) {
      return static_cast<signed char>(*re_operand(node));
    }
    return opcode >= GROUP_OPEN_1 && opcode <= GROUP_OPEN_9 ? opcode - GROUP_OPEN_1 + 1
                                                            : opcode - GROUP_CLOSE_1 + 1;
  }

  // Runs the program from node at p; true when it reaches END, with end_ set
  // and the spans of the groups passed on the way recorded. A group passed
  // more than once keeps its last pass: the innermost success records first.
  bool Match(const unsigned char* node, const unsigned char* p) {
    while (node != nullptr) {
      const int opcode = re_opcode_of(node);
      const unsigned char* next = re_next_node(node);
      switch (opcode) {
        case END:
          end_ = p;
          return true;
        case LINE_START:
          if (p != text_) {
            return false;
          }
          break;
        case LINE_END:
          if (*p != '\0') {
            return false;
          }
          break;
        case WORD_START:
          if (!IsWord(*p) || (p != text_ && IsWord(p[-1]))) {
            return false;
          }
          break;
        case WORD_END:
          if (IsWord(*p)) {
            return false;
          }
          break;
        case MLINE_START:
          if (p != text_ && p[-1] != '\n') {
            return false;
          }
          break;
        case MLINE_END:
          if (*p != '\0' && *p != '\n') {
            return false;
          }
          break;
        case STRAY_BYTE:
          if (*p == '\0' || UnitAt(p) != -1) {
            return false;
          }
          ++p;
          break;
        case ANY_CHAR_BUT: {
          bool listed = false;
          for (const unsigned char* m = re_operand(node); *m != '\0'; ++m) {
            listed = listed || *m == *p;
          }
          const int unit = UnitAt(p);
          if (*p == '\0' || listed || unit == 0) {
            return false;
          }
          p += unit > 0 ? unit : 1;
          break;
        }
        case EMPTY:
        case LOOP_BACK:
          break;
        case ANY:
        case IN_SET:
        case NOT_IN_SET:
        case CLASS:
          if (!Accepts(node, *p)) {
            return false;
          }
          ++p;
          break;
        case LITERAL:
          for (const unsigned char* c = re_operand(node); *c != '\0'; ++c, ++p) {
            if (*p != *c) {
              return false;
            }
          }
          break;
        case ALT:
          if (next == nullptr || re_opcode_of(next) != ALT) {
            next = re_operand(node);  // a single way chooses nothing
            break;
          }
          for (const unsigned char* way = node; way != nullptr && re_opcode_of(way) == ALT;
               way = re_next_node(way)) {
            if (Match(re_operand(way), p)) {
              return true;
            }
          }
          return false;
        case STAR:
        case PLUS: {
          const unsigned char* operand = re_operand(node);
          int run = 0;
          while (Accepts(operand, p[run])) {
            ++run;
          }
          for (int n = run; n >= (opcode == PLUS ? 1 : 0); --n) {
            if (Match(next, p + n)) {
              return true;
            }
          }
          return false;
        }
        default: {
          const bool open = opcode == GROUP_OPEN || (opcode >= GROUP_OPEN_1 && opcode <= GROUP_OPEN_9);
          const bool close =
              opcode == GROUP_CLOSE || (opcode >= GROUP_CLOSE_1 && opcode <= GROUP_CLOSE_9);
          if (!open && !close) {
            unreadable_ = true;
            return false;
          }
          if (!Match(next, p)) {
            return false;
          }
          const int n = GroupOf(opcode, node);
          if (n > 0 && static_cast<std::size_t>(n) < spans_.size()) {
            int32_t& at = open ? spans_[static_cast<std::size_t>(n)].start
                               : spans_[static_cast<std::size_t>(n)].end;
            if (at == -1) {
              at = Offset(p);
            }
          }
          return true;
        }
      }
      if (next == nullptr) {
        unreadable_ = true;  // a node other than END that leads nowhere
        return false;
      }
      node = next;
    }
    unreadable_ = true;
    return false;
  }

  const re_program* prog_;
  const unsigned char* text_;
  std::vector<re_span>& spans_;
  const unsigned char* end_ = nullptr;
  bool unreadable_ = false;
  std::vector<int> units_;
};

}  // namespace

int Search(const re_program* prog, const char* text, int32_t length, int32_t offset,
           std::vector<re_span>* spans) {
  (void)length;  // the NUL ends the text either way; the harness gives no other
  spans->assign(static_cast<std::size_t>(prog->group_count), re_span{-1, -1});
  const auto* start = reinterpret_cast<const unsigned char*>(text);
  Backtracker backtracker(prog, start, spans);
  for (const unsigned char* p = start + offset;; ++p) {
    if (backtracker.Attempt(p)) {
      return 1;
    }
    if (backtracker.Unreadable()) {
      return kUnreadable;
    }
    if (*p == '\0') {
      break;
    }
  }
  spans->assign(spans->size(), re_span{-1, -1});
  return 0;
}

}  // namespace reference
