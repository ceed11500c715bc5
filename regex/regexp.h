// The regex object: one compiled expression, its own copy of the last searched
// text and one span per group. Every negative engine result becomes a thrown
// CRegExpException carrying the code.
#ifndef FENNICK_REGEX_REGEXP_H
#define FENNICK_REGEX_REGEXP_H

#include <string>
#include <vector>

#include "engine/engine.h"
#include "regex/replacement.h"

// The one exception type of the regex object: a negative engine result code.
// Thrown by value; owns nothing.
class FENNICK_API CRegExpException {
 public:
  explicit CRegExpException(int code) noexcept : m_code(code) {}

  // The code's message text, as the engine words it.
  std::string GetErrorMessage() const;
  int GetCode() const noexcept { return m_code; }

 private:
  int m_code;
};

// One compiled expression, with its prepared matcher and a scratch for its
// searches. Not copyable: a program has exactly one owner.
class FENNICK_API CRegExp {
 public:
  // Compiles expression. Throws CRegExpException for a negative engine code;
  // bad_alloc passes through unchanged. A throwing constructor leaves nothing
  // allocated.
  explicit CRegExp(const char* expression);
  // The same with search options, RE_OPT_* bits (engine.h); 0 is the above.
  CRegExp(const char* expression, unsigned options);
  ~CRegExp();

  CRegExp(const CRegExp&) = delete;
  CRegExp& operator=(const CRegExp&) = delete;

  // Copies text, unsets every span and searches the copy. True on a match.
  bool Match(const std::string& text);

  // Whether span index took part in the last match; false when out of range.
  bool IsMatched(unsigned int index) const;
  // The text of span index, or empty when out of range or unset.
  std::string GetMatch(unsigned int index) const;
  // The number of spans: 1 + the number of groups.
  int GetMatchCount() const;
  void ResetMatches();

  // text with every match (every false: the first) replaced by replacement,
  // a template as regex/replacement.h describes it. Matches are found left to
  // right, none overlapping: the next search starts where a match ended, one
  // byte further after an empty one. Afterwards the spans are the last
  // match's. Throws CReplacementException for an unusable template (nothing
  // searched), CRegExpException for a negative engine code.
  std::string Replace(const std::string& text, const std::string& replacement, bool every = true);

 private:
  static void CheckResult(int code);
  void ReleaseEngineParts();
  // Sizes the spans for the program just compiled; releases it on a throw.
  void TakeProgram();

  re_program* m_program;
  re_matcher* m_matcher;  // m_program's, released before it
  re_scratch* m_scratch;
  unsigned m_options = 0;  // what it was compiled with
  std::string m_text;
  std::vector<re_span> m_spans;
};

// The substring rule of GetMatch: a negative start or length counts as 0, and
// the part is cut to the text, so an out-of-range request yields what is left
// of it (possibly nothing) instead of failing.
FENNICK_API std::string ClampedSubstring(const std::string& text, long long start,
                                         long long length);

#endif
