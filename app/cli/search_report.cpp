// FindMatches and its helpers: the find-all loop over re_find, on a matcher
// prepared once for the run.
#include "app/cli/search_report.h"

#include <chrono>

namespace {

// The scratch of the calling thread, kept for its searches until it ends;
// null when none could be had (re_find then uses one of its own per call).
re_scratch* ThreadScratch() {
  // Built at a thread's first search and destroyed when the thread ends, so no two threads share a
  // scratch and no lock is needed.
  struct Holder {
    re_scratch* scratch = nullptr;
    Holder() {
      // A failure is remembered as null and not tried again in this thread; its searches still
      // work, each with a scratch of its own.
      if (re_scratch_new(&scratch) != RE_OK) scratch = nullptr;
    }
    ~Holder() { re_scratch_release(scratch); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
  };
  thread_local Holder holder;
  return holder.scratch;
}

}  // namespace

CCompiledExpression::CCompiledExpression(const std::string& expression, unsigned options)
    : m_options(options),
      m_result(options == 0 ? re_compile_detailed(&m_program, expression.c_str(), &m_detail)
                            : re_compile_with(&m_program, expression.c_str(), options, &m_detail)) {
  // A matcher is prepared only from a compiled program. A caller checks Result() first; a failure
  // to prepare shows up later, as the result of Find.
  if (m_result >= 0) {
    m_prepared = re_prepare(&m_matcher, m_program);
  }
}

CCompiledExpression::~CCompiledExpression() {
  // The matcher was prepared from the program, so it is released first.
  re_matcher_release(m_matcher);
  re_release(m_program);
}

// The size is narrowed to 32 bits, so the text must be no longer than an int32_t can hold.
int CCompiledExpression::Find(const std::string& text, int32_t offset, int nspans, re_span* spans,
                              re_search_stats* stats) const {
  return Find(text.c_str(), static_cast<int32_t>(text.size()), offset, nspans, spans, stats);
}

int CCompiledExpression::Find(const char* text, int32_t length, int32_t offset, int nspans,
                              re_span* spans, re_search_stats* stats) const {
  // A failed preparation is returned as if the search had failed, so callers have one result to
  // check. ThreadScratch lets several threads search through one const object.
  if (m_prepared != RE_OK) {
    return m_prepared;
  }
  return re_find(m_matcher, ThreadScratch(), text, length, offset, nspans, spans, stats);
}

const char* CCompiledExpression::Strategy() const {
  return m_matcher != nullptr ? re_matcher_strategy(m_matcher) : "";
}

int CCompiledExpression::SpanCount() const { return m_program ? re_nsubexp(m_program) : 0; }

// Counts are summed, while the memo size and backtrack depth keep their largest value: searches
// with memos of 100, 300 and 200 bytes report 300. The time isn't among the statistics;
// FindMatches adds it.
void CSearchTotals::Add(const re_search_stats& stats) {
  ++m_searches;
  m_attempts += stats.attempts;
  m_steps += stats.steps;
  m_memo_used = m_memo_used || stats.memo_used != 0;
  m_memo_bytes = stats.memo_bytes > m_memo_bytes ? stats.memo_bytes : m_memo_bytes;
  m_deepest_backtrack =
      stats.deepest_backtrack > m_deepest_backtrack ? stats.deepest_backtrack : m_deepest_backtrack;
}

// Follows the same rules as Add, so merging two totals gives what adding all their searches to one
// would. m_strategy is left as it is.
void CSearchTotals::Merge(const CSearchTotals& other) {
  m_searches += other.m_searches;
  m_attempts += other.m_attempts;
  m_steps += other.m_steps;
  m_memo_used = m_memo_used || other.m_memo_used;
  m_memo_bytes = other.m_memo_bytes > m_memo_bytes ? other.m_memo_bytes : m_memo_bytes;
  m_deepest_backtrack = other.m_deepest_backtrack > m_deepest_backtrack ? other.m_deepest_backtrack
                                                                        : m_deepest_backtrack;
  m_seconds += other.m_seconds;
}

// Gives the offset for the next search after an empty match; searching again at the same place
// would find the same empty match for ever. At the end of the text it returns length + 1, which
// ends the caller's loop.
int64_t StepPastEmpty(const CCompiledExpression& program, const char* text, int64_t length,
                      int64_t at) {
  int64_t next = at + 1;
  if ((program.Options() & RE_OPT_UTF8) != 0) {
    const auto byte = [&](int64_t i) {
      return static_cast<unsigned char>(at + i < length ? text[at + i] : 0);
    };
    const unsigned char lead = byte(0);
    // Bytes that can't begin a UTF-8 sequence, such as 0x80 to 0xC1 and 0xF5 upwards, count as one
    // byte wide.
    const int width = lead >= 0xF5 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    int i = 1;
    while (i < width && at + i < length && (byte(i) & 0xC0) == 0x80) {
      ++i;
    }
    // Only a complete character is skipped whole. E2 82 AC at offset 5 gives 8; E2 82 followed by
    // "a" stops with i at 2 instead of 3 and gives 6, so no byte after a broken sequence is passed
    // over.
    next = at + (i == width ? width : 1);
  }
  return next;
}

CMatches FindMatches(const CCompiledExpression& program, const std::string& text, bool every,
                     CSearchTotals* totals, bool keep) {
  CMatches found;
  const auto length = static_cast<int32_t>(text.size());
  const int count = program.SpanCount();
  std::vector<re_span> spans(static_cast<std::size_t>(count));
  // 64 bits: one past an empty match at the end of the longest text overflows 32.
  for (int64_t offset = 0; offset <= length;) {
    // Cleared before each search so that a group set by the previous match can't show up in this
    // one.
    spans.assign(spans.size(), re_span{-1, -1});
    const auto started = std::chrono::steady_clock::now();
    // The whole text is passed with a moving offset, not a shortened copy, so spans count from its
    // start and what precedes the offset is still there for the expression to look at.
    const int result = program.Find(text, static_cast<int32_t>(offset), count, spans.data(),
                                    totals != nullptr ? &found.m_last : nullptr);
    if (totals != nullptr) {
      totals->m_seconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      totals->Add(found.m_last);
    }
    if (result <= 0) {
      // Running out of matches is the normal end of the loop: 0 if there was none, 1 if earlier
      // rounds found some. An error code replaces either, but the matches already found are kept.
      found.m_result = result < 0 ? result : found.m_count == 0 ? 0 : 1;
      return found;
    }
    ++found.m_count;
    if (keep) {
      found.m_matches.push_back(spans);
    }
    found.m_result = 1;
    if (!every) {
      break;
    }
    // A match with length continues at its end. With b* on "abc", the empty match at 0 leads to
    // offset 1, the match from 1 to 2 leads to 2, and the empty ones at 2 and 3 lead to 3 and 4,
    // where the loop ends.
    offset = spans[0].end > spans[0].start
                 ? spans[0].end
                 : StepPastEmpty(program, text.c_str(), length, spans[0].end);
  }
  return found;
}
