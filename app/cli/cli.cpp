// fennick-cli: one Try it from the command line, its spans, a program
// listing, or the interactive workbench. Every problem is one line on the
// error stream and exit status 2; nothing is cut short silently.
#include "app/cli/cli.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "app/cli/explain_report.h"
#include "app/cli/options.h"
#include "app/cli/ordered_output.h"
#include "app/cli/replace_report.h"
#include "app/cli/report.h"
#include "app/cli/text_run.h"
#include "app/cli/text_source.h"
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
bool ReadAll(int fd, const std::string& name, std::string& text, std::string& error) {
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
      error = "cannot read " + name + ": " + std::strerror(errno);
      return false;
    }
    if (text.size() + static_cast<std::size_t>(got) > kMaxTextBytes) {
      error = name + " is longer than " + std::to_string(kMaxTextBytes) + " bytes";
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

// The expression of -f FILE (FILE "-": standard input): its bytes, one
// final line feed dropped.
bool ReadExpressionFile(const std::string& path, int in_fd, std::string& expression, FILE* err) {
  const bool from_stdin = path == "-";
  const int fd = from_stdin ? in_fd : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Complain(err, "cannot read '" + path + "': " + std::strerror(errno));
    return false;
  }
  std::string error;
  const bool read = ReadAll(fd, from_stdin ? "standard input" : "'" + path + "'", expression, error);
  if (!from_stdin) {
    close(fd);
  }
  if (!read) {
    Complain(err, error);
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

// The texts of a run, in order: the files of --text-file, else TEXT, else
// standard input. A file named "-" is standard input.
struct CTextPlan {
  std::string m_file;  // the --text-file argument; empty for TEXT and plain stdin
  bool m_from_file = false;
};

std::vector<CTextPlan> TextsOf(const CliOptions& options) {
  std::vector<CTextPlan> texts;
  for (const std::string& file : options.m_text_files) texts.push_back({file, true});
  if (texts.empty()) {
    texts.push_back({"", false});
  }
  return texts;
}

std::unique_ptr<CTextSource> OpenText(const CliOptions& options, const CTextPlan& plan,
                                      const CCliStreams& streams, std::string& error) {
  if (plan.m_from_file && plan.m_file != "-") {
    return CTextSource::OfFile(plan.m_file, error);
  }
  if (plan.m_from_file || options.m_text_from_stdin) {
    return CTextSource::OfDescriptor(streams.m_in_fd, "standard input");
  }
  return CTextSource::OfString(options.m_text);
}

// The name that starts a text's result lines, or none. --replace prints the
// texts themselves, as sed does: named only with -H, unless it prints lines
// as grep does (--matching).
std::string FileNameOf(const CliOptions& options, const CTextPlan& plan) {
  const bool named_by_default =
      options.m_text_files.size() > 1 && (!options.m_replace || options.m_matching);
  const bool named = options.m_file_names == CliFileNames::kAlways ||
                     (options.m_file_names == CliFileNames::kAuto && named_by_default);
  if (!named) {
    return "";
  }
  return !plan.m_from_file ? "(text)" : plan.m_file == "-" ? "(standard input)" : plan.m_file;
}

// Status of several texts, as grep's: 2 if any failed, else 0 if any matched.
int Combined(int so_far, int status) {
  if (so_far == kExitTrouble || status == kExitTrouble) {
    return kExitTrouble;
  }
  return so_far == kExitMatch || status == kExitMatch ? kExitMatch : kExitNoMatch;
}

// Searches every text, several at once when there are several, and returns
// the run's status; the output keeps the order of the texts.
int SearchTexts(const CliOptions& options, const std::string& expression,
                const CCompiledExpression& program, const CCliStreams& streams,
                const CReplacementTemplate* replacement = nullptr) {
  const std::vector<CTextPlan> texts = TextsOf(options);
  COrderedOutput output(streams.m_out, streams.m_err, texts.size());
  std::vector<int> statuses(texts.size(), kExitNoMatch);
  std::vector<CSearchTotals> totals(texts.size());
  const bool keep_stats = options.m_why || options.m_stats;
  const bool colour = UseColour(options.m_color, streams.m_out);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> out_of_memory{false};
  const auto work = [&] {
    for (std::size_t slot = next++; slot < texts.size(); slot = next++) {
      try {
        std::string error;
        std::unique_ptr<CTextSource> source = OpenText(options, texts[slot], streams, error);
        if (source == nullptr) {
          output.Err(slot, std::string(kProgramName) + ": " + error);
          statuses[slot] = kExitTrouble;
        } else if (!output.Stopped()) {
          const CTextRun run{&options,    &expression, &program, FileNameOf(options, texts[slot]),
                             colour,      keep_stats ? &totals[slot] : nullptr,
                             &output,     slot,        replacement};
          statuses[slot] = RunText(run, *source);
        }
      } catch (const std::bad_alloc&) {
        output.Err(slot, std::string(kProgramName) + ": out of memory");
        statuses[slot] = kExitTrouble;
        out_of_memory = true;
      }
      output.Finish(slot);
    }
  };
  const std::size_t workers =
      std::min<std::size_t>(texts.size(), std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < workers; ++i) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads: the ones there are take every text
    }
  }
  work();
  for (std::thread& thread : threads) thread.join();

  int status = kExitNoMatch;
  for (const int one : statuses) status = Combined(status, one);
  if (options.m_quiet && std::find(statuses.begin(), statuses.end(), kExitMatch) != statuses.end()) {
    status = kExitMatch;  // as grep -q: a selected line outweighs an error
  }
  if (std::fflush(streams.m_out) != 0 || output.OutError() != 0) {
    const int error = output.OutError() != 0 ? output.OutError() : errno;
    Complain(streams.m_err, std::string("cannot write standard output: ") + std::strerror(error));
    return kExitTrouble;
  }
  if (options.m_stats && !out_of_memory) {
    CSearchTotals all;
    all.m_strategy = program.Strategy();
    for (const CSearchTotals& one : totals) all.Merge(one);
    // Statistics that cannot be written must not pass for a quiet success.
    if (!WriteText(streams.m_err, JoinedLines(ReportStatsLines(all)))) {
      return kExitTrouble;
    }
  }
  return status;
}

// --trace: the one text (TEXT, all of standard input, or the one --text-file) whole.
int RunTrace(const CliOptions& options, const std::string& expression,
             const CCliStreams& streams) {
  std::string text = options.m_text;
  std::string error;
  if (!options.m_text_files.empty() && options.m_text_files[0] != "-") {
    std::unique_ptr<CTextSource> source = CTextSource::OfFile(options.m_text_files[0], error);
    if (source != nullptr && (!source->ReadWhole() || !source->Error().empty())) {
      error = source->Error();
      source = nullptr;
    }
    if (source == nullptr) {
      Complain(streams.m_err, error);
      return kExitTrouble;
    }
    text.assign(source->Data(), static_cast<std::size_t>(source->Size()));
  } else if (options.m_text_from_stdin || !options.m_text_files.empty()) {
    if (!ReadAll(streams.m_in_fd, "standard input", text, error)) {
      Complain(streams.m_err, error);
      return kExitTrouble;
    }
  }
  if (RefuseNul("text", text, streams.m_err)) {
    return kExitTrouble;
  }
  const CReport report = BuildTraceReport(options, expression, text);
  const int status = Deliver(JoinedLines(report.m_out), report.m_status, streams);
  WriteText(streams.m_err, JoinedLines(report.m_err));
  return status;
}

// --replace: the expression and the template checked once, then every text.
int RunReplaceTexts(const CliOptions& options, const std::string& expression,
                    const CCliStreams& streams) {
  const CCompiledExpression program(expression, options.m_search_options);
  if (program.Result() < 0) {
    return Deliver(RegexpErrorLine(program.Result()) + "\n", kExitTrouble, streams);
  }
  const CReplacementTemplate replacement(options.m_replacement, program.SpanCount());
  if (!replacement.IsValid()) {
    WriteText(streams.m_err,
              JoinedLines(TemplateErrorLines(options.m_replacement, replacement)));
    return kExitTrouble;
  }
  return SearchTexts(options, expression, program, streams, &replacement);
}

int RunOneShot(const CliOptions& options, const CCliStreams& streams) {
  std::string expression = options.m_expression;
  if (options.m_expression_from_file &&
      !ReadExpressionFile(options.m_expression_file, streams.m_in_fd, expression, streams.m_err)) {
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
  if (options.m_trace) {
    return RunTrace(options, expression, streams);
  }
  if (options.m_replace) {
    return RunReplaceTexts(options, expression, streams);
  }
  const CCompiledExpression program(expression, options.m_search_options);
  if (program.Result() < 0 && (Streams(options) || options.m_matching)) {
    // A stream run compiles once for every text; the error is the report.
    const CReport report = BuildReport(options, expression, "", false);
    return Deliver(JoinedLines(report.m_out), kExitTrouble, streams);
  }
  return SearchTexts(options, expression, program, streams);
}

int RunParsed(const std::vector<std::string>& arguments, const CCliStreams& streams);

}  // namespace

CCliOutcome TryItLines(const std::string& expression, const std::string& text, unsigned options) {
  const CTryItResult result = TryIt(expression, text, options);
  switch (result.m_outcome) {
    case TryItOutcome::kMatch:
      return {result.m_result.m_lines, kExitMatch};
    case TryItOutcome::kNoMatch:
      return {result.m_result.m_lines, kExitNoMatch};
    default:
      return {result.m_result.m_lines, kExitTrouble};
  }
}

CCliOutcome TryItSpans(const std::string& expression, const std::string& text, unsigned options) {
  const CCompiledProgram program(expression.c_str(), options);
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
  try {
    return RunParsed(arguments, streams);
  } catch (const std::bad_alloc&) {
    Complain(streams.m_err, "out of memory");
    return kExitTrouble;
  }
}

namespace {

int RunParsed(const std::vector<std::string>& arguments, const CCliStreams& streams) {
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
                                       UseColour(options.m_color, streams.m_out),
                                       options.m_search_options});
    default:
      return RunOneShot(options, streams);
  }
}

}  // namespace
