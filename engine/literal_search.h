// Finding a literal in a NUL-terminated text (literal_search.cpp), and how
// common a byte is, which chooses the bytes a search looks for.
#ifndef FENNICK_ENGINE_LITERAL_SEARCH_H
#define FENNICK_ENGINE_LITERAL_SEARCH_H

#include <cstddef>

// The first place from `from` on where the literal (length bytes, no NUL
// among them) stands in the NUL-terminated text, or null (literal_search.cpp).
// find_literal tests blocks of positions where the machine can; the plain
// search gives the same answers.
const char* find_literal(const char* from, const char* literal, std::size_t length);
const char* find_literal_plain(const char* from, const char* literal, std::size_t length);
// The same for a folded literal: lowered holds its letters in lower case, and
// each matches either case of itself.
const char* find_literal_folded(const char* from, const char* lowered, std::size_t length);
const char* find_literal_folded_plain(const char* from, const char* lowered, std::size_t length);

// How common a byte is in ordinary text, roughly: 4 (rare) to 40 (the space).
int byte_commonness(unsigned char c);
// From this commonness on, a byte starts so many candidates that a scan for
// the first bytes alone stops too often.
constexpr int RE_COMMON_BYTE = 20;

#endif
