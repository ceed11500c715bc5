// Unicode's simple case folding, as the compiler's case-insensitive UTF-8
// mode needs it: the table generated at build time from CaseFolding.txt
// (engine/case_folding.cmake), and the fold of one code point.
#ifndef FENNICK_ENGINE_CASE_FOLDING_H
#define FENNICK_ENGINE_CASE_FOLDING_H

#include <cstdint>

// One simple folding: from folds to to. Sorted by from; each from once.
struct re_fold_pair {
  uint32_t from;
  uint32_t to;
};

extern const re_fold_pair re_fold_pairs[];
extern const int re_fold_pair_count;

// The code point c folds to (c itself when it folds to nothing else).
uint32_t re_simple_fold(uint32_t c);

#endif
