// PCRE2 as the oracle of the comparisons: a translated pattern (see
// dialect_translation.h) compiled for bytes and C-locale classes, searched by
// its interpreter (no JIT, its plainest path) from any offset.
#ifndef FENNICK_TESTS_SUPPORT_PCRE_ORACLE_H
#define FENNICK_TESTS_SUPPORT_PCRE_ORACLE_H

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace pcre_oracle {

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;

// Null, with PCRE2's words and the offset in *error, when it refuses.
Code Compile(const std::string& pattern, std::string* error);

// No result from the oracle (its match limit hit, say): reported as
// kNoAnswer + PCRE2's code, which no search of ours returns.
constexpr int kNoAnswer = -1000;

// Searches text from offset: 1 with span_count entries in *spans (unset
// groups -1), 0 with every entry -1, or below kNoAnswer + 1. match_limit 0
// keeps PCRE2's own.
int Search(const pcre2_code* code, const std::string& text, std::size_t offset, int span_count,
           uint32_t match_limit, std::vector<re_span>* spans);

}  // namespace pcre_oracle

#endif
