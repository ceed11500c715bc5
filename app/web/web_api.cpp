// The web page's door into the engine: a plain C API for the module's
// JavaScript. One Try it (its result lines, exactly as the dialog shows them,
// the byte spans of the match and what the search did), every match of each
// sample under one compiled expression, the compiled program's listing, a
// replacement, the expression's explanation and the steps of one search.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/explanation.h"
#include "app/program_listing.h"
#include "app/result_lines.h"
#include "app/search_trace.h"
#include "engine/engine.h"
#include "fennick_version.h"
#include "regex/regexp.h"

namespace {

// What fw_try_it returns; the page's script knows the same numbers.
enum WebOutcome {
  kWebMatch = 0,
  kWebNoMatch = 1,
  kWebRegexpError = 2,
  kWebRefused = 3,  // a field held a NUL byte: fw_message says which and where
  // fw_replace's template: fw_message says why, fw_replace_error_offset where.
  kWebTemplateError = 4,
};

// The last Try it's results, read back through the accessors below. The page
// runs one Try it at a time in its worker, so one record is enough.
struct LastTryIt {
  std::vector<std::string> m_lines;
  std::vector<re_span> m_spans;
  std::string m_message;
  std::string m_listing;
  bool m_has_stats = false;  // false after a refusal or a regexp error
  re_search_stats m_stats{};
  std::string m_must_text;        // the text every match needs, when the program has one
  std::string m_furthest_node;  // the node that failed furthest as the listing names it, if any
  std::string m_strategy;       // the prepared matcher's strategy (re_matcher_strategy)
};

// What fw_stat reads, in this order.
enum StatField {
  kStatAttempts = 0,
  kStatSteps,
  kStatMemoUsed,
  kStatMemoBytes,
  kStatDeepestBacktrack,
  kStatWhy,
  kStatFurthestOffset,
  kStatFurthestNode,
};

LastTryIt& Last() {
  static LastTryIt last;
  return last;
}

// The last replacement's result, or why there is none.
struct LastReplace {
  std::string m_replaced;
  int m_error_offset = -1;
  std::string m_line;  // the regexp error line, when the expression did not compile
};

LastReplace& LastReplacement() {
  static LastReplace last;
  return last;
}

// The last traced search, and its program, which names the steps' nodes.
struct LastTrace {
  std::unique_ptr<re_program, void (*)(re_program*)> m_program{nullptr, re_release};
  CSearchTrace m_trace;
  std::string m_line;  // the step line asked for last, or the regexp error line
};

LastTrace& LastTraced() {
  static LastTrace last;
  return last;
}

std::string Bytes(const char* data, int size) {
  return std::string(data, static_cast<std::size_t>(size > 0 ? size : 0));
}

// The engine takes NUL-terminated texts: refuse one rather than search less.
bool RefuseNul(const char* what, const std::string& bytes, std::string& message) {
  const std::size_t nul = bytes.find('\0');
  if (nul == std::string::npos) {
    return false;
  }
  message = std::string("The ") + what + " holds a NUL byte at offset " + std::to_string(nul) +
            ", which the engine cannot take.";
  return true;
}

// Runs the search once more on a fresh program (TryIt keeps its regex object
// to itself), now asking what it did: the spans the lines show, and the
// statistics. The text holds no NUL, so its size is its length.
void SearchWithStatistics(const std::string& expression, const std::string& subject,
                          unsigned options, LastTryIt& last) {
  re_program* compiled = nullptr;
  if (re_compile_with(&compiled, expression.c_str(), options, nullptr) != RE_OK) {
    return;
  }
  const std::unique_ptr<re_program, void (*)(re_program*)> program(compiled, re_release);
  re_matcher* prepared = nullptr;
  if (re_prepare(&prepared, program.get()) != RE_OK) {
    return;
  }
  const std::unique_ptr<re_matcher, void (*)(re_matcher*)> matcher(prepared, re_matcher_release);
  const int count = re_nsubexp(program.get());
  std::vector<re_span> spans(count > 0 ? static_cast<std::size_t>(count) : 0);
  re_search_stats stats{};
  const int found = re_find(matcher.get(), nullptr, subject.c_str(),
                            static_cast<int32_t>(subject.size()), 0, count, spans.data(), &stats);
  if (found < 0) {
    return;  // the lines already say why
  }
  if (found == 1) {
    last.m_spans = std::move(spans);
  }
  last.m_has_stats = true;
  last.m_stats = stats;
  last.m_strategy = re_matcher_strategy(matcher.get());
  last.m_must_text = MustTextBytes(*program);
  if (stats.furthest_node >= 1 && stats.furthest_node < RE_MAX_CODE) {
    last.m_furthest_node = NodeSummary(*program, stats.furthest_node);
  }
}

// The expression the samples are searched with, compiled once per request.
struct Prepared {
  std::unique_ptr<re_program, void (*)(re_program*)> m_program{nullptr, re_release};
  std::unique_ptr<re_matcher, void (*)(re_matcher*)> m_matcher{nullptr, re_matcher_release};
  std::unique_ptr<re_scratch, void (*)(re_scratch*)> m_scratch{nullptr, re_scratch_release};
  re_compile_detail m_detail{-1, nullptr};
  int m_group_count = 0;
  // Every match of the last sample: group_count spans each, start then end.
  std::vector<int32_t> m_spans;
};

Prepared& Current() {
  static Prepared prepared;
  return prepared;
}

// What the page's statistics show: those of a sample's first search, the one a
// Try it runs.
void KeepStatistics(const re_program& program, const re_matcher& matcher,
                    const re_search_stats& stats, LastTryIt& last) {
  last.m_has_stats = true;
  last.m_stats = stats;
  last.m_strategy = re_matcher_strategy(&matcher);
  last.m_must_text = MustTextBytes(program);
  last.m_furthest_node.clear();
  if (stats.furthest_node >= 1 && stats.furthest_node < RE_MAX_CODE) {
    last.m_furthest_node = NodeSummary(program, stats.furthest_node);
  }
}

bool InRange(int index, std::size_t size) {
  return index >= 0 && static_cast<std::size_t>(index) < size;
}

}  // namespace

extern "C" {

// One Try it on the two fields' bytes (sizes given, no terminator needed),
// with the search options (RE_OPT_* bits: 1 case-insensitive, 2 UTF-8, 4
// multi-line; 0 is fw_try_it's search).
EMSCRIPTEN_KEEPALIVE int fw_try_it_with(const char* expression, int expression_size,
                                        const char* subject, int subject_size, unsigned options) {
  LastTryIt& last = Last();
  last = LastTryIt{};
  const std::string expr(expression, static_cast<std::size_t>(expression_size));
  const std::string text(subject, static_cast<std::size_t>(subject_size));
  if (RefuseNul("expression", expr, last.m_message) || RefuseNul("text", text, last.m_message)) {
    return kWebRefused;
  }
  CTryItResult result = TryIt(expr, text, options);
  last.m_lines = std::move(result.m_result.m_lines);
  if (result.m_outcome == TryItOutcome::kRegexpError) {
    return kWebRegexpError;
  }
  SearchWithStatistics(expr, text, options, last);
  return result.m_outcome == TryItOutcome::kMatch ? kWebMatch : kWebNoMatch;
}

EMSCRIPTEN_KEEPALIVE int fw_try_it(const char* expression, int expression_size, const char* subject,
                                   int subject_size) {
  return fw_try_it_with(expression, expression_size, subject, subject_size, 0);
}

EMSCRIPTEN_KEEPALIVE int fw_line_count() { return static_cast<int>(Last().m_lines.size()); }

// A result line's bytes (not terminated: a line may itself hold any byte).
EMSCRIPTEN_KEEPALIVE const char* fw_line_data(int index) {
  const auto& lines = Last().m_lines;
  return InRange(index, lines.size()) ? lines[static_cast<std::size_t>(index)].data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE int fw_line_size(int index) {
  const auto& lines = Last().m_lines;
  return InRange(index, lines.size())
             ? static_cast<int>(lines[static_cast<std::size_t>(index)].size())
             : 0;
}

// Spans of the last match, as byte offsets; -1 for a group that took no part.
EMSCRIPTEN_KEEPALIVE int fw_span_count() { return static_cast<int>(Last().m_spans.size()); }

EMSCRIPTEN_KEEPALIVE int fw_span_start(int index) {
  const auto& spans = Last().m_spans;
  return InRange(index, spans.size()) ? spans[static_cast<std::size_t>(index)].start : -1;
}

EMSCRIPTEN_KEEPALIVE int fw_span_end(int index) {
  const auto& spans = Last().m_spans;
  return InRange(index, spans.size()) ? spans[static_cast<std::size_t>(index)].end : -1;
}

// What the last search did, or -1 when it ran none (a refusal, an error).
// Doubles, so that the 64-bit counts reach JavaScript without BigInt.
EMSCRIPTEN_KEEPALIVE double fw_stat(int field) {
  const LastTryIt& last = Last();
  if (!last.m_has_stats) {
    return -1;
  }
  const re_search_stats& stats = last.m_stats;
  switch (field) {
    case kStatAttempts:
      return static_cast<double>(stats.attempts);
    case kStatSteps:
      return static_cast<double>(stats.steps);
    case kStatMemoUsed:
      return stats.memo_used;
    case kStatMemoBytes:
      return static_cast<double>(stats.memo_bytes);
    case kStatDeepestBacktrack:
      return static_cast<double>(stats.deepest_backtrack);
    case kStatWhy:
      return stats.why;
    case kStatFurthestOffset:
      return stats.furthest_offset;
    case kStatFurthestNode:
      return stats.furthest_node;
    default:
      return -1;
  }
}

// The must-text's bytes (not terminated), and the failing node as the
// listing names it (opcode and operand, as fennick-cli --why does).
EMSCRIPTEN_KEEPALIVE const char* fw_must_text_data() { return Last().m_must_text.data(); }
EMSCRIPTEN_KEEPALIVE int fw_must_text_size() { return static_cast<int>(Last().m_must_text.size()); }
EMSCRIPTEN_KEEPALIVE const char* fw_furthest_node() { return Last().m_furthest_node.c_str(); }
// The strategy the search chose for the expression; empty when it ran none.
EMSCRIPTEN_KEEPALIVE const char* fw_strategy() { return Last().m_strategy.c_str(); }

// Why the last Try it was refused, NUL-terminated; empty when it was not.
EMSCRIPTEN_KEEPALIVE const char* fw_message() { return Last().m_message.c_str(); }

// The compiled program as fennick-cli --dump prints it, one line per "\n",
// or the error line when the expression does not compile. ASCII throughout.
// With the search options, as fw_try_it_with takes them.
EMSCRIPTEN_KEEPALIVE const char* fw_listing_with(const char* expression, int expression_size,
                                                 unsigned options) {
  LastTryIt& last = Last();
  const std::string expr(expression, static_cast<std::size_t>(expression_size));
  if (RefuseNul("expression", expr, last.m_listing)) {
    return last.m_listing.c_str();
  }
  re_program* compiled = nullptr;
  const int code = re_compile_with(&compiled, expr.c_str(), options, nullptr);
  if (code != RE_OK) {
    last.m_listing = RegexpErrorLine(code);
    return last.m_listing.c_str();
  }
  const std::unique_ptr<re_program, void (*)(re_program*)> program(compiled, re_release);
  last.m_listing.clear();
  for (const std::string& line : ProgramListing(*program)) {
    last.m_listing += line;
    last.m_listing += '\n';
  }
  return last.m_listing.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* fw_listing(const char* expression, int expression_size) {
  return fw_listing_with(expression, expression_size, 0);
}

// Compiles the expression that fw_find_all searches with; RE_OK or the
// compiler's negative code, its offset and words in fw_error_offset and
// fw_error_detail. options as fw_try_it_with takes them.
EMSCRIPTEN_KEEPALIVE int fw_prepare(const char* expression, int expression_size,
                                    unsigned options) {
  Prepared& prepared = Current();
  prepared = Prepared{};
  const std::string expr(expression, static_cast<std::size_t>(expression_size));
  if (expr.find('\0') != std::string::npos) {
    return RE_EINVAL;  // the page refuses such an expression before it asks
  }
  re_program* compiled = nullptr;
  const int code = re_compile_with(&compiled, expr.c_str(), options, &prepared.m_detail);
  if (code != RE_OK) {
    return code;
  }
  prepared.m_program.reset(compiled);
  prepared.m_group_count = re_nsubexp(compiled);
  re_matcher* matcher = nullptr;
  const int ready = re_prepare(&matcher, compiled);
  if (ready != RE_OK) {
    return ready;
  }
  prepared.m_matcher.reset(matcher);
  // One scratch for every search of the request: the strategies' caches
  // carry over from one match to the next.
  re_scratch* scratch = nullptr;
  const int made = re_scratch_new(&scratch);
  prepared.m_scratch.reset(scratch);
  return made;
}

EMSCRIPTEN_KEEPALIVE int fw_error_offset() { return Current().m_detail.offset; }
EMSCRIPTEN_KEEPALIVE const char* fw_error_detail() {
  const char* detail = Current().m_detail.detail;
  return detail != nullptr ? detail : "";
}
EMSCRIPTEN_KEEPALIVE int fw_group_count() { return Current().m_group_count; }

// Every match of a sample (no NUL in it), left to right and none overlapping,
// as fennick-cli --all finds them: the next search starts where a match ended,
// one byte further after an empty one. Returns the number of matches, or the
// negative code that ended the searches (the matches before it are kept).
// The statistics (fw_stat) are those of the first search, the Try it's; the
// others ask for none, which lets the engine take its shortcuts.
EMSCRIPTEN_KEEPALIVE int fw_find_all(const char* subject, int subject_size) {
  Prepared& prepared = Current();
  prepared.m_spans.clear();
  LastTryIt& last = Last();
  last.m_has_stats = false;
  const re_program* program = prepared.m_program.get();
  const re_matcher* matcher = prepared.m_matcher.get();
  if (program == nullptr || matcher == nullptr) {
    return RE_EINVAL;
  }
  const std::string text(subject, static_cast<std::size_t>(subject_size));
  const auto length = static_cast<int32_t>(text.size());
  const auto count = static_cast<std::size_t>(prepared.m_group_count);
  std::vector<re_span> spans(count);
  int matches = 0;
  for (int32_t offset = 0; offset <= length;) {
    spans.assign(count, re_span{-1, -1});
    re_search_stats stats{};
    const bool first = matches == 0;
    const int found = re_find(matcher, prepared.m_scratch.get(), text.c_str(), length, offset,
                              prepared.m_group_count, spans.data(), first ? &stats : nullptr);
    if (first && found >= 0) {
      KeepStatistics(*program, *matcher, stats, last);
    }
    if (found <= 0) {
      return found < 0 ? found : matches;
    }
    for (const re_span& span : spans) {
      prepared.m_spans.push_back(span.start);
      prepared.m_spans.push_back(span.end);
    }
    ++matches;
    offset = spans[0].end > spans[0].start ? spans[0].end : spans[0].end + 1;
  }
  return matches;  // the last match ended the text
}

// The result line of a negative code, as a Try it shows it.
EMSCRIPTEN_KEEPALIVE const char* fw_error_line(int code) {
  static std::string line;
  line = RegexpErrorLine(code);
  return line.c_str();
}

// The spans fw_find_all found: fw_group_count pairs per match.
EMSCRIPTEN_KEEPALIVE const int32_t* fw_spans_data() { return Current().m_spans.data(); }
EMSCRIPTEN_KEEPALIVE int fw_spans_size() { return static_cast<int>(Current().m_spans.size()); }

EMSCRIPTEN_KEEPALIVE const char* fw_version() { return FENNICK_VERSION_STRING; }

// ---- replacement --------------------------------------------------------------

// The subject with every match (every 0: the first) replaced by the template,
// as fennick-cli --replace replaces a whole text. Returns a WebOutcome: match
// or no match (the result is then the subject itself), regexp error
// (fw_replace_error_line), refusal (fw_message), or template error
// (fw_message, fw_replace_error_offset: the template's byte offset).
// fw_replace_with takes the search options, as fw_try_it_with does.
EMSCRIPTEN_KEEPALIVE int fw_replace_with(const char* expression, int expression_size,
                                         const char* subject, int subject_size,
                                         const char* replacement, int replacement_size, int every,
                                         unsigned options) {
  LastReplace& last = LastReplacement();
  last = LastReplace{};
  std::string& message = Last().m_message;
  message.clear();
  const std::string expr = Bytes(expression, expression_size);
  const std::string text = Bytes(subject, subject_size);
  const std::string replacement_text = Bytes(replacement, replacement_size);
  if (RefuseNul("expression", expr, message) || RefuseNul("text", text, message) ||
      RefuseNul("replacement", replacement_text, message)) {
    return kWebRefused;
  }
  try {
    CRegExp regexp(expr.c_str(), options);
    last.m_replaced = regexp.Replace(text, replacement_text, every != 0);
    return regexp.IsMatched(0) ? kWebMatch : kWebNoMatch;
  } catch (const CRegExpException& error) {
    last.m_line = RegexpErrorLine(error.GetCode());
    return kWebRegexpError;
  } catch (const CReplacementException& error) {
    last.m_error_offset = error.GetOffset();
    message = error.GetMessage();
    return kWebTemplateError;
  }
}

EMSCRIPTEN_KEEPALIVE int fw_replace(const char* expression, int expression_size,
                                    const char* subject, int subject_size, const char* replacement,
                                    int replacement_size, int every) {
  return fw_replace_with(expression, expression_size, subject, subject_size, replacement,
                         replacement_size, every, 0);
}

// The replaced text's bytes (not terminated: it may hold any byte).
EMSCRIPTEN_KEEPALIVE const char* fw_replaced_data() { return LastReplacement().m_replaced.data(); }
EMSCRIPTEN_KEEPALIVE int fw_replaced_size() {
  return static_cast<int>(LastReplacement().m_replaced.size());
}
EMSCRIPTEN_KEEPALIVE int fw_replace_error_offset() { return LastReplacement().m_error_offset; }
EMSCRIPTEN_KEEPALIVE const char* fw_replace_error_line() {
  return LastReplacement().m_line.c_str();
}

// ---- explanation ----------------------------------------------------------------

// The expression's explanation as fennick-cli --explain gives it, as JSON
// (UTF-8, NUL-terminated): {"parts":[{"words","kind","start","end",
// "code_start","code_end","parts":[...]}]} with byte offsets into the
// expression (start..end, one past) and into the program (code_start..
// code_end: a trace step's node lies in the innermost part whose code holds
// it), or {"error":{"code","message","offset","detail"}}.
// fw_explain_with takes the search options, as fw_try_it_with does.
EMSCRIPTEN_KEEPALIVE const char* fw_explain_with(const char* expression, int expression_size,
                                                 unsigned options) {
  static std::string json;
  const std::string expr = Bytes(expression, expression_size);
  std::string message;
  if (RefuseNul("expression", expr, message)) {
    json = "{\"refused\":" + std::string("\"") + message + "\"}";
    return json.c_str();
  }
  json = ExplanationJson(ExplainExpression(expr, options));
  return json.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* fw_explain(const char* expression, int expression_size) {
  return fw_explain_with(expression, expression_size, 0);
}

// ---- the step debugger ----------------------------------------------------------

// Traces the search for the first match, as fennick-cli --trace does: the
// first RE_TRACE_STEPS_KEPT steps are kept, every step counted. Returns a
// WebOutcome (regexp error: fw_trace_line(-1) gives its line; refusal:
// fw_message).
// fw_trace_with takes the search options, as fw_try_it_with does.
EMSCRIPTEN_KEEPALIVE int fw_trace_with(const char* expression, int expression_size,
                                       const char* subject, int subject_size, unsigned options) {
  LastTrace& last = LastTraced();
  last.m_program.reset();
  last.m_trace = CSearchTrace{};
  last.m_line.clear();
  std::string& message = Last().m_message;
  message.clear();
  const std::string expr = Bytes(expression, expression_size);
  const std::string text = Bytes(subject, subject_size);
  if (RefuseNul("expression", expr, message) || RefuseNul("text", text, message)) {
    return kWebRefused;
  }
  re_program* compiled = nullptr;
  const int code = re_compile_with(&compiled, expr.c_str(), options, nullptr);
  if (code != RE_OK) {
    last.m_line = RegexpErrorLine(code);
    return kWebRegexpError;
  }
  last.m_program.reset(compiled);
  last.m_trace = TraceSearch(*compiled, text);
  if (last.m_trace.m_result < 0) {
    last.m_line = RegexpErrorLine(last.m_trace.m_result);
    return kWebRegexpError;
  }
  return last.m_trace.m_result == 1 ? kWebMatch : kWebNoMatch;
}

EMSCRIPTEN_KEEPALIVE int fw_trace(const char* expression, int expression_size, const char* subject,
                                  int subject_size) {
  return fw_trace_with(expression, expression_size, subject, subject_size, 0);
}

// The steps kept, and all steps (a double: the count is 64-bit).
EMSCRIPTEN_KEEPALIVE int fw_trace_recorded() {
  return static_cast<int>(LastTraced().m_trace.m_steps.size());
}
EMSCRIPTEN_KEEPALIVE double fw_trace_total() {
  return static_cast<double>(LastTraced().m_trace.m_total);
}

// The kept steps as int32 triples (node, offset, event: RE_STEP_*, 0 matched,
// 1 failed, 2 backtracked, 3 ended), fw_trace_recorded() of them, for
// reading straight from the heap; null when there are none.
EMSCRIPTEN_KEEPALIVE const int32_t* fw_trace_steps() {
  const auto& steps = LastTraced().m_trace.m_steps;
  static_assert(sizeof(re_trace_step) == 3 * sizeof(int32_t), "a step is three int32s");
  return steps.empty() ? nullptr : &steps[0].node;
}

// Step index as fennick-cli --trace prints it (ASCII, NUL-terminated); -1
// (or any index out of range) gives the regexp error line, or "".
EMSCRIPTEN_KEEPALIVE const char* fw_trace_line(int index) {
  LastTrace& last = LastTraced();
  const auto& steps = last.m_trace.m_steps;
  if (last.m_program != nullptr && InRange(index, steps.size())) {
    last.m_line = TraceStepLine(*last.m_program, steps[static_cast<std::size_t>(index)]);
  } else if (last.m_program != nullptr) {
    last.m_line.clear();
  }
  return last.m_line.c_str();
}

// The traced search's spans (the match's, when it found one).
EMSCRIPTEN_KEEPALIVE int fw_trace_span_count() {
  return static_cast<int>(LastTraced().m_trace.m_spans.size());
}
EMSCRIPTEN_KEEPALIVE int fw_trace_span_start(int index) {
  const auto& spans = LastTraced().m_trace.m_spans;
  return InRange(index, spans.size()) ? spans[static_cast<std::size_t>(index)].start : -1;
}
EMSCRIPTEN_KEEPALIVE int fw_trace_span_end(int index) {
  const auto& spans = LastTraced().m_trace.m_spans;
  return InRange(index, spans.size()) ? spans[static_cast<std::size_t>(index)].end : -1;
}

}  // extern "C"
