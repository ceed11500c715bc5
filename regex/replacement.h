// Replacement templates: "$0" to "$99" and "${N}" stand for a group's text,
// "$$" for a dollar sign, anything else for itself. A template is parsed once
// against the expression's group count and then expanded for each match;
// the matches are taken as NextSearchOffset steps from one to the next.
#ifndef FENNICK_REGEX_REPLACEMENT_H
#define FENNICK_REGEX_REPLACEMENT_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"

// A template that cannot be used: where in it and why. Thrown by
// CRegExp::Replace; owns its message.
class FENNICK_API CReplacementException {
 public:
  CReplacementException(int offset, std::string message)
      : m_offset(offset), m_message(std::move(message)) {}
  int GetOffset() const noexcept { return m_offset; }
  const std::string& GetMessage() const noexcept { return m_message; }

 private:
  int m_offset;
  std::string m_message;
};

// Where the search after a match begins when every match is taken (as
// fennick-cli --all and CRegExp::Replace take them): at the match's end, or
// after an empty match one byte further, with RE_OPT_UTF8 in options past
// the whole character there.
FENNICK_API int32_t NextSearchOffset(const std::string& text, const re_span& match,
                                     unsigned options);

class FENNICK_API CReplacementTemplate {
 public:
  // Parses text for an expression of group_count spans (1 + its groups). A
  // "$" that is followed by no group number, "{N}" or "$", or a group the
  // expression lacks, makes the template invalid: the first such fault in
  // the template counts, at the offset of its "$".
  CReplacementTemplate(const std::string& text, int group_count);

  bool IsValid() const { return m_error_offset < 0; }
  int ErrorOffset() const { return m_error_offset; }  // -1 when valid
  const std::string& ErrorMessage() const { return m_error; }

  // The template for one match: spans as a search fills them, indexed by
  // group; a group that took no part (or lies beyond nspans) gives nothing.
  // Call only on a valid template.
  std::string Expand(const std::string& text, const re_span* spans, int nspans) const;
  // The same appended to out, for a text of length bytes at text (a window
  // of a longer one, say), which the spans count from.
  void AppendExpansion(std::string& out, const char* text, std::size_t length,
                       const re_span* spans, int nspans) const;

  // The whole text with each match in matches (span arrays, left to right,
  // none overlapping) replaced by its expansion.
  std::string ReplaceMatches(const std::string& text,
                             const std::vector<std::vector<re_span>>& matches) const;

 private:
  void Fail(int offset, std::string message);

  // The pieces in order, each a literal run start..end of m_literals, or with
  // start kGroupPiece a group, whose number is end. (A span, not a type of
  // its own: a type of this class's would be exported with its templates.)
  static constexpr int32_t kGroupPiece = -1;
  std::string m_literals;
  std::vector<re_span> m_pieces;
  int m_error_offset = -1;
  std::string m_error;
};

#endif
