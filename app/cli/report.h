// fennick-cli's reports beyond one Try it: every match, many samples, why
// there is no match, JSON, marked texts and what the searches did. Each report
// is built as lines in memory; the caller writes them.
#ifndef FENNICK_APP_CLI_REPORT_H
#define FENNICK_APP_CLI_REPORT_H

#include <string>
#include <vector>

#include "app/cli/options.h"
#include "app/cli/search_report.h"

// The lines after "No match" that say why, each starting "Why: " or indented.
std::vector<std::string> NoMatchWhyLines(const CCompiledExpression& program,
                                         const std::string& text, const re_search_stats& stats);

// The lines after a "Regexp Error: " line: the compiler's words, and the
// expression with a caret where it stopped when it names a place.
std::vector<std::string> CompileWhyLines(const std::string& expression,
                                         const re_compile_detail& detail);

// The result lines of one match: the text of each span, "-" when unset.
std::vector<std::string> MatchLines(const std::string& text, const std::vector<re_span>& spans);

// The "stats: " lines of --stats, and the warning when the memo stepped in.
std::vector<std::string> StatsLines(const CSearchTotals& totals);

struct CReport {
  std::vector<std::string> m_out;  // standard output, a line each
  std::vector<std::string> m_err;  // standard error (--stats), a line each
  int m_status = 0;
};

// The whole report of a run with any of the search options; colour says
// whether marked texts are coloured.
CReport BuildReport(const CliOptions& options, const std::string& expression,
                    const std::string& text, bool colour);

#endif
