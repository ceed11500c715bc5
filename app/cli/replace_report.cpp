// BuildReplaceReport: compile, check the template against the groups, then
// replace the matches of the whole text or of each line.
#include "app/cli/replace_report.h"

#include <vector>

#include "app/cli/cli.h"
#include "app/cli/text_display.h"
#include "app/result_lines.h"
#include "regex/replacement.h"

namespace {

// Lines split at line feeds; a final line feed ends the last line, as
// --lines takes samples.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> TemplateErrorLines(const CliOptions& options,
                                            const CReplacementTemplate& parsed) {
  std::vector<std::string> lines = {"fennick-cli: --replace: " + parsed.ErrorMessage() +
                                    ", at offset " + std::to_string(parsed.ErrorOffset()) + ":"};
  for (std::string& line : CaretLines(options.m_replacement, parsed.ErrorOffset(), "  ")) {
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

CReport BuildReplaceReport(const CliOptions& options, const std::string& expression,
                           const std::string& text) {
  CReport report;
  const CCompiledExpression program(expression, options.m_search_options);
  if (program.Result() < 0) {
    report.m_status = kExitTrouble;
    report.m_out.push_back(RegexpErrorLine(program.Result()));
    return report;
  }
  const CReplacementTemplate parsed(options.m_replacement, program.SpanCount());
  if (!parsed.IsValid()) {
    report.m_status = kExitTrouble;
    report.m_err = TemplateErrorLines(options, parsed);
    return report;
  }
  report.m_status = kExitNoMatch;
  CSearchTotals totals;
  totals.m_strategy = program.Strategy();
  const std::vector<std::string> samples =
      options.m_lines ? LinesOf(text) : std::vector<std::string>{text};
  for (const std::string& sample : samples) {
    const CMatches found = FindMatches(program, sample, true, options.m_stats ? &totals : nullptr);
    if (found.m_result < 0) {
      report.m_out.push_back(RegexpErrorLine(found.m_result));
      report.m_status = kExitTrouble;
      break;
    }
    if (found.m_result == 1) {
      report.m_status = kExitMatch;
    }
    std::string replaced = parsed.ReplaceMatches(sample, found.m_matches);
    if (!options.m_lines && !replaced.empty() && replaced.back() == '\n') {
      replaced.pop_back();  // the line feed that each output line gets back
    }
    report.m_out.push_back(std::move(replaced));
  }
  if (options.m_stats) {
    report.m_err = StatsLines(totals);
  }
  return report;
}
