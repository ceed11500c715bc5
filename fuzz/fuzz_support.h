// Shared parts of the fuzz targets: an allocator that knows each program's
// block size and counts live blocks, a structural check of compiled programs,
// span checks, and the way an input's bytes are split into its parts.
#ifndef FENNICK_FUZZ_FUZZ_SUPPORT_H
#define FENNICK_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace fennick_fuzz {

// ---- the allocator behind re_mem_alloc -------------------------------------

// Code bytes of a live program, from the size its block was requested with.
std::size_t CodeSize(const re_program* prog);
int LiveBlocks();

// ---- faults --------------------------------------------------------------

// Prints what went wrong with the input's parts, then aborts, so that
// libFuzzer keeps the input as a reproducer.
[[noreturn]] void Fault(const std::string& what, const std::string& expression,
                        const std::string& text);

// ---- compiled programs -----------------------------------------------------

// The offsets from the code's start of every node reachable from the first.
struct ProgramShape {
  std::string fault;       // empty when the program is sound
  std::vector<int> nodes;  // reachable nodes in ascending order
};

// Every reachable node has an opcode from the table, its operand and links
// lie inside the block, STAR and PLUS repeat one single-character node, group
// numbers lie within the count, END is the last node, the nodes tile the code
// exactly, and the hints are the ones the compiler rules give.
ProgramShape CheckProgram(const re_program* prog);

// ---- searches --------------------------------------------------------------

// Written into spans before a search, so that untouched entries show.
constexpr re_span kUntouched = {-7, -7};

// What is wrong with the spans a search left (empty when nothing is): with
// result 1, entry 0 set inside the text and every group unset or inside the
// match; otherwise every entry unset, or every entry untouched when the
// must-text prefilter refused the text. Entries past span_count untouched.
std::string CheckSpans(const re_program* prog, const std::string& text, int result,
                       const std::vector<re_span>& spans, int span_count);

// ---- input layout ----------------------------------------------------------

// The input's bytes up to the first NUL (or all of them), and what follows it.
struct Split {
  std::string head;
  std::string rest;
  bool has_rest = false;
};
Split SplitAtNul(const uint8_t* data, std::size_t size);
Split SplitAtNul(const std::string& bytes);

// A NUL-terminated copy in a block of exactly its length + 1, so that ASan
// sees any read past the terminating NUL (a std::string's spare capacity, or
// its inline buffer, would hide it).
class ExactText {
 public:
  explicit ExactText(const std::string& bytes);
  const char* get() const { return block_.get(); }

 private:
  std::unique_ptr<char[]> block_;
};

}  // namespace fennick_fuzz

#endif
