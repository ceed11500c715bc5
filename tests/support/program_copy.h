// Programs a test may damage: a copy of a compiled program in a block of
// exactly its size, so that a read past its code shows under ASan, and where
// each of its nodes begins, operand nodes included.
#ifndef FENNICK_TESTS_SUPPORT_PROGRAM_COPY_H
#define FENNICK_TESTS_SUPPORT_PROGRAM_COPY_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/program.h"

namespace program_copy {

// The copy owns its block; its must-text points into the copy.
class ProgramCopy {
 public:
  ProgramCopy(const re_program* prog, std::size_t code_size)
      : block_(new unsigned char[re_program_header_size + code_size]) {
    std::memcpy(block_.get(), static_cast<const void*>(prog), re_program_header_size + code_size);
    if (prog->must_text != nullptr) {
      const auto offset = reinterpret_cast<const unsigned char*>(prog->must_text) - prog->code;
      get()->must_text = reinterpret_cast<const char*>(get()->code + offset);
    }
  }
  re_program* get() const { return reinterpret_cast<re_program*>(block_.get()); }

 private:
  std::unique_ptr<unsigned char[]> block_;
};

// Where each node begins, in code order.
inline std::vector<std::size_t> NodeStarts(const re_program* prog, std::size_t code_size) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 1; at + RE_NODE_HEADER <= code_size;) {
    starts.push_back(at);
    const unsigned char* node = prog->code + at;
    const int opcode = re_opcode_of(node);
    std::size_t size = RE_NODE_HEADER;
    if (opcode == IN_SET || opcode == NOT_IN_SET || opcode == LITERAL) {
      size += std::strlen(reinterpret_cast<const char*>(re_operand(node))) + 1;
    } else if (opcode == CLASS || opcode == GROUP_OPEN || opcode == GROUP_CLOSE) {
      size += 1;
    }
    at += size;
  }
  return starts;
}

}  // namespace program_copy

#endif
