// The workbench loop. An empty expression line keeps the last expression. A
// line holding a NUL byte is refused and the round is asked again: the engine
// takes NUL-terminated texts.
#include "app/cli/workbench.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "app/cli/line_editor.h"
#include "app/cli/report.h"
#include "app/cli/text_display.h"
#include "app/result_lines.h"

namespace {

const char kExpressionPrompt[] = "Regular Expression: ";
const char kTextPrompt[] = "Match: ";
const char kShownPrefix[] = "Text: ";

bool HoldsNul(const std::string& line) { return line.find('\0') != std::string::npos; }

bool PrintLines(FILE* out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
  }
  return std::fflush(out) == 0 && !std::ferror(out);
}

// Ends the run after a failed read or write, with a reason.
int Fail(FILE* err, const char* what) {
  std::fprintf(err, "fennick-cli: cannot %s: %s\n", what, std::strerror(errno));
  return kExitTrouble;
}

// Asks until a line comes or input ends: Ctrl-C drops what was typed and
// asks the same question again on a fresh line.
LineRead AskLine(CLineSource& source, FILE* out, const char* prompt, LineKind kind,
                 std::string& line) {
  for (;;) {
    const LineRead read = source.Ask(prompt, kind, line);
    if (read != LineRead::kAbandoned) {
      return read;
    }
    std::fputc('\n', out);
  }
}

// What follows the result lines: the text with the match marked, or why
// there is no match, or where the compiler stopped.
std::vector<std::string> ExplainingLines(const std::string& expression, const std::string& text,
                                         bool colour) {
  const CCompiledExpression program(expression);
  if (program.Result() < 0) {
    return CompileWhyLines(expression, program.Detail());
  }
  CSearchTotals totals;
  const CMatches found = FindMatches(program, text, false, &totals);
  if (found.m_result == 1) {
    return {kShownPrefix + MarkedText(text, found.m_matches, colour)};
  }
  if (found.m_result == 0) {
    return NoMatchWhyLines(program, text, found.m_last);
  }
  return {};
}

std::string Shown(const std::string& text) {
  std::string out;
  for (const char c : text) out += DisplayByte(static_cast<unsigned char>(c), false);
  return out;
}

}  // namespace

int RunWorkbench(const CWorkbenchIo& io) {
  const std::unique_ptr<CLineSource> source =
      io.m_terminal ? EditingLineSource(io.m_in, io.m_out, io.m_err, HistoryFolder(), KeepTexts())
                    : PlainLineSource(io.m_in, io.m_out);
  std::string last_expression;
  bool have_last = false;
  for (;;) {
    std::string expression;
    std::string text;
    LineRead read =
        AskLine(*source, io.m_out, kExpressionPrompt, LineKind::kExpression, expression);
    if (read == LineRead::kLine) {
      if (expression.empty() && have_last) {
        expression = last_expression;
      }
      read = AskLine(*source, io.m_out, kTextPrompt, LineKind::kText, text);
      if (read == LineRead::kEnd) {
        std::fprintf(io.m_out, "\n(end of input: the expression \"%s\" is dropped untried)\n",
                     Shown(expression).c_str());
        std::fflush(io.m_out);
        return kExitMatch;
      }
    }
    if (read == LineRead::kFailed) {
      return Fail(io.m_err, "read standard input");
    }
    if (read == LineRead::kEnd) {
      // Leave the terminal's cursor at the start of a fresh line.
      std::fputc('\n', io.m_out);
      std::fflush(io.m_out);
      return kExitMatch;
    }
    if (HoldsNul(expression) || HoldsNul(text)) {
      std::fputs("fennick-cli: that line holds a NUL byte, which the engine cannot take\n",
                 io.m_err);
      continue;
    }
    last_expression = expression;
    have_last = true;
    if (!PrintLines(io.m_out, BuildResultLines(expression, text).m_lines) ||
        !PrintLines(io.m_out, ExplainingLines(expression, text, io.m_colour))) {
      return Fail(io.m_err, "write standard output");
    }
  }
}

int RunWorkbench(FILE* in, FILE* out, FILE* err) {
  CWorkbenchIo io;
  io.m_in = in;
  io.m_out = out;
  io.m_err = err;
  return RunWorkbench(io);
}
