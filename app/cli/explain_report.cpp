// BuildExplainReport and BuildTraceReport on the engine's parse tree and its
// traced search.
#include "app/cli/explain_report.h"

#include <chrono>

#include "app/cli/cli.h"
#include "app/explanation.h"
#include "app/result_lines.h"
#include "app/search_trace.h"

namespace {

// Call only when program.Result() is negative, since that value is turned into the error line. The
// error line goes first and the compiler's reasons follow it, all on standard output.
void AddCompileError(const std::string& expression, const CCompiledExpression& program,
                     CReport& report) {
  report.m_status = kExitTrouble;
  report.m_out.push_back(RegexpErrorLine(program.Result()));
  for (std::string& line : CompileWhyLines(expression, program.Detail())) {
    report.m_out.push_back(std::move(line));
  }
}

}  // namespace

CReport BuildExplainReport(const CliOptions& options, const std::string& expression) {
  CReport report;
  const CExplanation explanation = ExplainExpression(expression, options.m_search_options);
  if (explanation.m_result < 0) {
    // Compiled a second time because AddCompileError takes the error code and its detail from a
    // CCompiledExpression, not from the explanation.
    const CCompiledExpression program(expression, options.m_search_options);
    AddCompileError(expression, program, report);
    return report;
  }
  report.m_out = ExplanationLines(expression, explanation);
  return report;
}

CReport BuildTraceReport(const CliOptions& options, const std::string& expression,
                         const std::string& text) {
  CReport report;
  const CCompiledExpression program(expression, options.m_search_options);
  if (program.Result() < 0) {
    AddCompileError(expression, program, report);
    return report;
  }
  // The clock starts after the compile and is read again before any step is formatted, so
  // m_seconds covers the traced search alone.
  const auto started = std::chrono::steady_clock::now();
  const CSearchTrace trace = TraceSearch(*program.Get(), text);
  CSearchTotals totals;
  totals.m_strategy = program.Strategy();
  totals.m_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  totals.Add(trace.m_stats);
  for (const re_trace_step& step : trace.m_steps) {
    report.m_out.push_back(TraceStepLine(*program.Get(), step));
  }
  // Fewer steps kept than taken: with 1000 kept of 2500, the note reads "the first 1000 of 2500
  // steps". RunTrace writes these lines as they are, so the program name is put in here.
  if (static_cast<int64_t>(trace.m_steps.size()) < trace.m_total) {
    report.m_err.push_back("fennick-cli: --trace: the first " +
                           std::to_string(trace.m_steps.size()) + " of " +
                           std::to_string(trace.m_total) + " steps");
  }
  if (options.m_stats) {
    for (std::string& line : StatsLines(totals)) {
      report.m_err.push_back(std::move(line));
    }
  }
  // A search that fails partway still shows the steps it kept, with the error line after them.
  // Otherwise result 1 becomes status 0 and result 0 becomes status 1.
  if (trace.m_result < 0) {
    report.m_out.push_back(RegexpErrorLine(trace.m_result));
    report.m_status = kExitTrouble;
  } else {
    report.m_status = trace.m_result == 1 ? kExitMatch : kExitNoMatch;
  }
  return report;
}
