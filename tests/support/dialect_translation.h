// The dialect written as a PCRE2 pattern with the same meaning, by a parser
// of its own: the oracle's half of the comparisons with PCRE2. It stops at an
// expression's first fault, which is also where our compiler must stop, and
// says with which code.
#ifndef FENNICK_TESTS_SUPPORT_DIALECT_TRANSLATION_H
#define FENNICK_TESTS_SUPPORT_DIALECT_TRANSLATION_H

#include <string>

#include "engine/engine.h"

namespace dialect {

struct Translation {
  int expected = RE_OK;  // RE_OK, or the code our compiler must refuse with
  std::string pattern;   // the PCRE2 pattern when expected is RE_OK
  int span_count = 0;    // 1 + number of groups
};

// For PCRE2 compiled with PCRE2_NEVER_UTF | PCRE2_NEVER_UCP: bytes, and
// classes of the C locale.
Translation Translate(const std::string& expression);

}  // namespace dialect

#endif
