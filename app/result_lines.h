// The lines that one Try it shows, computed from the expression and the text
// alone: the whole match and each group, "No match", or one error line.
// Platform-free, so the dialog and the command-line workbench show the same.
#ifndef FENNICK_APP_RESULT_LINES_H
#define FENNICK_APP_RESULT_LINES_H

#include <string>
#include <vector>

struct CResultLines {
  std::vector<std::string> m_lines;  // at least one line; a front end selects the first
};

// Both texts must hold no NUL byte: the engine takes NUL-terminated texts.
// A CRegExpException becomes the one line "Regexp Error: <message>"; any
// other failure (bad_alloc) passes to the caller.
CResultLines BuildResultLines(const std::string& expression, const std::string& subject);

// The same Try it, also saying which of the three outcomes the lines show: a
// matched text may itself read "No match", so the lines alone cannot tell.
enum class TryItOutcome { kMatch, kNoMatch, kRegexpError };
struct CTryItResult {
  CResultLines m_result;
  TryItOutcome m_outcome = TryItOutcome::kNoMatch;
};
// options: RE_OPT_* bits (engine.h); 0 is the dialog's search.
CTryItResult TryIt(const std::string& expression, const std::string& subject, unsigned options = 0);

// The two fixed lines, for front ends that show spans in place of texts.
extern const char kNoMatchLine[];
std::string RegexpErrorLine(int code);

#endif
