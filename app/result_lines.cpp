// BuildResultLines and TryIt: one regex object per call, made and destroyed
// here, so nothing carries over from one Try it to the next.
#include "app/result_lines.h"

#include <utility>

#include "regex/regexp.h"

// A const is local to its file by default; the extern declaration in the included header is what
// makes this one visible to front ends.
const char kNoMatchLine[] = "No match";

namespace {

const char kNotTakingPart[] = "-";
const char kErrorPrefix[] = "Regexp Error: ";

std::string ErrorLine(const CRegExpException& error) {
  return kErrorPrefix + error.GetErrorMessage();
}

std::vector<std::string> SpanLines(const CRegExp& regexp) {
  std::vector<std::string> lines;
  for (int i = 0; i < regexp.GetMatchCount(); ++i) {
    const unsigned int index = static_cast<unsigned int>(i);
    // A group that matched the empty text gives an empty line, one that took no part gives "-", so
    // IsMatched has to be asked first.
    lines.push_back(regexp.IsMatched(index) ? regexp.GetMatch(index) : kNotTakingPart);
  }
  return lines;
}

CTryItResult Outcome(TryItOutcome outcome, std::vector<std::string> lines) {
  CTryItResult result;
  result.m_outcome = outcome;
  result.m_result.m_lines = std::move(lines);
  return result;
}

CTryItResult SearchOutcome(const std::string& expression, const std::string& subject,
                           unsigned options) {
  CRegExp regexp(expression.c_str(), options);
  if (!regexp.Match(subject)) {
    return Outcome(TryItOutcome::kNoMatch, {kNoMatchLine});
  }
  // The lines are copied out as strings while regexp still exists; it is destroyed on return.
  return Outcome(TryItOutcome::kMatch, SpanLines(regexp));
}

}  // namespace

CTryItResult TryIt(const std::string& expression, const std::string& subject, unsigned options) {
  try {
    // A CRegExpException that leaves SearchOutcome is turned into the error line here, after the
    // regex object is gone.
    return SearchOutcome(expression, subject, options);
  } catch (const CRegExpException& error) {
    return Outcome(TryItOutcome::kRegexpError, {ErrorLine(error)});
  }
}

CResultLines BuildResultLines(const std::string& expression, const std::string& subject) {
  return TryIt(expression, subject).m_result;
}

// The exception is built but not thrown, only to get the same wording for a bare code as TryIt
// gives.
std::string RegexpErrorLine(int code) { return ErrorLine(CRegExpException(code)); }
