// The web page's door into the engine: a plain C API for the module's
// JavaScript. One Try it (its result lines, exactly as the dialog shows them,
// the byte spans of the match and what the search did), and the compiled
// program's listing.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/program_listing.h"
#include "app/result_lines.h"
#include "engine/engine.h"
#include "fennick_version.h"

namespace {

// What fw_try_it returns; the page's script knows the same numbers.
enum WebOutcome {
  kWebMatch = 0,
  kWebNoMatch = 1,
  kWebRegexpError = 2,
  kWebRefused = 3,  // a field held a NUL byte: fw_message says which and where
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
  std::string m_furthest_opcode;  // the opcode of the node that failed furthest, if any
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
  const int count = re_nsubexp(program.get());
  std::vector<re_span> spans(count > 0 ? static_cast<std::size_t>(count) : 0);
  re_search_stats stats{};
  const int found = re_search(program.get(), subject.c_str(), static_cast<int32_t>(subject.size()),
                              0, count, spans.data(), &stats);
  if (found < 0) {
    return;  // the lines already say why
  }
  if (found == 1) {
    last.m_spans = std::move(spans);
  }
  last.m_has_stats = true;
  last.m_stats = stats;
  last.m_must_text = MustTextBytes(*program);
  if (stats.furthest_node >= 1 && stats.furthest_node < RE_MAX_CODE) {
    const char* name = OpcodeName(program->code[stats.furthest_node]);
    last.m_furthest_opcode = name != nullptr ? name : "";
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

// The must-text's bytes (not terminated), and the failing node's opcode name.
EMSCRIPTEN_KEEPALIVE const char* fw_must_text_data() { return Last().m_must_text.data(); }
EMSCRIPTEN_KEEPALIVE int fw_must_text_size() { return static_cast<int>(Last().m_must_text.size()); }
EMSCRIPTEN_KEEPALIVE const char* fw_furthest_opcode() { return Last().m_furthest_opcode.c_str(); }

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

EMSCRIPTEN_KEEPALIVE const char* fw_version() { return FENNICK_VERSION_STRING; }

}  // extern "C"
