// fennick-cli: one Try it from the command line, its spans, a program
// listing, or the interactive workbench. Every problem is one line on the
// error stream and exit status 2; nothing is cut short silently.
#include "app/cli/cli.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/cli/inspect_report.h"
#include "app/cli/options.h"
#include "app/cli/replace_report.h"
#include "app/cli/report.h"
#include "app/cli/workbench.h"
#include "app/program_listing.h"
#include "app/result_lines.h"
#include "engine/program.h"
#include "fennick_version.h"

namespace {

const char kProgramName[] = "fennick-cli";

// Spans are 32-bit offsets, and the end of a match may be the text's length.
constexpr std::size_t kMaxTextBytes = INT32_MAX;

// Read size for standard input; any size works, this one keeps calls few.
constexpr std::size_t kReadChunk = 64 * 1024;

// Owns one compiled program for the span and listing runs.
class CCompiledProgram {
 public:
  explicit CCompiledProgram(const char* expression, unsigned options = 0)
      : m_program(nullptr),
        m_result(options == 0 ? re_compile(&m_program, expression)
                              : re_compile_with(&m_program, expression, options, nullptr)) {}
  ~CCompiledProgram() { re_release(m_program); }
  CCompiledProgram(const CCompiledProgram&) = delete;
  CCompiledProgram& operator=(const CCompiledProgram&) = delete;

  int Result() const { return m_result; }
  const re_program* Get() const { return m_program; }

 private:
  re_program* m_program;
  int m_result;
};

CCliOutcome ErrorOutcome(int code) { return {{RegexpErrorLine(code)}, kExitTrouble}; }

std::string SpanLine(const re_span& span) {
  return std::to_string(span.start) + " " + std::to_string(span.end);
}

void Complain(FILE* err, const std::string& message) {
  std::fprintf(err, "%s: %s\n", kProgramName, message.c_str());
}

// All of fd as bytes; false with a message when it cannot be read whole.
bool ReadAll(int fd, std::string& text, std::string& error) {
  text.clear();
  char chunk[kReadChunk];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got == 0) {
      return true;
    }
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      error = std::string("cannot read standard input: ") + std::strerror(errno);
      return false;
    }
    if (text.size() + static_cast<std::size_t>(got) > kMaxTextBytes) {
      error = "standard input is longer than " + std::to_string(kMaxTextBytes) + " bytes";
      return false;
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

// The engine reads texts up to a NUL: refuse one rather than search less.
bool RefuseNul(const std::string& what, const std::string& bytes, FILE* err) {
  const std::size_t nul = bytes.find('\0');
  if (nul == std::string::npos) {
    return false;
  }
  Complain(err, "the " + what + " holds a NUL byte at offset " + std::to_string(nul) +
                    ", which the engine cannot take");
  return true;
}

// Writes text and reports whether all of it reached the stream.
bool WriteText(FILE* out, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), out);
  return std::fflush(out) == 0 && !std::ferror(out);
}

std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

// Prints a finished run, turning a failed write into status 2.
int Deliver(const std::string& text, int status, const CCliStreams& streams) {
  if (!WriteText(streams.m_out, text)) {
    Complain(streams.m_err, std::string("cannot write standard output: ") + std::strerror(errno));
    return kExitTrouble;
  }
  return status;
}

int Deliver(const CCliOutcome& outcome, const CCliStreams& streams) {
  return Deliver(JoinedLines(outcome.m_lines), outcome.m_status, streams);
}

int UsageError(const CCliStreams& streams, const std::string& message) {
  Complain(streams.m_err, message + " (see " + kProgramName + " --help)");
  return kExitTrouble;
}

// The expression of -f FILE: its bytes, one final line feed dropped.
bool ReadExpressionFile(const std::string& path, std::string& expression, FILE* err) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    Complain(err, "cannot read '" + path + "': " + std::strerror(errno));
    return false;
  }
  std::string error;
  const bool read = ReadAll(fileno(file), expression, error);
  std::fclose(file);
  if (!read) {
    Complain(err, "cannot read '" + path + "': " + std::strerror(errno));
    return false;
  }
  if (!expression.empty() && expression.back() == '\n') {
    expression.pop_back();
  }
  return true;
}

// --color: auto colours only a terminal, and never when NO_COLOR is set
// (to anything but the empty string).
bool UseColour(CliColor color, FILE* out) {
  if (color != CliColor::kAuto) {
    return color == CliColor::kAlways;
  }
  const char* no_color = std::getenv("NO_COLOR");
  return isatty(fileno(out)) == 1 && (no_color == nullptr || *no_color == '\0');
}

int RunReport(const CliOptions& options, const std::string& expression, const std::string& text,
              const CCliStreams& streams) {
  CReport report;
  if (options.m_trace) {
    report = BuildTraceReport(options, expression, text);
  } else if (options.m_replace) {
    report = BuildReplaceReport(options, expression, text);
  } else {
    report = BuildReport(options, expression, text, UseColour(options.m_color, streams.m_out));
  }
  const int status = Deliver(JoinedLines(report.m_out), report.m_status, streams);
  WriteText(streams.m_err, JoinedLines(report.m_err));
  return status;
}

int RunOneShot(const CliOptions& options, const CCliStreams& streams) {
  std::string expression = options.m_expression;
  if (options.m_expression_from_file &&
      !ReadExpressionFile(options.m_expression_file, expression, streams.m_err)) {
    return kExitTrouble;
  }
  if (RefuseNul("expression", expression, streams.m_err)) {
    return kExitTrouble;
  }
  if (options.m_mode == CliMode::kDump) {
    return Deliver(DumpLines(expression, options.m_search_options), streams);
  }
  if (options.m_explain) {
    const CReport report = BuildExplainReport(options, expression);
    return Deliver(JoinedLines(report.m_out), report.m_status, streams);
  }
  std::string text = options.m_text;
  if (options.m_text_from_stdin) {
    std::string error;
    if (!ReadAll(streams.m_in_fd, text, error)) {
      Complain(streams.m_err, error);
      return kExitTrouble;
    }
  }
  if (RefuseNul("text", text, streams.m_err)) {
    return kExitTrouble;
  }
  // The search options are the report's: it compiles with them.
  if (WantsSearchReport(options) || options.m_search_options != 0 || options.m_replace ||
      options.m_trace) {
    return RunReport(options, expression, text, streams);
  }
  return Deliver(options.m_spans ? TryItSpans(expression, text) : TryItLines(expression, text),
                 streams);
}

}  // namespace

CCliOutcome TryItLines(const std::string& expression, const std::string& text) {
  const CTryItResult result = TryIt(expression, text);
  switch (result.m_outcome) {
    case TryItOutcome::kMatch:
      return {result.m_result.m_lines, kExitMatch};
    case TryItOutcome::kNoMatch:
      return {result.m_result.m_lines, kExitNoMatch};
    default:
      return {result.m_result.m_lines, kExitTrouble};
  }
}

CCliOutcome TryItSpans(const std::string& expression, const std::string& text) {
  const CCompiledProgram program(expression.c_str());
  if (program.Result() < 0) {
    return ErrorOutcome(program.Result());
  }
  const int count = re_nsubexp(program.Get());
  if (count < 0) {
    return ErrorOutcome(count);
  }
  std::vector<re_span> spans(static_cast<std::size_t>(count), re_span{-1, -1});
  const int found = regexec(program.Get(), text.c_str(), count, spans.data());
  if (found < 0) {
    return ErrorOutcome(found);
  }
  if (found == 0) {
    return {{kNoMatchLine}, kExitNoMatch};
  }
  CCliOutcome outcome;
  for (const re_span& span : spans) {
    outcome.m_lines.push_back(SpanLine(span));
  }
  return outcome;
}

CCliOutcome DumpLines(const std::string& expression, unsigned options) {
  const CCompiledProgram program(expression.c_str(), options);
  if (program.Result() < 0) {
    return ErrorOutcome(program.Result());
  }
  return {ProgramListing(*program.Get()), kExitMatch};
}

int RunCli(const std::vector<std::string>& arguments, const CCliStreams& streams) {
  const CliParse parse = ParseArguments(arguments);
  if (!parse.m_ok) {
    return UsageError(streams, parse.m_error);
  }
  const CliOptions& options = parse.m_options;
  switch (options.m_mode) {
    case CliMode::kHelp:
      return Deliver(UsageText(), kExitMatch, streams);
    case CliMode::kVersion:
      return Deliver(std::string(kProgramName) + " " + FENNICK_VERSION_STRING + "\n", kExitMatch,
                     streams);
    case CliMode::kInteractive:
      if (!streams.m_in_is_terminal) {
        std::fputs(UsageText().c_str(), streams.m_err);
        return kExitTrouble;
      }
      return RunWorkbench(CWorkbenchIo{streams.m_in, streams.m_out, streams.m_err, true,
                                       UseColour(CliColor::kAuto, streams.m_out)});
    default:
      return RunOneShot(options, streams);
  }
}
