// fennick-cli --replace: the text (or each of its lines) with every match
// replaced by a template, the matches found as --all finds them.
#ifndef FENNICK_APP_CLI_REPLACE_REPORT_H
#define FENNICK_APP_CLI_REPLACE_REPORT_H

#include <string>

#include "app/cli/options.h"
#include "app/cli/report.h"

// The replaced text as output lines (each printed with a line feed); a
// template that cannot be used is a message with a caret on the error lines.
CReport BuildReplaceReport(const CliOptions& options, const std::string& expression,
                           const std::string& text);

#endif
