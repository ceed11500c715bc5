// The lazy DFA, private to the engine: a program compiled once into a small
// NFA over its nodes (and its reverse), whose DFA states are built on demand,
// one transition at a time, into a cache that the caller holds.
//
// The contract:
// - Results. re_dfa_find_end gives the end of the match that the backtracker
//   (re_search) reports for the same text and offset: the leftmost start,
//   then the first way through the program. The NFA threads of a state are
//   kept in the order of the backtracker's choices, and a thread reaching END
//   drops every later one, so the first way wins. re_dfa_find_start runs the
//   reverse automaton from a known end back to the offset and gives the
//   leftmost start of a match ending there, which is that match's start.
// - Assertions. A state knows what the byte behind it was (the look-behind
//   flags: the text's start, a word character, a line feed); an assertion
//   about the byte ahead is checked when the state's transition on that byte
//   is built. The text ends at its first NUL from the offset, as for the
//   backtracker: no node consumes a NUL, and $ holds before it.
// - Memory. A cache holds the states of one automaton at a time (it starts
//   over when handed another) in at most its bound of bytes, plus work
//   buffers in proportion to the program. When full, it is emptied and the
//   search goes on; when that happens too often for the progress made, the
//   search gives up (RE_DFA_GAVE_UP) and the caller uses the backtracker.
// - Threads. A re_dfa is never written after re_dfa_build; a cache belongs to
//   one thread at a time.
#ifndef FENNICK_ENGINE_LAZY_DFA_H
#define FENNICK_ENGINE_LAZY_DFA_H

#include <cstddef>
#include <cstdint>

#include "engine/program.h"

// A program's automata; opaque (lazy_dfa.cpp).
struct re_dfa;

// The cache's bound: the default holds thousands of states of an ordinary
// expression; the smallest still holds a few dozen, enough to make progress
// on any expression the DFA takes (tests search with it to reach the resets).
constexpr std::size_t RE_DFA_CACHE_DEFAULT_BYTES = std::size_t{2} << 20;
constexpr std::size_t RE_DFA_CACHE_MIN_BYTES = std::size_t{4} << 10;

// A search's answer besides 1 (found), 0 (none) and RE_ENOMEM.
constexpr int RE_DFA_GAVE_UP = 2;

// One thread's states; fill with re_dfa_cache_init, empty with
// re_dfa_cache_release. The fields are the DFA's own.
struct re_dfa_cache {
  std::size_t bound;        // bytes the states may take
  uint64_t owner;           // the automaton whose states these are (re_dfa's id); 0: none
  uint32_t* words;          // the states: transitions, then what the state is
  std::size_t capacity;     // words allocated
  std::size_t used;         // words in use
  uint32_t* heads;          // the hash table of states
  std::size_t head_count;   // a power of two
  uint32_t starts[3][16];   // start states: forward, reverse, reverse from the literal; by anchoring and look
  int32_t* work;            // closure buffers, sized for the owner's NFA
  std::size_t work_words;
  int64_t resets;           // times the cache was emptied, over its life
  int64_t states_built;     // states made since the last reset
  uint32_t generation;      // marks of the closure's visited sets
  bool placed;              // in storage the caller holds (re_dfa_cache_place)
  int32_t give_ups;         // searches given up in a row (re_dfa_cache_note)
  int32_t resting;          // searches left to the backtracker alone
};

void re_dfa_cache_init(re_dfa_cache* cache, std::size_t bound);
void re_dfa_cache_release(re_dfa_cache* cache);  // a placed cache: nothing to do

// A cache in one block of storage that the caller holds, for one automaton:
// its work buffers, hash heads and states all lie in it and it allocates
// nothing. re_dfa_cache_block_bytes gives the size for states of state_bytes
// (at least RE_DFA_CACHE_MIN_BYTES); a block of at least that many bytes of
// this dfa's, aligned for uint32_t, is placed with re_dfa_cache_place, which
// starts it empty.
std::size_t re_dfa_cache_block_bytes(const re_dfa* dfa, std::size_t state_bytes);
void re_dfa_cache_place(re_dfa_cache* cache, const re_dfa* dfa, void* storage, std::size_t bytes);

// Builds prog's automata. RE_OK and *out; RE_ENOMEM; RE_EINVAL when the DFA
// does not take the program (a node it cannot vouch for, as a damaged program
// has): the backtracker then answers every search. A program of UTF-8 nodes
// (STRAY_BYTE, ANY_CHAR_BUT) is read as if the text were valid UTF-8; a
// search whose bytes read hold a stray byte gives up (RE_DFA_GAVE_UP).
int re_dfa_build(re_dfa** out, const re_program* prog);
void re_dfa_release(re_dfa* dfa);  // null: no-op

// Whether every match ends at the text's end ($ before END on every way):
// re_dfa_find_start from that end then finds the match alone.
bool re_dfa_ends_at_text_end(const re_dfa* dfa);

// The program's repeated groups (its loops back) and its repetitions of one
// character (STAR, PLUS): what tells whether backtracking it can grow with
// the text.
int32_t re_dfa_repeated_groups(const re_dfa* dfa);
int32_t re_dfa_repetitions(const re_dfa* dfa);

// The end of the leftmost-first match starting at offset or later (anchored:
// at offset only), into *end. text is NUL-terminated; the search reads no
// further than its first NUL from offset. 1, 0, RE_DFA_GAVE_UP, RE_ENOMEM.
int re_dfa_find_end(const re_dfa* dfa, re_dfa_cache* cache, const char* text, int32_t offset,
                    bool anchored, int32_t* end);

// The least start from offset up to end of a match that ends at end, into
// *start. 1, 0, RE_DFA_GAVE_UP, RE_ENOMEM.
int re_dfa_find_start(const re_dfa* dfa, re_dfa_cache* cache, const char* text, int32_t offset,
                      int32_t end, int32_t* start);

// Whether the program has a literal that every way passes once, and whose
// first byte nothing before it reads: re_dfa_search_inner then serves it.
bool re_dfa_has_inner_literal(const re_dfa* dfa);

// The whole leftmost-first match from offset, for a program with such a
// literal: the literal's places found by a literal search (first_at: the
// program's must-text's first place from offset, when known, else null), the start by the reverse
// automaton back from there, the end forward from the start. 1 with *match
// set, 0, RE_DFA_GAVE_UP, RE_ENOMEM.
int re_dfa_search_inner(const re_dfa* dfa, re_dfa_cache* cache, const char* text, int32_t length,
                        int32_t offset, const char* first_at, re_span* match);

// The whole leftmost-first match from offset: the end forward, then the start
// backward (or, for a program whose matches all end at the text's end, the
// start backward from there alone). 1 with *match set, 0, RE_DFA_GAVE_UP,
// RE_ENOMEM.
int re_dfa_search(const re_dfa* dfa, re_dfa_cache* cache, const char* text, int32_t length,
                  int32_t offset, re_span* match);
// The same when no NUL stands from offset up to nul_free_to (as up to the
// place where the must-text was found): a program whose matches all end at
// the text's end looks for the text's end from there on. Null: unknown.
int re_dfa_search_past(const re_dfa* dfa, re_dfa_cache* cache, const char* text, int32_t length,
                       int32_t offset, const char* nul_free_to, re_span* match);

// After a search, re_dfa_cache_note tells the cache its answer: when the DFA
// has given up on several searches in a row, the next ones go to the
// backtracker alone for a while (re_dfa_cache_rests says so, counting one
// down), since a text that defeats the cache once mostly goes on doing so.
bool re_dfa_cache_rests(re_dfa_cache* cache);
void re_dfa_cache_note(re_dfa_cache* cache, int result);

// A search as re_search answers it (without the record): the DFA finds the
// match's span; the backtracker then fills the groups, from the match's start,
// only when more than the whole match is asked for; it answers alone when the
// DFA gives up, and for a while after the DFA has given up on several
// searches in a row. RE_ENOMEM when the cache gets no storage.
int re_dfa_find(const re_program* prog, const re_dfa* dfa, re_dfa_cache* cache, const char* text,
                int32_t length, int32_t offset, int nspans, re_span* spans);

#endif
