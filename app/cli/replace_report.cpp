// RunReplace: the whole text streamed match by match (or, for an expression
// that never consumes a line feed, --lines the same way), each line on its
// own otherwise, and the whole text at once for --stats.
#include "app/cli/replace_report.h"

#include <cstring>

#include "app/cli/cli.h"
#include "app/cli/stream_search.h"
#include "app/cli/text_display.h"
#include "app/result_lines.h"

namespace {

// Output is handed to the ordered output in pieces this large, so that a run
// of many small matches takes its lock seldom; the piece is handed over early
// whenever the run waits for input.
constexpr std::size_t kOutPiece = 64 * 1024;

// One text's replaced bytes on their way out; with a file name, every line
// of them starts with it.
class CReplacedOutput {
 public:
  explicit CReplacedOutput(const CTextRun& run) : m_run(run) {
    if (!run.m_file_name.empty()) {
      m_prefix = run.m_file_name + ":";
    }
  }
  CReplacedOutput(const CReplacedOutput&) = delete;
  CReplacedOutput& operator=(const CReplacedOutput&) = delete;
  ~CReplacedOutput() { Hand(); }

  void Append(const char* data, std::size_t size) {
    if (size == 0) {
      return;
    }
    m_last = data[size - 1];
    m_any = true;
    if (m_prefix.empty()) {
      m_piece.append(data, size);
    } else {
      while (size > 0) {
        if (m_line_start) {
          m_piece += m_prefix;
        }
        const void* feed = std::memchr(data, '\n', size);
        const std::size_t part = feed ? static_cast<const char*>(feed) - data + 1 : size;
        m_piece.append(data, part);
        m_line_start = feed != nullptr;
        data += part;
        size -= part;
      }
    }
    if (m_piece.size() >= kOutPiece) {
      Hand();
    }
  }
  void Append(const std::string& bytes) { Append(bytes.data(), bytes.size()); }

  // Ends what was written with a line feed unless it has one; nothing at all
  // is an empty line.
  void EndLine() {
    if (!m_any || m_last != '\n') {
      m_any = true;
      m_last = '\n';
      if (m_line_start) {
        m_piece += m_prefix;
      }
      m_piece += '\n';
      m_line_start = true;
    }
  }
  bool Any() const { return m_any; }

  // A line of its own (an error's), after the replaced bytes.
  void Line(const std::string& line) {
    Hand();
    m_run.m_output->Out(m_run.m_slot, m_prefix + line);
  }

  void Hand() {
    if (!m_piece.empty()) {
      m_run.m_output->OutBytes(m_run.m_slot, m_piece);
      m_piece.clear();
    }
  }
  bool Stopped() const { return m_run.m_output->Stopped(); }

 private:
  const CTextRun& m_run;
  std::string m_prefix;
  std::string m_piece;
  bool m_line_start = true;
  bool m_any = false;
  char m_last = 0;
};

int Failed(const CTextRun& run, CReplacedOutput& out, const std::string& message) {
  out.Hand();
  run.m_output->Err(run.m_slot, "fennick-cli: " + message);
  return kExitTrouble;
}

int SearchFailed(CReplacedOutput& out, int code) {
  if (out.Any()) {
    out.EndLine();
  }
  out.Line(RegexpErrorLine(code));
  return kExitTrouble;
}

// The whole text, or with lines its lines (for a LineBound program, whose
// matches are those of each line on its own), replaced as the matches settle.
int ReplaceStreamed(const CTextRun& run, CTextSource& source, bool lines, CReplacedOutput& out) {
  const CReplacementTemplate& replacement = *run.m_template;
  int64_t copied = 0;     // the text before this offset has been written
  char last_byte = '\n';  // the text's last byte so far; an empty text ends no line
  const auto copy_to = [&](const char* window, int64_t base, int64_t to) {
    if (to > copied) {
      out.Append(window + (copied - base), static_cast<std::size_t>(to - copied));
      last_byte = window[to - 1 - base];
      copied = to;
    }
  };
  std::string expansion;
  const CStreamResult result = ForEachStreamMatch(
      *run.m_program, source, true, lines,
      [&](const char* window, int64_t base, const std::vector<re_span>& spans) {
        copy_to(window, base, base + spans[0].start);
        expansion.clear();
        // The groups lie inside the match.
        replacement.AppendExpansion(expansion, window, static_cast<std::size_t>(spans[0].end),
                                    spans.data(), static_cast<int>(spans.size()));
        out.Append(expansion);
        if (spans[0].end > spans[0].start) {
          last_byte = window[spans[0].end - 1];
        }
        copied = base + spans[0].end;
        return !out.Stopped();
      },
      copy_to);
  if (result.m_source_failed) {
    return Failed(run, out, source.Error());
  }
  if (result.m_code < 0) {
    return SearchFailed(out, result.m_code);
  }
  copy_to(source.Data(), source.Base(), source.Base() + source.Size());
  if (!lines) {
    out.EndLine();
  } else if (last_byte != '\n') {
    out.Append("\n", 1);
  }
  return result.m_matches > 0 ? kExitMatch : kExitNoMatch;
}

// One line (or the whole text) replaced through one search of it.
bool ReplaceSample(const CTextRun& run, const std::string& sample, CReplacedOutput& out,
                   int& status) {
  const CMatches found = FindMatches(*run.m_program, sample, true, run.m_totals);
  if (found.m_result < 0) {
    status = SearchFailed(out, found.m_result);
    return false;
  }
  if (found.m_result == 1) {
    status = kExitMatch;
  }
  out.Append(run.m_template->ReplaceMatches(sample, found.m_matches));
  return !out.Stopped();
}

// --lines with an expression whose matches may reach past a line, or with
// --stats: each line searched on its own as it completes.
int ReplaceEachLine(const CTextRun& run, CTextSource& source, CReplacedOutput& out) {
  int status = kExitNoMatch;
  const CStreamResult result = ForEachLine(source, [&](char* line, int64_t length, int64_t) {
    if (!ReplaceSample(run, std::string(line, static_cast<std::size_t>(length)), out, status)) {
      return false;
    }
    out.Append("\n", 1);
    return true;
  });
  if (result.m_source_failed) {
    return Failed(run, out, source.Error());
  }
  return status;
}

// --stats: one search over the whole text, as its statistics say.
int ReplaceWhole(const CTextRun& run, CTextSource& source, CReplacedOutput& out) {
  if (!source.ReadWhole()) {
    return Failed(run, out, source.Error());
  }
  int status = kExitNoMatch;
  if (ReplaceSample(run, std::string(source.Data(), static_cast<std::size_t>(source.Size())), out,
                    status)) {
    out.EndLine();
  }
  return status;
}

}  // namespace

std::vector<std::string> TemplateErrorLines(const std::string& text,
                                            const CReplacementTemplate& parsed) {
  std::vector<std::string> lines = {"fennick-cli: --replace: " + parsed.ErrorMessage() +
                                    ", at offset " + std::to_string(parsed.ErrorOffset()) + ":"};
  for (std::string& line : CaretLines(text, parsed.ErrorOffset(), "  ")) {
    lines.push_back(std::move(line));
  }
  return lines;
}

int RunReplace(const CTextRun& run, CTextSource& source) {
  CReplacedOutput out(run);
  // What is written so far reaches a reader before the run waits for more.
  source.SetBeforeWait([&] {
    out.Hand();
    run.m_output->Flush(run.m_slot);
  });
  const bool line_bound = StreamReachOf(*run.m_program->Get()).LineBound();
  const bool stats = run.m_totals != nullptr;
  int status = kExitNoMatch;
  if (run.m_options->m_lines) {
    status = line_bound && !stats ? ReplaceStreamed(run, source, true, out)
                                  : ReplaceEachLine(run, source, out);
  } else {
    status = stats ? ReplaceWhole(run, source, out) : ReplaceStreamed(run, source, false, out);
  }
  out.Hand();
  source.SetBeforeWait([&run] { run.m_output->Flush(run.m_slot); });
  return status;
}
