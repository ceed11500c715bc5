// The reference the equivalence harness trusts: a plain recursive backtracker
// over the program format, written apart from the engine's matcher. It plans
// nothing, scans no blocks and keeps no memo: every start from the offset,
// every way in order, every length of a repeat from the longest down.
#ifndef FENNICK_TESTS_SUPPORT_REFERENCE_SEARCH_H
#define FENNICK_TESTS_SUPPORT_REFERENCE_SEARCH_H

#include <cstdint>
#include <vector>

#include "engine/engine.h"

namespace reference {

// What the reference returns for a program it cannot read (a node it does
// not know, a link that leads nowhere): no engine code, so no result to compare.
constexpr int kUnreadable = -1000;

// Searches text (NUL-terminated; length its length or -1) from offset, as
// re_search does. 1: *spans holds every group's span (group_count entries);
// 0: no match; kUnreadable. Recursion goes as deep as the text is long times
// the nodes of a pass, so it is for the short texts of tests only.
int Search(const re_program* prog, const char* text, int32_t length, int32_t offset,
           std::vector<re_span>* spans);

}  // namespace reference

#endif
