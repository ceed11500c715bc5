// The workbench loop. An empty expression line keeps the last expression. A
// line holding a NUL byte is refused and the round is asked again: the engine
// takes NUL-terminated texts. A toggle line switches one search option and
// says which are on; the prompt names them while any is.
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
#include "engine/engine.h"

namespace {

const char kExpressionPrompt[] = "Regular Expression: ";
const char kTextPrompt[] = "Match: ";
const char kShownPrefix[] = "Text: ";

// The toggle lines, each shown by the name of its fennick-cli option. The
// expression \:i searches for ":i".
const struct {
  const char* line;
  const char* option;
  unsigned bit;
} kToggles[] = {
    {":i", "-i", RE_OPT_ICASE},
    {":utf8", "--utf8", RE_OPT_UTF8},
    {":multiline", "--multiline", RE_OPT_MULTILINE},
};

unsigned ToggleOf(const std::string& line) {
  for (const auto& toggle : kToggles) {
    if (line == toggle.line) {
      return toggle.bit;
    }
  }
  return 0;
}

// "-i --utf8", or "" for none.
std::string OptionNames(unsigned options) {
  std::string names;
  for (const auto& toggle : kToggles) {
    if ((options & toggle.bit) != 0) {
      names += (names.empty() ? "" : " ") + std::string(toggle.option);
    }
  }
  return names;
}

std::string ExpressionPrompt(unsigned options) {
  return options == 0 ? kExpressionPrompt : "Regular Expression (" + OptionNames(options) + "): ";
}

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
                                         unsigned options, bool colour) {
  const CCompiledExpression program(expression, options);
  if (program.Result() < 0) {
    return CompileWhyLines(expression, program.Detail());
  }
  CSearchTotals totals;
  const CMatches found = FindMatches(program, text, false, &totals);
  if (found.m_result == 1) {
    return {kShownPrefix + MarkedText(text, found.m_matches, colour, (options & RE_OPT_UTF8) != 0)};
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
  unsigned options = io.m_search_options;
  for (;;) {
    std::string expression;
    std::string text;
    const std::string prompt = ExpressionPrompt(options);
    LineRead read = AskLine(*source, io.m_out, prompt.c_str(), LineKind::kExpression, expression);
    if (read == LineRead::kLine && ToggleOf(expression) != 0) {
      options ^= ToggleOf(expression);
      const std::string names = OptionNames(options);
      std::fprintf(io.m_out, "Options: %s\n", names.empty() ? "none" : names.c_str());
      std::fflush(io.m_out);
      continue;
    }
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
    if (!PrintLines(io.m_out, TryIt(expression, text, options).m_result.m_lines) ||
        !PrintLines(io.m_out, ExplainingLines(expression, text, options, io.m_colour))) {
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
