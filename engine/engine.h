// The pattern engine's public contract: compile an expression, search a text,
// ask a program's span count, release it, and turn a result code into its text.
// Plain C-style functions, but C++ linkage, so that our regexec never collides
// with the C library's POSIX regexec in a program that links both.
#ifndef FENNICK_ENGINE_ENGINE_H
#define FENNICK_ENGINE_ENGINE_H

#include <cstddef>
#include <cstdint>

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
constexpr int RE_EINTERNAL = -99;

// A compiled program; opaque to callers (its layout is in program.h).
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

// The ten codes with their texts, RE_OK first, then a closing entry whose code
// 1 is a sentinel and whose text formats an unknown code.
constexpr int re_message_count = 11;
extern const re_message re_messages[re_message_count];

// Compiles expr. On RE_OK stores the new program through out; on a negative
// code leaves *out as it was and holds no storage.
int re_compile(re_program** out, const char* expr);

// Searches text. 1: match, spans filled; 0: no match; negative: a code.
// Writes at most nspans entries of spans, nothing when spans is null.
int regexec(const re_program* prog, const char* text, int nspans, re_span* spans);

// The program's group count (1 + number of groups), or RE_EINVAL.
int re_nsubexp(const re_program* prog);

// Returns prog's storage; null is a no-op.
void re_release(re_program* prog);

// Writes the text of code into dst (dstlen bytes, always terminated, the rest
// of the buffer NUL-filled) and returns dst. Writes nothing when dst is null
// or dstlen is below 1. reserved is never read.
char* re_errtext(int code, const void* reserved, char* dst, int dstlen);

// The one allocator of the engine: a null result means no storage; freeing
// null does nothing.
void* re_mem_alloc(std::size_t size);
void re_mem_free(void* p);

// Diagnostic hook: every failure path passes it a fixed text. It does nothing.
void re_diagnose(const char* message);

#endif
