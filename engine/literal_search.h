// Finding a literal in a NUL-terminated text or one of known length
// (literal_search.cpp), a program's must-text, and how common a byte is,
// which chooses the bytes a search looks for.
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

// The same when the text's end is known (end = text + length, its NUL):
// blocks are read unaligned and never past end, the two bytes tested first
// are the literal's rarest by a table of byte frequencies, and the NUL test
// rides in the same loads: a NUL before the place found still ends the text.
// A null end is unknown, and find_literal searches. The plain search gives
// the same answers with memchr. The folded pair likewise for a folded literal.
const char* find_literal_within(const char* from, const char* end, const char* literal,
                                std::size_t length);
const char* find_literal_within_plain(const char* from, const char* end, const char* literal,
                                      std::size_t length);
const char* find_literal_folded_within(const char* from, const char* end, const char* lowered,
                                       std::size_t length);
const char* find_literal_folded_within_plain(const char* from, const char* end,
                                             const char* lowered, std::size_t length);

// Where the program's must-text stands first from `from` on, or null; a
// folded one (see re_must_text_folded) in any case of its letters. end as
// for find_literal_within. Every search that rules a text out by the
// must-text asks this, never the must-text's bytes themselves.
struct re_program;
const char* find_must_text(const re_program* prog, const char* from, const char* end);
// A folded must-text is searched for by its first bytes up to this many: it
// only rules texts out, and a longer prefix rules out hardly any more.
constexpr int RE_FOLDED_MUST_MAX = 64;

// Whether find_literal (length_known false) or find_literal_within tests
// blocks of positions in this build, on this processor; else it is its plain twin.
bool literal_search_in_blocks(bool length_known);

// How common a byte is in ordinary text, roughly: 4 (rare) to 40 (the space).
int byte_commonness(unsigned char c);
// From this commonness on, a byte starts so many candidates that a scan for
// the first bytes alone stops too often.
constexpr int RE_COMMON_BYTE = 20;

#endif
