// The pattern engine's public contract: compile an expression, search a text
// (from its start or from an offset, with what the search did if asked), ask
// a program's span count, release it, and turn a result code into its text.
// Plain C-style functions, but C++ linkage, so that our regexec never collides
// with the C library's POSIX regexec in a program that links both.
#ifndef FENNICK_ENGINE_ENGINE_H
#define FENNICK_ENGINE_ENGINE_H

#include <cstddef>
#include <cstdint>

#include "engine/export.h"

// Result codes. Zero or positive values mean what the entry point says;
// every negative value is one of these.
constexpr int RE_OK = 0;
constexpr int RE_EINVAL = -1;
constexpr int RE_ETOOBIG = -2;
constexpr int RE_ENOMEM = -3;
constexpr int RE_EPAREN = -4;
constexpr int RE_ERANGE = -5;
constexpr int RE_EBRACKET = -6;
constexpr int RE_EQUANT = -7;
constexpr int RE_EESCAPE = -8;
// A text longer than INT32_MAX bytes, whose offsets no span can hold.
constexpr int RE_ETOOLONG = -9;
constexpr int RE_EINTERNAL = -99;

// A compiled program; opaque to callers (its layout is in program.h).
// Threads: a search never writes its program, so any number of threads may
// search one program at once. Every search keeps its own state (memo, set
// tables, backtracking stack); the engine's tables are constants, and its one
// run-time fact (whether the processor has AVX2) is set under C++'s
// thread-safe initialisation of statics. Compiling and releasing touch only
// their own program, so they are safe alongside any work on other programs;
// releasing a program while a search of it runs is not.
struct re_program;

// One entry of a span array: byte offsets into the searched text, end one past
// the last matched character, -1 meaning unset. Entry 0 is the whole match.
struct re_span {
  int32_t start;
  int32_t end;
};

// One row of the message table.
struct re_message {
  int code;
  const char* text;
};

// The eleven codes with their texts, RE_OK first, then a closing entry whose
// code 1 is a sentinel and whose text formats an unknown code.
constexpr int re_message_count = 12;
FENNICK_API extern const re_message re_messages[re_message_count];

// Compiles expr. On RE_OK stores the new program through out; on a negative
// code leaves *out as it was and holds no storage.
FENNICK_API int re_compile(re_program** out, const char* expr);

// Searches text. 1: match, spans filled; 0: no match; negative: a code.
// Writes at most nspans entries of spans, nothing when spans is null.
FENNICK_API int regexec(const re_program* prog, const char* text, int nspans, re_span* spans);

// Why a search found no match, for a caller that asks (re_search_stats::why).
constexpr int RE_WHY_NONE = 0;       // it matched, or ended with a negative code
constexpr int RE_WHY_MUST_TEXT = 1;  // the text from the offset never holds the must-text
constexpr int RE_WHY_NO_START = 2;   // no position from the offset can begin a match
constexpr int RE_WHY_FURTHEST = 3;   // attempts were made: furthest_* say how far one got

// What one search did, filled by re_search when the caller passes a record.
// A failure is a node rejecting the text at a position p during an attempt
// that started at s: a LITERAL at its first differing byte, an assertion at
// its position, a length of a STAR or PLUS that the following literal's first
// byte rules out as that literal's failure there. Only failures with p > s
// count: an attempt that consumed nothing tells nothing. A search with a
// record attempts every start that a literal compared beforehand would spare,
// so the same matches are found and those failures are seen.
struct re_search_stats {
  int64_t attempts;           // start positions at which an attempt was made
  int64_t steps;              // nodes executed, over all attempts
  int memo_used;              // 1 when the failure memo stepped in
  std::size_t memo_bytes;     // the storage it held at its largest
  int64_t deepest_backtrack;  // most pending choices held at once
  int why;                    // RE_WHY_*; RE_WHY_NONE after a match
  int32_t furthest_offset;    // RE_WHY_FURTHEST: the greatest offset up to which an
                              // attempt had matched the text when it failed
  int32_t furthest_node;      // the node whose failure there came last, as its position
                              // in the code (code[0] is the magic byte); -1 when none
};

// Searches text from offset: ^ still means the text's start, \< and \> see the
// byte before offset, and spans count from the text's start. length is the
// text's length (the byte at text[length] is its NUL), or -1 to have it
// measured; an offset outside 0..length is RE_EINVAL. Results as regexec's.
// Offsets are 32-bit: a measured text longer than INT32_MAX bytes ends the
// search with RE_ETOOLONG as soon as it would report or pass a position
// beyond that (a match that ends before it is found as in any text).
// stats, when not null, is filled whatever the result; a search without it
// costs exactly what regexec costs.
FENNICK_API int re_search(const re_program* prog, const char* text, int32_t length, int32_t offset,
                          int nspans, re_span* spans, re_search_stats* stats);

// What one search did, step by step (re_search_traced). A step is one node
// executed, as re_search_stats::steps counts them; its event says how the
// node went: it let the text through (MATCHED), it rejected the text and
// no choice was left, so the attempt at that start failed (FAILED), it
// rejected the text and the search went back to the newest choice still
// open (BACKTRACKED: the next step is that choice's next way), or it was the
// END that completes the match (ENDED).
constexpr int32_t RE_STEP_MATCHED = 0;
constexpr int32_t RE_STEP_FAILED = 1;
constexpr int32_t RE_STEP_BACKTRACKED = 2;
constexpr int32_t RE_STEP_ENDED = 3;

struct re_trace_step {
  int32_t node;    // the node's position in the code (code[0] is the magic byte)
  int32_t offset;  // the text's offset where the node was executed
  int32_t event;   // RE_STEP_*
};

// The caller's buffer: the first capacity steps are recorded, every step is
// counted. total == the search's stats.steps.
struct re_trace {
  re_trace_step* steps;
  int64_t capacity;
  int64_t recorded;  // filled in: min(total, capacity)
  int64_t total;     // filled in
};

// What a viewer of a search keeps: enough for searches worth stepping through,
// 1.2 MB of steps.
constexpr int64_t RE_TRACE_STEPS_KEPT = 100000;

// re_search, recording each step into trace (when not null; a negative
// capacity, or steps null with a capacity, is RE_EINVAL). The search is the
// one a statistics record gets, whether or not stats is given. A separate
// instantiation of the matcher: re_search pays nothing for it.
FENNICK_API int re_search_traced(const re_program* prog, const char* text, int32_t length,
                                 int32_t offset, int nspans, re_span* spans, re_search_stats* stats,
                                 re_trace* trace);

// A prepared matcher: a program's search plan, worked out once (the start
// plan, the first node, the shape shortcuts, the first-byte scan) and the
// strategy chosen for it, so that repeated searches skip that work. Never
// written after re_prepare: any number of threads may share one. The program
// must outlive its matchers.
struct re_matcher;
// One thread's working memory for searches, reused between them: used by one
// thread at a time, with any matcher. What it keeps between searches (the
// strategies' caches) is at most RE_SCRATCH_MAX_BYTES beside its own small
// record, and re_scratch_release returns all of it. The lazy DFA's cache for
// one matcher is at most 2 MiB of states and work buffers in proportion to
// the program; when its states fill it, it starts over.
struct re_scratch;
constexpr std::size_t RE_SCRATCH_MAX_BYTES = std::size_t{8} << 20;

// RE_OK and the matcher through out; RE_EINVAL for a null or damaged program,
// RE_ENOMEM; on a code *out stays as it was.
FENNICK_API int re_prepare(re_matcher** out, const re_program* prog);
FENNICK_API void re_matcher_release(re_matcher* m);  // null: no-op
FENNICK_API int re_scratch_new(re_scratch** out);    // RE_OK, RE_ENOMEM
FENNICK_API void re_scratch_release(re_scratch* s);  // null: no-op
// re_search on the matcher's program: the same results, the same span entries
// written, the same statistics. A null scratch: the call uses its own.
FENNICK_API int re_find(const re_matcher* m, re_scratch* scratch, const char* text, int32_t length,
                        int32_t offset, int nspans, re_span* spans, re_search_stats* stats);
// The name of the strategy re_prepare chose, as --stats shows it ("literal",
// "first byte", "general scan", ...); "" for null.
FENNICK_API const char* re_matcher_strategy(const re_matcher* m);

// Where and why re_compile_detailed stopped, for a caller that shows it.
struct re_compile_detail {
  int32_t offset;      // the expression's byte at which the compiler stopped; -1 if none
  const char* detail;  // the compiler's own words (a static text), or null on success
};

// re_compile, and on failure the offset and the compiler's own text as well.
FENNICK_API int re_compile_detailed(re_program** out, const char* expr, re_compile_detail* detail);

// Search options, compiled into the program; 0 is re_compile's program.
constexpr unsigned RE_OPT_ICASE = 1;      // letters match either case
constexpr unsigned RE_OPT_UTF8 = 2;       // the expression and the texts are UTF-8
constexpr unsigned RE_OPT_MULTILINE = 4;  // ^ and $ at every line's start and end too

// re_compile_detailed with options; an unknown option bit is RE_EINVAL.
FENNICK_API int re_compile_with(re_program** out, const char* expr, unsigned options,
                                re_compile_detail* detail);

// The parts of an expression as the compiler parsed it (re_compile_parsed),
// so that what explains an expression agrees with what runs. The tree
// follows the grammar: an alternation holds branches, a branch holds
// pieces, a repeat holds its atom, a group holds an alternation.
constexpr int32_t RE_PART_ALTERNATION = 0;  // branches between "|", tried in order
constexpr int32_t RE_PART_BRANCH = 1;       // pieces in a row; none: it matches the empty text
constexpr int32_t RE_PART_GROUP = 2;        // "(...)"; value: the group's number
constexpr int32_t RE_PART_STAR = 3;         // its one part, "*": zero or more times
constexpr int32_t RE_PART_PLUS = 4;         // "+": one or more times
constexpr int32_t RE_PART_OPTIONAL = 5;     // "?": once or not at all
constexpr int32_t RE_PART_LITERAL = 6;      // a run of ordinary characters, or one escaped
constexpr int32_t RE_PART_ANY = 7;          // "."
constexpr int32_t RE_PART_SET = 8;          // "[...]"
constexpr int32_t RE_PART_NOT_SET = 9;      // "[^...]"
constexpr int32_t RE_PART_CLASS = 10;       // "\d" and the like; value: the class's index, or
                                            // its complement ~index for an upper-case letter
constexpr int32_t RE_PART_LINE_START = 11;  // "^"
constexpr int32_t RE_PART_LINE_END = 12;    // "$"
constexpr int32_t RE_PART_WORD_START = 13;  // "\<"
constexpr int32_t RE_PART_WORD_END = 14;    // "\>"

struct re_parse_part {
  int32_t kind;    // RE_PART_*
  int32_t parent;  // the index of the part it is in; -1 for the whole expression
  int32_t start;   // the expression's bytes start..end (one past) that it stands for
  int32_t end;
  int32_t value;       // see the kinds; 0 otherwise
  int32_t code_start;  // the program's bytes code_start..code_end (one past) that it
  int32_t code_end;    // compiled to, positions as nodes have them; a part's code holds
                       // its parts' code, so the innermost part holding a node made it
};

// The caller's buffer. Parts come parent first (pre-order); those past
// capacity are counted, not stored.
struct re_parse_tree {
  re_parse_part* parts;
  int32_t capacity;
  int32_t count;  // filled in: the parts of the expression
};

// re_compile_with, filling tree (when not null) with what was parsed. On a
// failure count is 0; a negative capacity, or parts null with a capacity, is
// RE_EINVAL.
FENNICK_API int re_compile_parsed(re_program** out, const char* expr, unsigned options,
                                  re_compile_detail* detail, re_parse_tree* tree);

// The program's group count (1 + number of groups), or RE_EINVAL.
FENNICK_API int re_nsubexp(const re_program* prog);

// Returns prog's storage; null is a no-op.
FENNICK_API void re_release(re_program* prog);

// Writes the text of code into dst (dstlen bytes, always terminated, the rest
// of the buffer NUL-filled) and returns dst. Writes nothing when dst is null
// or dstlen is below 1. reserved is never read.
FENNICK_API char* re_errtext(int code, const void* reserved, char* dst, int dstlen);

// The one allocator of the engine: a null result means no storage; freeing
// null does nothing.
FENNICK_API void* re_mem_alloc(std::size_t size);
FENNICK_API void re_mem_free(void* p);

// Diagnostic hook: every failure path passes it a fixed text. It does nothing.
FENNICK_API void re_diagnose(const char* message);

#endif
