// Fuzz target: bytes split into an expression and a text, often far longer,
// searched by the engine, through CRegExp and through BuildResultLines: all
// three must tell the same story, and every span must lie in the text. The
// offset search must agree with them from the start (with and without its
// statistics) and from offsets before and after the match. The input draws
// search options too; with UTF-8 no span splits a character.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/result_lines.h"
#include "engine/code_points.h"
#include "engine/program.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/search_budget.h"
#include "regex/regexp.h"

namespace {

// Input layout: EXPRESSION NUL R SEGMENT [NUL OPTIONS], and the text is
// SEGMENT repeated 1 + R * kRepeatScale times; without a NUL the expression
// is its own text. The low three bits of OPTIONS are the search options.
constexpr std::size_t kRepeatScale = 64;
// The longest text built: far longer than any expression, short enough that
// the fuzzer still runs hundreds of inputs a second.
constexpr std::size_t kMaxTextLength = 1 << 18;
// Backtracking steps one search may take (see search_budget.h); the target
// searches up to six times per input.
constexpr double kSearchBudget = 1e6;

std::string BuildText(const fennick_fuzz::Split& split) {
  if (!split.has_rest) {
    return split.head;
  }
  if (split.rest.empty()) {
    return "";
  }
  const std::size_t repeats = 1 + static_cast<unsigned char>(split.rest[0]) * kRepeatScale;
  const std::string segment = fennick_fuzz::SplitAtNul(split.rest.substr(1)).head;
  std::string text;
  for (std::size_t i = 0; i < repeats && text.size() < kMaxTextLength && !segment.empty(); ++i) {
    text += segment;
  }
  return text;
}

constexpr unsigned kAllOptions = RE_OPT_ICASE | RE_OPT_UTF8 | RE_OPT_MULTILINE;

unsigned DrawOptions(const fennick_fuzz::Split& split) {
  if (split.rest.empty()) {
    return 0;
  }
  const fennick_fuzz::Split after = fennick_fuzz::SplitAtNul(split.rest.substr(1));
  return after.rest.empty() ? 0u : static_cast<unsigned char>(after.rest[0]) & kAllOptions;
}

// Whether offset p of the text lies inside a valid UTF-8 character.
bool InsideCharacter(const std::string& text, int32_t p) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
  if (p <= 0 || p >= static_cast<int32_t>(text.size()) || (bytes[p] & 0xC0) != 0x80) {
    return false;
  }
  return !utf8_stray_at(bytes, bytes + p);
}

// With UTF-8 no span begins or ends inside a character.
void CheckWholeCharacters(const std::vector<re_span>& spans, const std::string& expression,
                          const std::string& text) {
  for (const re_span& span : spans) {
    if (span.start >= 0 && (InsideCharacter(text, span.start) || InsideCharacter(text, span.end))) {
      fennick_fuzz::Fault("a UTF-8 span splits a character", expression, text);
    }
  }
}

std::string ErrorLine(int code) {
  char message[128];
  return std::string("Regexp Error: ") + re_errtext(code, nullptr, message, sizeof message);
}

struct EngineAnswer {
  int result = 0;
  std::vector<re_span> spans;
};

bool SameSpans(const std::vector<re_span>& a, const std::vector<re_span>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const re_span& x, const re_span& y) {
    return x.start == y.start && x.end == y.end;
  });
}

// A search's record must fit its result: nothing to explain after a match,
// and a furthest failure past the offset and inside the text.
void CheckStats(const re_search_stats& stats, int result, int32_t offset, int32_t length,
                const std::string& expression, const std::string& text) {
  const bool fits = result != 0 ? stats.why == RE_WHY_NONE && stats.furthest_offset == -1
                    : stats.why == RE_WHY_FURTHEST
                        ? stats.furthest_offset > offset && stats.furthest_offset <= length &&
                              stats.furthest_node >= 1 && stats.furthest_node < RE_MAX_CODE
                        : (stats.why == RE_WHY_MUST_TEXT || stats.why == RE_WHY_NO_START) &&
                              stats.furthest_offset == -1 && stats.furthest_node == -1;
  if (!fits || stats.attempts < 0 || stats.steps < stats.attempts) {
    fennick_fuzz::Fault("re_search's record does not fit its result", expression, text);
  }
}

// re_search from offset 0 with statistics is regexec; from an offset up to
// regexec's match start it finds the same match; from any offset past a
// text without a match it finds none; a match it finds starts at the offset
// or later. A search that ran out of depth (RE_ENOMEM) proves nothing.
void CheckOffsetSearch(const re_program* prog, const std::string& expression,
                       const std::string& text, const EngineAnswer& engine) {
  const int span_count = re_nsubexp(prog);
  const auto length = static_cast<int32_t>(text.size());
  const auto search = [&](int32_t offset, re_search_stats* stats, std::vector<re_span>& spans) {
    spans.assign(static_cast<std::size_t>(span_count), re_span{-1, -1});
    return re_search(prog, fennick_fuzz::ExactText(text).get(), length, offset, span_count,
                     spans.data(), stats);
  };
  std::vector<re_span> spans;
  re_search_stats stats;
  const int from_start = search(0, &stats, spans);
  if (from_start == RE_ENOMEM || engine.result == RE_ENOMEM) {
    return;
  }
  CheckStats(stats, from_start, 0, length, expression, text);
  if (from_start != engine.result || (from_start == 1 && !SameSpans(spans, engine.spans))) {
    fennick_fuzz::Fault("re_search with statistics differs from regexec", expression, text);
  }
  const int32_t match_start = engine.result == 1 ? engine.spans[0].start : length;
  const int32_t before = match_start / 2;
  const int before_result = before == 0 ? engine.result : search(before, nullptr, spans);
  if (before > 0 && before_result != RE_ENOMEM &&
      (before_result != engine.result || (before_result == 1 && !SameSpans(spans, engine.spans)))) {
    fennick_fuzz::Fault("re_search from " + std::to_string(before) + " misses regexec's match",
                        expression, text);
  }
  if (match_start < length) {
    const int32_t after = match_start + 1;
    const int after_result = search(after, &stats, spans);
    if (after_result != RE_ENOMEM) {
      CheckStats(stats, after_result, after, length, expression, text);
      const std::string fault =
          fennick_fuzz::CheckSpans(prog, text, after_result, spans, span_count);
      if (!fault.empty() || (after_result == 1 && spans[0].start < after)) {
        fennick_fuzz::Fault("re_search from " + std::to_string(after) + ": " +
                                (fault.empty() ? "a match before the offset" : fault),
                            expression, text);
      }
    }
  }
}

EngineAnswer SearchEngine(const std::string& expression, const std::string& text, unsigned options,
                          int* compile_result) {
  EngineAnswer answer;
  re_program* prog = nullptr;
  *compile_result =
      re_compile_with(&prog, fennick_fuzz::ExactText(expression).get(), options, nullptr);
  if (*compile_result != RE_OK) {
    return answer;
  }
  const int span_count = re_nsubexp(prog);
  answer.spans.assign(static_cast<std::size_t>(span_count) + 2, fennick_fuzz::kUntouched);
  answer.result =
      regexec(prog, fennick_fuzz::ExactText(text).get(), span_count, answer.spans.data());
  if (answer.result != 0 && answer.result != 1 && answer.result != RE_ENOMEM) {
    fennick_fuzz::Fault("regexec gives " + std::to_string(answer.result), expression, text);
  }
  const std::string fault =
      fennick_fuzz::CheckSpans(prog, text, answer.result, answer.spans, span_count);
  if (!fault.empty()) {
    fennick_fuzz::Fault(fault, expression, text);
  }
  answer.spans.resize(static_cast<std::size_t>(span_count));
  if ((options & RE_OPT_UTF8) != 0 && answer.result == 1) {
    CheckWholeCharacters(answer.spans, expression, text);
  }
  CheckOffsetSearch(prog, expression, text, answer);
  re_release(prog);
  return answer;
}

std::string SpanText(const std::string& text, const re_span& span) {
  return text.substr(static_cast<std::size_t>(span.start),
                     static_cast<std::size_t>(span.end - span.start));
}

// The regex object must agree with the engine: the same codes, the same
// spans, and the texts that GetMatch cuts from its copy.
void CheckRegexObject(const std::string& expression, const std::string& text, unsigned options,
                      int compile_result, const EngineAnswer& engine) {
  try {
    CRegExp regexp(fennick_fuzz::ExactText(expression).get(), options);
    if (compile_result != RE_OK) {
      fennick_fuzz::Fault("CRegExp accepts what re_compile refuses", expression, text);
    }
    const int count = regexp.GetMatchCount();
    if (count != static_cast<int>(engine.spans.size())) {
      fennick_fuzz::Fault("GetMatchCount differs from re_nsubexp", expression, text);
    }
    bool matched = false;
    try {
      matched = regexp.Match(text);
    } catch (const CRegExpException& e) {
      if (e.GetCode() != engine.result) {
        fennick_fuzz::Fault("Match throws a code that regexec does not give", expression, text);
      }
      return;
    }
    if (matched != (engine.result == 1) || engine.result < 0) {
      fennick_fuzz::Fault("Match differs from regexec", expression, text);
    }
    for (int i = 0; matched && i < count; ++i) {
      const re_span span = engine.spans[static_cast<std::size_t>(i)];
      const unsigned index = static_cast<unsigned>(i);
      if (regexp.IsMatched(index) != (span.start != -1) ||
          regexp.GetMatch(index) != (span.start == -1 ? "" : SpanText(text, span))) {
        fennick_fuzz::Fault("span " + std::to_string(i) + " differs in CRegExp", expression, text);
      }
    }
    if (regexp.IsMatched(static_cast<unsigned>(count)) ||
        !regexp.GetMatch(static_cast<unsigned>(count)).empty()) {
      fennick_fuzz::Fault("an index past the count reports a span", expression, text);
    }
  } catch (const CRegExpException& e) {
    if (e.GetCode() != compile_result) {
      fennick_fuzz::Fault("CRegExp throws " + std::to_string(e.GetCode()) + ", re_compile gives " +
                              std::to_string(compile_result),
                          expression, text);
    }
  }
}

// The lines of a Try it, from the engine's answer alone.
std::vector<std::string> ExpectedLines(const std::string& text, int compile_result,
                                       const EngineAnswer& engine) {
  if (compile_result != RE_OK) {
    return {ErrorLine(compile_result)};
  }
  if (engine.result < 0) {
    return {ErrorLine(engine.result)};
  }
  if (engine.result == 0) {
    return {"No match"};
  }
  std::vector<std::string> lines;
  for (const re_span& span : engine.spans) {
    lines.push_back(span.start == -1 ? "-" : SpanText(text, span));
  }
  return lines;
}

// Without a search: CRegExp refuses exactly what re_compile refuses.
void CheckCompileOnly(const std::string& expression, unsigned options) {
  re_program* prog = nullptr;
  const int compile_result =
      re_compile_with(&prog, fennick_fuzz::ExactText(expression).get(), options, nullptr);
  re_release(prog);
  int thrown = RE_OK;
  try {
    CRegExp regexp(fennick_fuzz::ExactText(expression).get(), options);
  } catch (const CRegExpException& e) {
    thrown = e.GetCode();
  }
  if (thrown != compile_result) {
    fennick_fuzz::Fault("CRegExp and re_compile disagree", expression, "");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fennick_fuzz::Split split = fennick_fuzz::SplitAtNul(data, size);
  const std::string& expression = split.head;
  std::string text = BuildText(split);
  text.resize(std::min(text.size(),
                       fennick_budget::TextLengthCap(expression, kSearchBudget, kMaxTextLength)));

  const unsigned options = DrawOptions(split);
  if (!fennick_budget::FitsBudget(expression, kSearchBudget)) {
    CheckCompileOnly(expression, options);
    return 0;  // exponential in the expression alone: no search would end soon
  }
  int compile_result = RE_OK;
  const EngineAnswer engine = SearchEngine(expression, text, options, &compile_result);
  CheckRegexObject(expression, text, options, compile_result, engine);
  const CResultLines lines = TryIt(expression, text, options).m_result;
  if (lines.m_lines != ExpectedLines(text, compile_result, engine)) {
    fennick_fuzz::Fault("BuildResultLines differs from the engine's answer", expression, text);
  }
  if (fennick_fuzz::LiveBlocks() != 0) {
    fennick_fuzz::Fault("a program outlived its search", expression, text);
  }
  return 0;
}
