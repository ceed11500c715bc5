// CRegExp and CRegExpException on the engine's entry points: compile once,
// search a private copy of the text, and hand out group texts by span.
#include "regex/regexp.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// re_errtext's longest text is 32 characters; this leaves ample room, so a
// message is never cut.
constexpr int kMessageBufferSize = 128;

constexpr int kUnset = -1;

}  // namespace

std::string CRegExpException::GetErrorMessage() const {
  char buffer[kMessageBufferSize];
  re_errtext(m_code, nullptr, buffer, kMessageBufferSize);
  return std::string(buffer);
}

CRegExp::CRegExp(const char* expression)
    : m_program(nullptr), m_matcher(nullptr), m_scratch(nullptr), m_text(), m_spans() {
  // re_compile stores the program only on success, so a throw here holds
  // nothing that needs releasing.
  CheckResult(re_compile(&m_program, expression));
  TakeProgram();
}

CRegExp::CRegExp(const char* expression, unsigned options)
    : m_program(nullptr), m_matcher(nullptr), m_scratch(nullptr), m_options(options), m_text(),
      m_spans() {
  CheckResult(re_compile_with(&m_program, expression, options, nullptr));
  TakeProgram();
}

void CRegExp::TakeProgram() {
  try {
    const int count = re_nsubexp(m_program);
    CheckResult(count);
    m_spans.resize(static_cast<std::size_t>(count));
    ResetMatches();
    CheckResult(re_prepare(&m_matcher, m_program));
    CheckResult(re_scratch_new(&m_scratch));
  } catch (...) {
    // The destructor does not run for a half-built object: release here and
    // let the caller see exactly what was thrown.
    ReleaseEngineParts();
    throw;
  }
}

CRegExp::~CRegExp() { ReleaseEngineParts(); }

void CRegExp::ReleaseEngineParts() {
  re_scratch_release(m_scratch);
  re_matcher_release(m_matcher);
  re_release(m_program);
}

bool CRegExp::Match(const std::string& text) {
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
    CheckResult(RE_ETOOLONG);  // refused before the copy: no span could hold its offsets
  }
  m_text = text;
  ResetMatches();
  const int result = re_find(m_matcher, m_scratch, m_text.c_str(), -1, 0,
                             static_cast<int>(m_spans.size()), m_spans.data(), nullptr);
  CheckResult(result);
  return result > 0;
}

bool CRegExp::IsMatched(unsigned int index) const {
  return index < m_spans.size() && m_spans[index].start != kUnset;
}

std::string CRegExp::GetMatch(unsigned int index) const {
  if (index >= m_spans.size()) {
    return std::string();
  }
  const re_span& span = m_spans[index];
  if (span.start == kUnset || span.end == kUnset) {
    return std::string();
  }
  // 64-bit arithmetic: end - start of two int32 offsets cannot overflow.
  const long long start = span.start;
  return ClampedSubstring(m_text, start, static_cast<long long>(span.end) - start);
}

std::string CRegExp::Replace(const std::string& text, const std::string& replacement, bool every) {
  const CReplacementTemplate parsed(replacement, static_cast<int>(m_spans.size()));
  if (!parsed.IsValid()) {
    throw CReplacementException(parsed.ErrorOffset(), parsed.ErrorMessage());
  }
  m_text = text;
  ResetMatches();
  std::vector<std::vector<re_span>> matches;
  // As Match does, the search sees the text up to its first NUL; the rest is
  // copied as it is. Offsets are 32-bit, as the engine's are.
  const std::size_t measured = std::strlen(m_text.c_str());
  if (measured > static_cast<std::size_t>(INT32_MAX)) {
    CheckResult(RE_ETOOLONG);
  }
  const auto length = static_cast<int32_t>(measured);
  const int nspans = static_cast<int>(m_spans.size());
  std::vector<re_span> spans(m_spans.size());
  for (int32_t offset = 0; offset <= length;) {
    const int result = re_find(m_matcher, m_scratch, m_text.c_str(), length, offset, nspans,
                               spans.data(), nullptr);
    CheckResult(result);
    if (result == 0) {
      break;
    }
    matches.push_back(spans);
    m_spans = spans;
    if (!every) {
      break;
    }
    offset = NextSearchOffset(m_text, spans[0], m_options);
  }
  return parsed.ReplaceMatches(m_text, matches);
}

int CRegExp::GetMatchCount() const { return static_cast<int>(m_spans.size()); }

void CRegExp::ResetMatches() {
  for (re_span& span : m_spans) {
    span.start = kUnset;
    span.end = kUnset;
  }
}

void CRegExp::CheckResult(int code) {
  if (code < 0) {
    throw CRegExpException(code);
  }
}

std::string ClampedSubstring(const std::string& text, long long start, long long length) {
  if (start < 0) {
    start = 0;
  }
  if (length < 0) {
    length = 0;
  }
  const long long size = static_cast<long long>(text.size());
  if (start >= size || length == 0) {
    return std::string();
  }
  if (length > size - start) {
    length = size - start;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}
