// The searches behind fennick-cli's reports: a compiled program with the
// compiler's detail, every match of a text (or the first) through the offset
// search, and what the searches did, summed over a run.
#ifndef FENNICK_APP_CLI_SEARCH_REPORT_H
#define FENNICK_APP_CLI_SEARCH_REPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"

// Owns one compiled program with its prepared matcher, or the code and detail
// of why there is none. Any number of threads may search through one: each
// thread's searches use a scratch of that thread's own.
class CCompiledExpression {
 public:
  // options: RE_OPT_* bits.
  explicit CCompiledExpression(const std::string& expression, unsigned options = 0);
  ~CCompiledExpression();
  CCompiledExpression(const CCompiledExpression&) = delete;
  CCompiledExpression& operator=(const CCompiledExpression&) = delete;

  int Result() const { return m_result; }
  const re_program* Get() const { return m_program; }
  const re_compile_detail& Detail() const { return m_detail; }
  int SpanCount() const;
  // re_find on the program, with the calling thread's scratch.
  int Find(const std::string& text, int32_t offset, int nspans, re_span* spans,
           re_search_stats* stats) const;
  // The same on length bytes at text, text[length] being a NUL.
  int Find(const char* text, int32_t length, int32_t offset, int nspans, re_span* spans,
           re_search_stats* stats) const;
  const char* Strategy() const;  // the matcher's strategy, "" without a program
  unsigned Options() const { return m_options; }

 private:
  re_program* m_program = nullptr;
  re_matcher* m_matcher = nullptr;  // prepared with the program, never written after
  re_compile_detail m_detail{-1, nullptr};
  unsigned m_options;
  int m_result;
  int m_prepared = RE_OK;  // re_prepare's code, when the program compiled
};

// What the searches of a run did, summed (maxima for memo and depth).
struct CSearchTotals {
  int64_t m_searches = 0;
  int64_t m_attempts = 0;
  int64_t m_steps = 0;
  bool m_memo_used = false;
  std::size_t m_memo_bytes = 0;
  int64_t m_deepest_backtrack = 0;
  double m_seconds = 0;
  const char* m_strategy = "";  // the strategy the searches used

  void Add(const re_search_stats& stats);
  void Merge(const CSearchTotals& other);  // other's searches as well
};

struct CMatches {
  int m_result = 0;  // 1: some match; 0: none; negative: the code that ended the searches
  std::vector<std::vector<re_span>> m_matches;  // kept only when asked
  int64_t m_count = 0;                           // matches found, kept or not
  re_search_stats m_last{};  // of the last search, when asked (why no match)
};

// The first match of text, or with every set all of them, left to right: the
// next search starts where a match ended, one byte further after an empty one
// (one character with UTF-8, so that no match begins inside a character).
// With totals, each search also records what it did into them. Without keep,
// the matches are only counted.
// Where the next search starts after an empty match at `at` of text.
int64_t StepPastEmpty(const CCompiledExpression& program, const char* text, int64_t length,
                      int64_t at);

CMatches FindMatches(const CCompiledExpression& program, const std::string& text, bool every,
                     CSearchTotals* totals, bool keep = true);

#endif
