// A readable listing of a compiled program, as fennick-cli --dump and the web
// page print it: one node a line (position, opcode, where its link leads,
// operand), then the header.
#ifndef FENNICK_APP_PROGRAM_LISTING_H
#define FENNICK_APP_PROGRAM_LISTING_H

#include <string>
#include <vector>

#include "engine/program.h"

// The opcode's name as program.h spells it, or null for a byte that is none.
const char* OpcodeName(int opcode);

// Walks the code linearly from position 1 to the END node. An operand node of
// ALT, STAR or PLUS follows its owner directly, so it gets its own line.
std::vector<std::string> ProgramListing(const re_program& program);

// The bytes of the program's must-text (empty when none); a folded one, of a
// case-insensitive program, with its letters in lower case.
std::string MustTextBytes(const re_program& program);

// The node at position (a valid node's start) as the listing names it: its
// opcode and operand, e.g. LITERAL "d"; "?" for a byte that is no opcode.
std::string NodeSummary(const re_program& program, int position);

#endif
