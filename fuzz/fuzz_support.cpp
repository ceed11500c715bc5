// Shared parts of the fuzz targets: the allocator that replaces the engine's
// (it knows each block's size), the structural program check and the span
// checks. Linked as an object library so its re_mem_alloc wins at link time.
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/program.h"
#include "fuzz/printable.h"

namespace fennick_fuzz {

namespace {

// Keeps a process-wide record of the engine's live heap blocks and judges programs and search
// results against it. re_mem_alloc enters each block's size in the map and re_mem_free takes it
// out; CodeSize looks a program up there, which gives CheckProgram the bound for its walk over the
// code. CheckSpans works apart from that walk, on a search's result and the span entries it wrote.
// Both checks return a description, empty when nothing is wrong, and the caller decides whether to
// pass it to Fault. The map has no lock, so the engine must allocate from one thread at a time.
std::map<const void*, std::size_t>& LiveSizes() {
  static std::map<const void*, std::size_t> sizes;
  return sizes;
}

}  // namespace

// The map is keyed by block address, so prog must be the very pointer re_mem_alloc returned and
// must not have been released. What remains after the header includes the magic byte at offset 0.
std::size_t CodeSize(const re_program* prog) {
  const auto it = LiveSizes().find(prog);
  if (it == LiveSizes().end()) {
    std::fprintf(stderr, "fuzz: a program that no re_mem_alloc handed out\n");
    std::abort();
  }
  return it->second - re_program_header_size;
}

// Counts blocks of any kind, not just programs, so a result of 0 means that the engine has given
// back all it took.
int LiveBlocks() { return static_cast<int>(LiveSizes().size()); }

// Does not return, so callers need no path after it. The text is cut to its first 200 bytes, but
// the length printed is the full one.
void Fault(const std::string& what, const std::string& expression, const std::string& text) {
  std::fprintf(stderr, "\nFAULT: %s\n  expression: %s\n  text (%zu bytes): %s\n", what.c_str(),
               Printable(expression).c_str(), text.size(), Printable(text.substr(0, 200)).c_str());
  std::abort();
}

// ---- the program check -----------------------------------------------------

namespace {

bool IsOpcode(int opcode) {
  return (opcode >= END && opcode <= ANY_CHAR_BUT) ||
         (opcode >= GROUP_OPEN && opcode <= GROUP_CLOSE_9);
}

// A LITERAL qualifies only with one byte before its NUL: "a" does, "ab" does not. The empty
// operand is tested first, so the byte after its NUL is not read.
bool IsSingleCharacter(const unsigned char* node) {
  switch (re_opcode_of(node)) {
    case ANY:
    case IN_SET:
    case NOT_IN_SET:
    case CLASS:
      return true;
    case LITERAL:
      return re_operand(node)[0] != '\0' && re_operand(node)[1] == '\0';
    default:
      return false;
  }
}

class ProgramChecker {
 public:
  // Takes the size from outside because the program itself is under test; each bound below is
  // measured against size_.
  ProgramChecker(const re_program* prog, std::size_t size)
      : prog_(prog), code_(prog->code), size_(static_cast<int>(size)) {}

  // Walks the nodes from a worklist, then checks tiling, then the hints. The order matters:
  // CheckHints follows links without bounds checks of its own, so it may run only once each
  // reachable node has passed Visit.
  ProgramShape Run() {
    if (size_ < 1 || size_ > RE_MAX_CODE) {
      return Failed("code size " + std::to_string(size_) + " outside 1.." +
                    std::to_string(RE_MAX_CODE));
    }
    if (code_[0] != RE_MAGIC) {
      return Failed("the first code byte is not RE_MAGIC");
    }
    // The count includes group 0, the whole match, hence the lower bound of 1 and the upper one of
    // RE_MAX_GROUP + 1.
    if (prog_->group_count < 1 || prog_->group_count > RE_MAX_GROUP + 1) {
      return Failed("group_count " + std::to_string(prog_->group_count));
    }
    std::vector<std::pair<int, bool>> pending = {{1, false}};  // offset, is a repeat operand
    while (!pending.empty() && shape_.fault.empty()) {
      const auto [offset, repeated] = pending.back();
      pending.pop_back();
      // An offset is visited once, which ends the walk although LOOP_BACK links form cycles and
      // several branches join at one node.
      if (std::find(shape_.nodes.begin(), shape_.nodes.end(), offset) == shape_.nodes.end()) {
        shape_.nodes.push_back(offset);
        Visit(offset, repeated, &pending);
      }
    }
    if (shape_.fault.empty()) {
      // The worklist yields nodes in visiting order, while the tiling check needs them ascending.
      std::sort(shape_.nodes.begin(), shape_.nodes.end());
      CheckTiling();
    }
    if (shape_.fault.empty()) {
      CheckHints();
    }
    return shape_;
  }

 private:
  ProgramShape Failed(const std::string& what) {
    shape_.fault = what;
    return shape_;
  }
  // The first fault wins; later ones may only be its consequences.
  void Report(int offset, const std::string& what) {
    if (shape_.fault.empty()) {
      shape_.fault = "node at " + std::to_string(offset) + ": " + what;
    }
  }

  // Operand bytes of the node, or -1 when they run out of the block.
  int OperandLength(int offset) const {
    const int opcode = re_opcode_of(code_ + offset);
    const int operand = offset + RE_NODE_HEADER;
    switch (opcode) {
      case IN_SET:
      case NOT_IN_SET:
      case ANY_CHAR_BUT:
      case LITERAL: {
        // The search stops at the end of the block, so a missing NUL is found without reading past
        // it. Visit has already ensured that the operand does not start beyond size_. The length
        // counts the NUL: "ab" gives 3.
        const void* nul =
            std::memchr(code_ + operand, 0, static_cast<std::size_t>(size_ - operand));
        return nul == nullptr
                   ? -1
                   : static_cast<int>(static_cast<const unsigned char*>(nul) - (code_ + operand)) +
                         1;
      }
      case CLASS:
      case GROUP_OPEN:
      case GROUP_CLOSE:
        return operand + 1 <= size_ ? 1 : -1;
      default:
        return 0;
    }
  }

  // Groups 1 to 9 have opcodes of their own, and larger numbers stand in an operand byte, so
  // GROUP_OPEN + 3 is group 3 and a plain GROUP_OPEN with operand 12 is group 12. A small number
  // in the operand form is a fault, as is a byte from 0x80 up, which reads as negative.
  void CheckGroup(int offset, int opcode) {
    int n = 0;
    if (opcode == GROUP_OPEN || opcode == GROUP_CLOSE) {
      n = static_cast<signed char>(code_[offset + RE_NODE_HEADER]);
      if (n < 10) {
        Report(offset, "operand form for group " + std::to_string(n));
      }
    } else if (opcode > GROUP_OPEN && opcode <= GROUP_OPEN_9) {
      n = opcode - GROUP_OPEN;
    } else if (opcode > GROUP_CLOSE && opcode <= GROUP_CLOSE_9) {
      n = opcode - GROUP_CLOSE;
    } else {
      return;
    }
    // With a group_count of 3, groups 1 and 2 are valid, since group 0 is in the count and has no
    // nodes.
    if (n < 1 || n >= prog_->group_count) {
      Report(offset, "group " + std::to_string(n) + " outside the count " +
                         std::to_string(prog_->group_count));
    }
  }

  void Visit(int offset, bool repeated, std::vector<std::pair<int, bool>>* pending) {
    // The whole header must fit before the opcode or the link is read.
    if (offset < 1 || offset + RE_NODE_HEADER > size_) {
      return Report(offset, "outside the code of " + std::to_string(size_) + " bytes");
    }
    const unsigned char* node = code_ + offset;
    const int opcode = re_opcode_of(node);
    if (!IsOpcode(opcode)) {
      return Report(offset, "opcode " + std::to_string(opcode) + " is not in the table");
    }
    if ((node[1] & 0x80) != 0) {
      return Report(offset, "bit 7 of the link set");
    }
    const int length = OperandLength(offset);
    if (length < 0) {
      return Report(offset, "operand runs past the code");
    }
    // The length includes the NUL, so 1 means no text at all.
    if (opcode == LITERAL && length < 2) {
      return Report(offset, "empty LITERAL");
    }
    if (opcode == CLASS) {
      // A negative operand is the complement of a class index: with three classes, 0 to 2 and ~0
      // to ~2, that is -1 to -3, are accepted.
      const int index = static_cast<signed char>(node[RE_NODE_HEADER]);
      if (index >= re_class_count || index < ~(re_class_count - 1)) {
        return Report(offset, "class operand " + std::to_string(index));
      }
    }
    // This may report and still come back here; the fault it leaves ends the loop in Run, so
    // whatever is pushed below goes unvisited.
    CheckGroup(offset, opcode);
    if (opcode == ALT || opcode == STAR || opcode == PLUS) {
      const unsigned char* operand = re_operand(node);
      // The size test comes first because the other two read through operand.
      if ((opcode == STAR || opcode == PLUS) &&
          (offset + 2 * RE_NODE_HEADER > size_ || !IsSingleCharacter(operand) ||
           re_link_of(operand) != 0)) {
        return Report(offset, "STAR/PLUS operand is not one unlinked single-character node");
      }
      // The flag tells the next visit to expect no link: a repeated node has none, while the first
      // node of an ALT's branch needs one.
      pending->push_back({offset + RE_NODE_HEADER, opcode != ALT});
    }
    const int distance = re_link_of(node);
    if (opcode == END || repeated) {
      if (distance != 0) {
        return Report(offset, "END or a repeated node with a link");
      }
      // END has no operand, so the code must stop right after its header.
      if (opcode == END && offset + RE_NODE_HEADER != size_) {
        return Report(offset, "END is not the last node");
      }
      return;
    }
    if (distance == 0) {
      return Report(offset, "no next node");
    }
    // The stored distance has no sign; the opcode gives the direction. From offset 20 a distance
    // of 12 leads to 8 for LOOP_BACK and to 32 for the others.
    const int target = opcode == LOOP_BACK ? offset - distance : offset + distance;
    if (target < 1 || target + RE_NODE_HEADER > size_) {
      return Report(offset, "link leads outside the code to " + std::to_string(target));
    }
    pending->push_back({target, false});
  }

  // The compiler writes no byte that no node owns: the reachable nodes, each
  // with its operand, cover the code from the first node to the end.
  void CheckTiling() {
    // Offset 0 holds the magic byte. A node nothing reaches shows as a gap, and a link into the
    // middle of an operand as an offset too low. OperandLength cannot give -1 here, as Visit has
    // refused such nodes.
    int expected = 1;
    for (int offset : shape_.nodes) {
      if (offset != expected) {
        return Report(offset,
                      "nodes do not tile the code: expected one at " + std::to_string(expected));
      }
      expected = offset + RE_NODE_HEADER + OperandLength(offset);
    }
    if (expected != size_) {
      shape_.fault = "the nodes end at " + std::to_string(expected) + " of " +
                     std::to_string(size_) + " code bytes";
    }
  }

  // first_char and anchored follow from a single top-level branch's first
  // node; must_text is the operand of a LITERAL on the top-level chain, or
  // (case-insensitive) of a letter pair there that begins a folded one.
  void CheckHints() {
    const unsigned char* top = code_ + 1;
    const unsigned char* after = re_next_node(top);
    // One branch means that the first ALT leads straight to END. With a second ALT in between,
    // neither a first character nor an anchor may be claimed, and a must_text is a fault.
    const bool single = re_opcode_of(top) == ALT && after != nullptr && re_opcode_of(after) == END;
    const unsigned char* first = re_operand(top);
    const char wanted_first =
        single && re_opcode_of(first) == LITERAL ? static_cast<char>(*re_operand(first)) : '\0';
    if (prog_->first_char != wanted_first) {
      shape_.fault = "first_char does not follow from the first node";
      return;
    }
    if (prog_->anchored != (single && re_opcode_of(first) == LINE_START ? 1 : 0)) {
      shape_.fault = "anchored does not follow from the first node";
      return;
    }
    if (prog_->must_text == nullptr) {
      if (prog_->must_len != 0) {
        shape_.fault = "must_len without must_text";
      }
      return;
    }
    // Compares addresses, not characters: must_text has to point into this program's own code, so
    // an equal string elsewhere does not pass.
    for (const unsigned char* node = first; single && node != nullptr && re_opcode_of(node) != END;
         node = re_next_node(node)) {
      if (re_is_letter_pair(node) &&
          reinterpret_cast<const char*>(re_operand(node)) == prog_->must_text) {
        // The operand here holds a letter pair rather than the folded text, so strlen cannot
        // confirm the length and only a positive one is required.
        if (prog_->must_len < 1) {
          shape_.fault = "a folded must_text without a length";
        }
        return;
      }
      if (re_opcode_of(node) == LITERAL &&
          reinterpret_cast<const char*>(re_operand(node)) == prog_->must_text) {
        if (static_cast<std::size_t>(prog_->must_len) != std::strlen(prog_->must_text)) {
          shape_.fault = "must_len is not the length of must_text";
        }
        return;
      }
    }
    shape_.fault = "must_text is no LITERAL on the top-level chain";
  }

  const re_program* prog_;
  const unsigned char* code_;
  int size_;
  ProgramShape shape_;
};

}  // namespace

ProgramShape CheckProgram(const re_program* prog) {
  return ProgramChecker(prog, CodeSize(prog)).Run();
}

// ---- spans -----------------------------------------------------------------

namespace {

bool Same(const re_span& a, const re_span& b) { return a.start == b.start && a.end == b.end; }

// Whether the text lacks the must-text; a folded one in any case of its letters.
bool MustTextAbsent(const re_program* prog, const std::string& text) {
  // The buffer starts at must_len bytes and is then cut to the number re_must_text_bytes reports.
  std::string must(static_cast<std::size_t>(prog->must_len), '\0');
  must.resize(static_cast<std::size_t>(re_must_text_bytes(prog, &must[0], prog->must_len)));
  if (!re_must_text_folded(prog)) {
    return text.find(must) == std::string::npos;
  }
  std::string lowered = text;
  for (char& c : lowered) {
    // Setting bit 0x20 lowers an ASCII capital: 'K', 0x4B, becomes 'k', 0x6B. The test for a
    // capital keeps other bytes from being changed.
    c = re_is_upper(static_cast<unsigned char>(c)) ? static_cast<char>(c | 0x20) : c;
  }
  return lowered.find(must) == std::string::npos;
}

}  // namespace

// Entries from span_count on act as sentinels: the caller fills them with kUntouched beforehand,
// and a vector of exactly span_count entries leaves this part nothing to check.
std::string CheckSpans(const re_program* prog, const std::string& text, int result,
                       const std::vector<re_span>& spans, int span_count) {
  for (std::size_t i = static_cast<std::size_t>(span_count); i < spans.size(); ++i) {
    if (!Same(spans[i], kUntouched)) {
      return "entry " + std::to_string(i) + " written past nspans";
    }
  }
  const int32_t length = static_cast<int32_t>(text.size());
  if (result == 1) {
    const re_span whole = spans[0];
    if (whole.start < 0 || whole.start > whole.end || whole.end > length) {
      return "entry 0 is not a span of the text on a match";
    }
    for (int i = 1; i < span_count; ++i) {
      const re_span group = spans[static_cast<std::size_t>(i)];
      // Only the pair -1, -1 counts as unset. A half-set group such as (-1, 5) fails the test
      // below, because its start lies before the match.
      const bool unset = group.start == -1 && group.end == -1;
      if (!unset &&
          (group.start < whole.start || group.start > group.end || group.end > whole.end)) {
        return "group " + std::to_string(i) + " is neither unset nor inside the match";
      }
    }
    return "";
  }
  bool all_unset = true;
  bool all_untouched = true;
  for (int i = 0; i < span_count; ++i) {
    all_unset = all_unset && Same(spans[static_cast<std::size_t>(i)], {-1, -1});
    all_untouched = all_untouched && Same(spans[static_cast<std::size_t>(i)], kUntouched);
  }
  // A search may return 0 with the entries untouched only if the must-text is missing from the
  // text, as no attempt was then needed. A negative result does not get this exception: its
  // entries must all be -1.
  const bool prefiltered =
      result == 0 && all_untouched && prog->must_text != nullptr && MustTextAbsent(prog, text);
  return all_unset || prefiltered ? "" : "a search without a match left entries set";
}

// ---- input layout ----------------------------------------------------------

ExactText::ExactText(const std::string& bytes) : block_(new char[bytes.size() + 1]) {
  // The block ends with the NUL, so reading one byte further leaves the allocation, which a heap
  // checker can notice. Spare capacity in a std::string could hide that.
  std::memcpy(block_.get(), bytes.c_str(), bytes.size() + 1);
}

Split SplitAtNul(const uint8_t* data, std::size_t size) {
  // The length is passed on so that NULs inside the input survive the conversion.
  return SplitAtNul(std::string(reinterpret_cast<const char*>(data), size));
}

Split SplitAtNul(const std::string& bytes) {
  Split split;
  const std::size_t nul = bytes.find('\0');
  // Without a NUL the head is the whole input. Only the first NUL splits: "a", NUL, "b", NUL, "c"
  // leaves a rest that still holds the second. An input ending at its first NUL has an empty rest
  // but has_rest set.
  split.head = bytes.substr(0, nul);
  if (nul != std::string::npos) {
    split.rest = bytes.substr(nul + 1);
    split.has_rest = true;
  }
  return split;
}

}  // namespace fennick_fuzz

// The engine's allocator, replaced: the C heap, with every block's size kept
// so that the checks know where a program ends.
void* re_mem_alloc(std::size_t size) {
  void* block = std::malloc(size);
  if (block != nullptr) {
    // The map's own nodes come from the C++ allocator, so this does not call back into
    // re_mem_alloc. A failed allocation leaves no entry.
    fennick_fuzz::LiveSizes()[block] = size;
  }
  return block;
}

void re_mem_free(void* p) {
  if (p == nullptr) {
    return;
  }
  // The entry goes before the block does, so a second free of the same pointer stops here instead
  // of reaching the C heap.
  if (fennick_fuzz::LiveSizes().erase(p) != 1) {
    std::fprintf(stderr, "fuzz: re_mem_free of a block that re_mem_alloc never handed out\n");
    std::abort();
  }
  std::free(p);
}
