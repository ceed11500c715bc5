// The web page's door into the engine: a plain C API for the module's
// JavaScript. One Try it (its result lines, exactly as the dialog shows them,
// and the byte spans of the match), and the compiled program's listing.
#include <emscripten/emscripten.h>

#include <memory>
#include <string>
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

// The spans of the match that the lines show. A second search, on a fresh
// program: TryIt keeps its regex object to itself. Empty when it fails.
std::vector<re_span> MatchSpans(const std::string& expression, const std::string& subject) {
  re_program* compiled = nullptr;
  if (re_compile(&compiled, expression.c_str()) != RE_OK) {
    return {};
  }
  const std::unique_ptr<re_program, void (*)(re_program*)> program(compiled, re_release);
  const int count = re_nsubexp(program.get());
  std::vector<re_span> spans(count > 0 ? static_cast<std::size_t>(count) : 0);
  const int found = regexec(program.get(), subject.c_str(), count, spans.data());
  if (found != 1) {
    spans.clear();
  }
  return spans;
}

bool InRange(int index, std::size_t size) {
  return index >= 0 && static_cast<std::size_t>(index) < size;
}

}  // namespace

extern "C" {

// One Try it on the two fields' bytes (sizes given, no terminator needed).
EMSCRIPTEN_KEEPALIVE int fw_try_it(const char* expression, int expression_size, const char* subject,
                                   int subject_size) {
  LastTryIt& last = Last();
  last.m_lines.clear();
  last.m_spans.clear();
  last.m_message.clear();
  const std::string expr(expression, static_cast<std::size_t>(expression_size));
  const std::string text(subject, static_cast<std::size_t>(subject_size));
  if (RefuseNul("expression", expr, last.m_message) || RefuseNul("text", text, last.m_message)) {
    return kWebRefused;
  }
  CTryItResult result = TryIt(expr, text);
  last.m_lines = std::move(result.m_result.m_lines);
  switch (result.m_outcome) {
    case TryItOutcome::kMatch:
      last.m_spans = MatchSpans(expr, text);
      return kWebMatch;
    case TryItOutcome::kNoMatch:
      return kWebNoMatch;
    case TryItOutcome::kRegexpError:
      break;
  }
  return kWebRegexpError;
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

// Why the last Try it was refused, NUL-terminated; empty when it was not.
EMSCRIPTEN_KEEPALIVE const char* fw_message() { return Last().m_message.c_str(); }

// The compiled program as fennick-cli --dump prints it, one line per "\n",
// or the error line when the expression does not compile. ASCII throughout.
EMSCRIPTEN_KEEPALIVE const char* fw_listing(const char* expression, int expression_size) {
  LastTryIt& last = Last();
  const std::string expr(expression, static_cast<std::size_t>(expression_size));
  if (RefuseNul("expression", expr, last.m_listing)) {
    return last.m_listing.c_str();
  }
  re_program* compiled = nullptr;
  const int code = re_compile(&compiled, expr.c_str());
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

EMSCRIPTEN_KEEPALIVE const char* fw_version() { return FENNICK_VERSION_STRING; }

}  // extern "C"
