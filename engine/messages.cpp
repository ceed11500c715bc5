// Result-code texts: the message table, re_errtext, the diagnostic hook and
// the small entry points that only read a program's header.
#include <cstdio>
#include <cstring>

#include "engine/program.h"

const re_message re_messages[re_message_count] = {
    {RE_OK, "no errors detected"},
    {RE_EINVAL, "invalid argument"},
    {RE_ETOOBIG, "regular expression too big"},
    {RE_ENOMEM, "out of memory"},
    {RE_EPAREN, "parenteses () not balanced"},
    {RE_ERANGE, "invalid character range"},
    {RE_EBRACKET, "brackets [] not balanced"},
    {RE_EQUANT, "quantifier operator invalid"},
    {RE_EESCAPE, "invalid escape \\ sequence"},
    {RE_ETOOLONG, "text over 2147483647 bytes long"},
    {RE_EINTERNAL, "internal error!"},
    {1, "unknown error code (0x%x)!"},
};

void re_diagnose(const char* /*message*/) {}

char* re_errtext(int code, const void* /*reserved*/, char* dst, int dstlen) {
  if (dst == nullptr || dstlen < 1) {
    return dst;  // nothing to write into; writing dst[dstlen - 1] would land outside
  }
  char scratch[80] = {};
  if (code >= 0) {
    std::strcpy(scratch, re_messages[0].text);
  } else {
    const re_message* entry = &re_messages[1];
    while (entry->code != code && entry->code != 1) {
      ++entry;
    }
    if (entry->code == code) {
      std::strcpy(scratch, entry->text);
    } else {
      // Negate in unsigned arithmetic: INT_MIN stays 0x80000000 without overflow.
      const unsigned magnitude = 0u - static_cast<unsigned>(code);
      std::snprintf(scratch, sizeof scratch, entry->text, magnitude);
    }
  }
  // strncpy fills the rest of the dstlen - 1 bytes with NUL, as callers expect.
  std::strncpy(dst, scratch, static_cast<std::size_t>(dstlen - 1));
  dst[dstlen - 1] = '\0';
  return dst;
}

int re_nsubexp(const re_program* prog) {
  if (prog == nullptr) {
    re_diagnose("NULL argument to re_nsubexp");
    return RE_EINVAL;
  }
  if (prog->code[0] != RE_MAGIC) {
    re_diagnose("corrupted regexp");
    return RE_EINVAL;
  }
  return prog->group_count;
}

void re_release(re_program* prog) { re_mem_free(prog); }
