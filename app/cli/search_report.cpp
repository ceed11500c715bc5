// FindMatches and its helpers: the find-all loop over re_search.
#include "app/cli/search_report.h"

#include <chrono>

#include "regex/replacement.h"

CCompiledExpression::CCompiledExpression(const std::string& expression, unsigned options)
    : m_options(options),
      m_result(options == 0 ? re_compile_detailed(&m_program, expression.c_str(), &m_detail)
                            : re_compile_with(&m_program, expression.c_str(), options, &m_detail)) {}

CCompiledExpression::~CCompiledExpression() { re_release(m_program); }

int CCompiledExpression::SpanCount() const { return m_program ? re_nsubexp(m_program) : 0; }

void CSearchTotals::Add(const re_search_stats& stats) {
  ++m_searches;
  m_attempts += stats.attempts;
  m_steps += stats.steps;
  m_memo_used = m_memo_used || stats.memo_used != 0;
  m_memo_bytes = stats.memo_bytes > m_memo_bytes ? stats.memo_bytes : m_memo_bytes;
  m_deepest_backtrack =
      stats.deepest_backtrack > m_deepest_backtrack ? stats.deepest_backtrack : m_deepest_backtrack;
}

CMatches FindMatches(const CCompiledExpression& program, const std::string& text, bool every,
                     CSearchTotals* totals) {
  CMatches found;
  const auto length = static_cast<int32_t>(text.size());
  const int count = program.SpanCount();
  std::vector<re_span> spans(static_cast<std::size_t>(count));
  for (int32_t offset = 0; offset <= length;) {
    spans.assign(spans.size(), re_span{-1, -1});
    const auto started = std::chrono::steady_clock::now();
    const int result = re_search(program.Get(), text.c_str(), length, offset, count, spans.data(),
                                 totals != nullptr ? &found.m_last : nullptr);
    if (totals != nullptr) {
      totals->m_seconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      totals->Add(found.m_last);
    }
    if (result <= 0) {
      found.m_result = result < 0 ? result : found.m_matches.empty() ? 0 : 1;
      return found;
    }
    found.m_matches.push_back(spans);
    found.m_result = 1;
    if (!every) {
      break;
    }
    offset = NextSearchOffset(text, spans[0], program.Options());
  }
  return found;
}
