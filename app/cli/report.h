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
// whether marked texts are coloured. With run_totals, what the searches did
// is added to them instead of becoming the --stats lines.
CReport BuildReport(const CliOptions& options, const std::string& expression,
                    const std::string& text, bool colour, CSearchTotals* run_totals = nullptr);

// One line of --lines as its own sample: adds its result lines to out (in
// place of what out held) and the matches to match_count; returns 0 when it
// matched, 1 when not, 2 on an error code.
int ReportLine(const CliOptions& options, const CCompiledExpression& program,
               std::string line, int64_t number, bool colour, CSearchTotals* totals,
               std::vector<std::string>& out, int64_t& match_count);

// The lines of one match of --all found in a window of the text: spans count
// from window, base is the window's text offset.
std::vector<std::string> StreamMatchLines(const CliOptions& options, const char* window,
                                          int64_t base, const std::vector<re_span>& spans);

// The line of --count, the line of a search's error code, and --stats' lines.
std::string CountLine(const CliOptions& options, int64_t count);
std::string SearchErrorLine(const CliOptions& options, int code);
std::vector<std::string> ReportStatsLines(const CSearchTotals& totals);

#endif
