// The workbench loop. A line holding a NUL byte is refused and the round is
// asked again: the engine takes NUL-terminated texts.
#include "app/cli/workbench.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/cli/cli.h"
#include "app/result_lines.h"

namespace {

const char kExpressionPrompt[] = "Regular Expression: ";
const char kTextPrompt[] = "Match: ";

enum class LineRead { kLine, kEnd, kFailed };

// One line without its newline; the last line may lack one.
LineRead ReadLine(FILE* in, std::string& line) {
  char* buffer = nullptr;
  std::size_t capacity = 0;
  errno = 0;
  const ssize_t length = getline(&buffer, &capacity, in);
  if (length < 0) {
    std::free(buffer);
    return std::ferror(in) ? LineRead::kFailed : LineRead::kEnd;
  }
  line.assign(buffer, static_cast<std::size_t>(length));
  std::free(buffer);
  if (!line.empty() && line.back() == '\n') {
    line.pop_back();
  }
  return LineRead::kLine;
}

LineRead Ask(FILE* in, FILE* out, const char* prompt, std::string& answer) {
  std::fputs(prompt, out);
  std::fflush(out);
  return ReadLine(in, answer);
}

bool HoldsNul(const std::string& line) { return line.find('\0') != std::string::npos; }

bool PrintLines(FILE* out, const CResultLines& result) {
  for (const std::string& line : result.m_lines) {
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

}  // namespace

int RunWorkbench(FILE* in, FILE* out, FILE* err) {
  std::string expression;
  std::string text;
  for (;;) {
    LineRead read = Ask(in, out, kExpressionPrompt, expression);
    if (read == LineRead::kLine) {
      read = Ask(in, out, kTextPrompt, text);
    }
    if (read == LineRead::kFailed) {
      return Fail(err, "read standard input");
    }
    if (read == LineRead::kEnd) {
      // Leave the terminal's cursor at the start of a fresh line.
      std::fputc('\n', out);
      std::fflush(out);
      return kExitMatch;
    }
    if (HoldsNul(expression) || HoldsNul(text)) {
      std::fputs("fennick-cli: that line holds a NUL byte, which the engine cannot take\n", err);
      continue;
    }
    if (!PrintLines(out, BuildResultLines(expression, text))) {
      return Fail(err, "write standard output");
    }
  }
}
