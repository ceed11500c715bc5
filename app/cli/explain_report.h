// fennick-cli's looks inside: --explain (the expression's parts in plain
// words) and --trace (each step of one search).
#ifndef FENNICK_APP_CLI_EXPLAIN_REPORT_H
#define FENNICK_APP_CLI_EXPLAIN_REPORT_H

#include <string>

#include "app/cli/options.h"
#include "app/cli/report.h"

// The explanation's lines, indented two spaces a level; a regexp error as
// any run prints it (with the compiler's words, as --why gives them).
CReport BuildExplainReport(const CliOptions& options, const std::string& expression);

// A line per step of the search for the first match; standard error says
// when the steps were more than were kept, and with --stats what the search
// did. The exit status is the search's.
CReport BuildTraceReport(const CliOptions& options, const std::string& expression,
                         const std::string& text);

#endif
