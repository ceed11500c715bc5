// Parsing and expanding replacement templates. A parsed template is a list of
// pieces, each a literal run or a group reference, so an expansion only copies.
#include "regex/replacement.h"

#include <cstddef>
#include <cstdio>
#include <utility>

namespace {

// "$N" takes at most this many digits: "$123" is group 12, then "3".
constexpr int kShortReferenceDigits = 2;

// A "${N}" number stops growing here, far above any group count, so that a
// long run of digits cannot overflow; it is then a group the expression lacks.
constexpr int kGroupNumberCeiling = 1000000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t NextSearchOffset(const std::string& text, const re_span& match, unsigned options) {
  const int32_t at = match.end;
  if (match.end > match.start) {
    return at;
  }
  if ((options & RE_OPT_UTF8) == 0) {
    return at + 1;
  }
  // A lead byte's sequence length; a stray byte is a character of its own.
  const auto size = static_cast<int32_t>(text.size());
  const auto lead = static_cast<unsigned char>(at < size ? text[static_cast<std::size_t>(at)] : 0);
  const int32_t width = lead >= 0xF5   ? 1
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC2 ? 2
                                       : 1;
  int32_t i = 1;
  while (i < width && at + i < size &&
         (static_cast<unsigned char>(text[static_cast<std::size_t>(at + i)]) & 0xC0) == 0x80) {
    ++i;
  }
  return at + (i == width ? width : 1);
}

CReplacementTemplate::CReplacementTemplate(const std::string& text, int group_count) {
  std::size_t literal_from = 0;  // the literal run being collected starts here in m_literals
  auto flush_literal = [&]() {
    if (m_literals.size() > literal_from) {
      m_pieces.push_back(
          re_span{static_cast<int32_t>(literal_from), static_cast<int32_t>(m_literals.size())});
      literal_from = m_literals.size();
    }
  };
  auto literal = [&](char c) { m_literals += c; };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '$') {
      literal(c);
      ++i;
      continue;
    }
    const int dollar = static_cast<int>(i);
    const char after = i + 1 < text.size() ? text[i + 1] : '\0';
    if (i + 1 < text.size() && after == '$') {
      literal('$');
      i += 2;
      continue;
    }
    int group = 0;
    if (i + 1 < text.size() && IsDigit(after)) {
      std::size_t j = i + 1;
      for (int digits = 0; digits < kShortReferenceDigits && j < text.size() && IsDigit(text[j]);
           ++digits, ++j) {
        group = group * 10 + (text[j] - '0');
      }
      i = j;
    } else if (i + 1 < text.size() && after == '{') {
      std::size_t j = i + 2;
      while (j < text.size() && IsDigit(text[j])) {
        group = group * 10 + (text[j] - '0');
        if (group > kGroupNumberCeiling) {
          group = kGroupNumberCeiling;
        }
        ++j;
      }
      if (j == i + 2 || j == text.size() || text[j] != '}') {
        Fail(dollar, "\"${\" must be followed by a group number and \"}\"");
        return;
      }
      i = j + 1;
    } else {
      Fail(dollar, "\"$\" must be followed by a group number, \"{\" or \"$\"");
      return;
    }
    if (group >= group_count) {
      char number[16];
      std::snprintf(number, sizeof number, "%d", group);
      Fail(dollar, std::string("the expression has no group ") + number);
      return;
    }
    flush_literal();
    m_pieces.push_back(re_span{kGroupPiece, group});
  }
  flush_literal();
}

void CReplacementTemplate::Fail(int offset, std::string message) {
  m_pieces.clear();
  m_literals.clear();
  m_error_offset = offset;
  m_error = std::move(message);
}

std::string CReplacementTemplate::Expand(const std::string& text, const re_span* spans,
                                         int nspans) const {
  std::string out;
  AppendExpansion(out, text.data(), text.size(), spans, nspans);
  return out;
}

void CReplacementTemplate::AppendExpansion(std::string& out, const char* text, std::size_t length,
                                           const re_span* spans, int nspans) const {
  for (const re_span& piece : m_pieces) {
    if (piece.start != kGroupPiece) {
      out.append(m_literals, static_cast<std::size_t>(piece.start),
                 static_cast<std::size_t>(piece.end - piece.start));
      continue;
    }
    if (piece.end >= nspans) {
      continue;
    }
    const re_span& span = spans[piece.end];
    if (span.start >= 0 && span.end >= span.start && static_cast<std::size_t>(span.end) <= length) {
      out.append(text + span.start, static_cast<std::size_t>(span.end - span.start));
    }
  }
}

std::string CReplacementTemplate::ReplaceMatches(
    const std::string& text, const std::vector<std::vector<re_span>>& matches) const {
  std::string out;
  std::size_t copied = 0;  // text before this offset is in out already
  for (const std::vector<re_span>& spans : matches) {
    if (spans.empty() || spans[0].start < 0 || static_cast<std::size_t>(spans[0].start) < copied) {
      continue;  // not a match, or one overlapping the last: the caller's fault, kept harmless
    }
    const auto start = static_cast<std::size_t>(spans[0].start);
    out.append(text, copied, start - copied);
    out += Expand(text, spans.data(), static_cast<int>(spans.size()));
    copied = static_cast<std::size_t>(spans[0].end);
  }
  if (copied < text.size()) {
    out.append(text, copied, std::string::npos);
  }
  return out;
}
