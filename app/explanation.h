// An expression explained in plain words, from the tree of parts that the
// compiler parsed (re_compile_parsed), so that it agrees with what runs:
// fennick-cli --explain prints it indented, the web page shows it as a tree
// whose parts mark the bytes of the expression they stand for.
#ifndef FENNICK_APP_EXPLANATION_H
#define FENNICK_APP_EXPLANATION_H

#include <string>
#include <vector>

#include "engine/engine.h"

// One line of the explanation. The tree is flattened parent first: a part's
// parts follow it, one level deeper.
struct CExplainedPart {
  std::string m_words;  // e.g. "one or more of", "the literal text \"abc\""
  int m_depth = 0;
  int32_t m_kind = 0;   // RE_PART_*
  int32_t m_start = 0;  // the expression's bytes start..end (one past) it stands for
  int32_t m_end = 0;
  int32_t m_code_start = -1;  // the program's bytes it compiled to
  int32_t m_code_end = -1;
};

struct CExplanation {
  int m_result = RE_OK;  // the compiler's; negative: nothing explained
  re_compile_detail m_detail{-1, nullptr};
  std::vector<CExplainedPart> m_parts;
};

// Compiles expression with options (RE_OPT_* bits) and explains what was
// parsed, in the options' words. Alternations of one branch and branches
// outside a choice are left out: their pieces stand in their place.
CExplanation ExplainExpression(const std::string& expression, unsigned options = 0);

// The lines of fennick-cli --explain: each part indented two spaces a level,
// then, in a column, the bytes of the expression it stands for.
std::vector<std::string> ExplanationLines(const std::string& expression,
                                          const CExplanation& explanation);

// The explanation as JSON: {"parts":[{"words":W,"kind":K,"start":S,"end":E,
// "code_start":C,"code_end":D,"parts":[...]}...]}, or {"error":{"code":C,
// "message":M,"offset":O,"detail":D}}. Words are UTF-8 where their bytes are,
// any other byte above 0x7F is written \u00NN.
std::string ExplanationJson(const CExplanation& explanation);

#endif
