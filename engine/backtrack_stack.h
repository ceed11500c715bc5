// The backtracking stack (backtrack_stack.cpp): the pending choices of a
// search in 64-bit frames, on blocks that grow on the heap up to a cap.
#ifndef FENNICK_ENGINE_BACKTRACK_STACK_H
#define FENNICK_ENGINE_BACKTRACK_STACK_H

#include <cstddef>
#include <cstdint>

#include "engine/engine.h"

// The pending choices of a search, on the heap: a way still to try at an ALT,
// the lengths still to try at a STAR or PLUS, and a group node passed whose
// span the caller takes (its position is recorded once the rest of the
// program succeeds). Each frame is one 64-bit word, a STAR or PLUS two;
// positions are 31-bit offsets from the text's start and nodes 15-bit offsets
// into the code. Measured per pass with every span taken: '(ab)*' 24 bytes
// (an ALT and two group frames), '(a|b)*c' 32 (with the inner ALT's); with
// the whole match only, 8 and 16. The same in the 32-bit build.
using re_frame_word = uint64_t;

enum re_frame_kind : unsigned { FRAME_ALT = 0, FRAME_GROUP = 1, FRAME_REPEAT = 2 };

// Words in the block inside the match state: ordinary searches need a few
// dozen frames, so they never allocate one (4 KiB of machine stack).
constexpr std::size_t RE_STACK_FIRST_WORDS = 512;

// Blocks on the heap double from the first block's size up to this one, so
// growth costs few allocations and nothing is ever copied.
constexpr std::size_t RE_STACK_BLOCK_MAX_WORDS = std::size_t{1} << 21;  // 16 MiB

// The most the stack's heap blocks may take. A deeper search ends with
// RE_ENOMEM. 64-bit: 4 GiB, so '(ab)*' matches about 350 MB of text; 32-bit:
// 1 GiB of the 2 GiB address space, about 85 MB, leaving room for the text
// and its copies.
constexpr std::size_t RE_STACK_MAX_BYTES =
    sizeof(void*) >= 8 ? std::size_t{4} << 30 : std::size_t{1} << 30;

struct re_stack_block {
  re_stack_block* older;  // null for the block inside the match state
  re_stack_block* newer;  // a block kept for reuse after the search stepped back
  re_frame_word* words;
  std::size_t capacity;  // words
  std::size_t used;      // words in use, kept while a newer block is current
};

struct re_backtrack_stack {
  re_frame_word* top;    // the next free word of the current block
  re_frame_word* floor;  // its first word
  re_frame_word* limit;  // one past its last word
  re_stack_block* block;
  std::size_t heap_bytes;  // held by blocks on the heap
  std::size_t max_bytes;   // the most they may hold
  re_stack_block first;
  re_frame_word first_words[RE_STACK_FIRST_WORDS];
};

// The cheap operations are inline: a find-all loop of short matches runs
// them once per search, and calls would cost more than they do.
inline void stack_make_current(re_backtrack_stack* stack, re_stack_block* block, std::size_t used) {
  stack->block = block;
  stack->floor = block->words;
  stack->limit = block->words + block->capacity;
  stack->top = block->words + used;
}

inline void stack_init(re_backtrack_stack* stack, std::size_t max_bytes) {
  stack->first.older = nullptr;
  stack->first.newer = nullptr;
  stack->first.words = stack->first_words;
  stack->first.capacity = RE_STACK_FIRST_WORDS;
  stack->first.used = 0;
  stack->heap_bytes = 0;
  stack->max_bytes = max_bytes;
  stack_make_current(stack, &stack->first, 0);
}

// Empties the stack for the next attempt; its heap blocks stay for reuse.
inline void stack_reset(re_backtrack_stack* stack) {
  // From constants, not from the first block's fields: those were just
  // stored, and reading them back would wait for the stores.
  stack->block = &stack->first;
  stack->floor = stack->first_words;
  stack->limit = stack->first_words + RE_STACK_FIRST_WORDS;
  stack->top = stack->first_words;
}

// Makes room for two more words; false when no block can be had (the hook
// says why), which ends the search with RE_ENOMEM.
bool stack_grow(re_backtrack_stack* stack);

bool stack_step_back_block(re_backtrack_stack* stack);

// Makes the newest used word current, stepping back into older blocks;
// false when the stack is empty.
inline bool stack_step_back(re_backtrack_stack* stack) {
  return stack->block->older != nullptr && stack_step_back_block(stack);
}

void stack_release_blocks(re_backtrack_stack* stack);
inline void stack_release(re_backtrack_stack* stack) {
  if (stack->first.newer != nullptr) {
    stack_release_blocks(stack);
  }
}

#endif
