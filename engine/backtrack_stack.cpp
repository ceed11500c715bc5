// The backtracking stack's blocks: the first lives in the match state, the
// rest come from re_mem_alloc, doubling in size, and stay linked until the
// search ends, so stepping back and forth over a boundary allocates nothing.
#include "engine/backtrack_stack.h"

namespace {

// Where a heap block's words begin: past its header, rounded up so that the
// 64-bit words are aligned in the 32-bit build too.
constexpr std::size_t kBlockHeader = (sizeof(re_stack_block) + sizeof(re_frame_word) - 1) /
                                     sizeof(re_frame_word) * sizeof(re_frame_word);

}  // namespace

bool stack_grow(re_backtrack_stack* stack) {
  re_stack_block* current = stack->block;
  current->used = static_cast<std::size_t>(stack->top - stack->floor);
  re_stack_block* next = current->newer;
  if (next == nullptr) {
    const std::size_t doubled = 2 * current->capacity;
    const std::size_t capacity =
        doubled < RE_STACK_BLOCK_MAX_WORDS ? doubled : RE_STACK_BLOCK_MAX_WORDS;
    const std::size_t bytes = kBlockHeader + capacity * sizeof(re_frame_word);
    if (stack->heap_bytes > stack->max_bytes || bytes > stack->max_bytes - stack->heap_bytes) {
      re_diagnose("backtracking stack at its limit");
      return false;
    }
    void* storage = re_mem_alloc(bytes);
    if (storage == nullptr) {
      re_diagnose("out of memory for the backtracking stack");
      return false;
    }
    next = static_cast<re_stack_block*>(storage);
    next->older = current;
    next->newer = nullptr;
    next->words =
        reinterpret_cast<re_frame_word*>(static_cast<unsigned char*>(storage) + kBlockHeader);
    next->capacity = capacity;
    current->newer = next;
    stack->heap_bytes += bytes;
  }
  stack_make_current(stack, next, 0);
  return true;
}

bool stack_step_back_block(re_backtrack_stack* stack) {
  while (stack->top == stack->floor) {
    re_stack_block* older = stack->block->older;
    if (older == nullptr) {
      return false;
    }
    stack_make_current(stack, older, older->used);
  }
  return true;
}

void stack_release_blocks(re_backtrack_stack* stack) {
  re_stack_block* block = stack->first.newer;
  while (block != nullptr) {
    re_stack_block* newer = block->newer;
    re_mem_free(block);
    block = newer;
  }
  stack->first.newer = nullptr;
  stack->heap_bytes = 0;
  stack_make_current(stack, &stack->first, 0);
}
