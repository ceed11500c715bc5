// RunText: the matching-lines mode, --replace, --lines a line at a time,
// --all and --count over a stream, and every other run over the whole text.
#include "app/cli/text_run.h"

#include "app/cli/cli.h"
#include "app/cli/replace_report.h"
#include "app/cli/report.h"
#include "app/cli/stream_search.h"
#include "app/cli/text_display.h"
#include "app/result_lines.h"

namespace {

// Where a text's lines go, each started with the file's name when there is
// one ("name:", or in JSON a "file" member first).
class CPrinter {
 public:
  // The prefix is built once here and stays empty when the text has no file name, which Out takes
  // as the sign to print lines unchanged. For a.txt it is a.txt: in plain output, and in JSON a
  // "file" member that already ends in its comma.
  explicit CPrinter(const CTextRun& run) : m_run(run) {
    if (!run.m_file_name.empty()) {
      m_prefix = run.m_options->m_json ? "\"file\":" + JsonString(run.m_file_name) + ","
                                       : run.m_file_name + ":";
    }
  }

  void Out(const std::string& line) const {
    if (m_prefix.empty()) {
      m_run.m_output->Out(m_run.m_slot, line);
    } else if (m_run.m_options->m_json && !line.empty() && line[0] == '{') {
      // The member is spliced in just after the opening brace, so {"x":1} becomes
      // {"file":"a.txt","x":1}. The prefix ends in a comma, so the object must have at least one
      // member of its own.
      m_run.m_output->Out(m_run.m_slot, "{" + m_prefix + line.substr(1));
    } else {
      m_run.m_output->Out(m_run.m_slot, m_prefix + line);
    }
  }
  void Out(const std::vector<std::string>& lines) const {
    for (const std::string& line : lines) Out(line);
  }
  void Complain(const std::string& message) const {
    m_run.m_output->Err(m_run.m_slot, std::string("fennick-cli: ") + message);
  }
  bool Stopped() const { return m_run.m_output->Stopped(); }

 private:
  // Held by reference: the run must outlive the printer.
  const CTextRun& m_run;
  std::string m_prefix;
};

int SourceFailed(const CPrinter& printer, const CTextSource& source) {
  printer.Complain(source.Error());
  return kExitTrouble;
}

// The status of a stream run that found `found` matches (or lines).
int StreamStatus(const CPrinter& printer, const CTextSource& source, const CStreamResult& result,
                 int64_t found) {
  // A failed source is checked first, so its message is printed even when lines were already
  // selected.
  if (result.m_source_failed) {
    return SourceFailed(printer, source);
  }
  // A negative engine code outranks matches found before it: the run then ends in trouble, not in
  // a match.
  return result.m_code < 0 ? kExitTrouble : found > 0 ? kExitMatch : kExitNoMatch;
}

// grep's habits: the lines that hold a match (-v: that hold none), with
// their numbers (-n), only their matches (-o), only their count (-c), or
// nothing but the status (-q); with --replace each printed line (or match)
// replaced.
int RunMatching(const CTextRun& run, CTextSource& source, const CPrinter& printer) {
  const CliOptions& options = *run.m_options;
  // Lines without a match (-v) have nothing to replace.
  const CReplacementTemplate* replacement =
      options.m_replace && !options.m_invert ? run.m_template : nullptr;
  int64_t selected = 0;
  // Both ways of walking the lines hand their selected lines to this. It returns false to end the
  // walk. The line is counted before anything else, so the status is right even when nothing is
  // printed.
  const auto take = [&](const std::string& line, int64_t number,
                        const std::vector<std::string>* only) {
    ++selected;
    // With -q one selected line settles the status, so the walk ends here with selected at 1.
    if (options.m_quiet) {
      run.m_output->StopAll();
      return false;
    }
    if (!options.m_count_lines) {
      const std::string head = options.m_line_numbers ? std::to_string(number) + ":" : "";
      if (only == nullptr) {
        printer.Out(head + line);
      } else {
        for (const std::string& match : *only) printer.Out(head + match);
      }
    }
    return !printer.Stopped();
  };
  const bool prints = !options.m_count_lines && !options.m_quiet;
  const CStreamReach reach = StreamReachOf(*run.m_program->Get());
  CStreamResult result;
  int search_code = 0;
  // The faster walk serves only expressions whose matches stay within a line. It reports whether a
  // line matched but not where, which is too little for -o, and it takes no totals to fill in.
  // Those cases search line by line below.
  if (reach.LineBound() && !options.m_only_matching && run.m_totals == nullptr) {
    result = ForEachMatchedLine(
        *run.m_program, source, options.m_invert, options.m_line_numbers,
        [&](const char* line, int64_t length, int64_t number, bool matched) {
          // Not selected: a matched line under -v, or an unmatched one without it. Returning true
          // moves on to the next line.
          if (matched == options.m_invert) {
            return true;
          }
          std::string text(line, static_cast<std::size_t>(length));
          // The walk gives no spans, so replacing needs a second search of the line. It is skipped
          // when only a count or a status is wanted, as the text would not be shown.
          if (replacement != nullptr && prints) {
            const CMatches found = FindMatches(*run.m_program, text, true, nullptr);
            if (found.m_result < 0) {
              // Returning false only ends the walk, so the code is kept aside and joined to the
              // result after it.
              search_code = found.m_result;
              return false;
            }
            text = replacement->ReplaceMatches(text, found.m_matches);
          }
          return take(text, number, nullptr);
        });
  } else {
    result = ForEachLine(source, [&](char* line, int64_t length, int64_t number) {
      std::string text(line, static_cast<std::size_t>(length));
      // The spans of the matches are needed only for -o or a replacement; otherwise it is enough
      // to know that the line matches.
      const CMatches found =
          FindMatches(*run.m_program, text, options.m_only_matching || replacement != nullptr,
                      run.m_totals);
      if (found.m_result < 0) {
        search_code = found.m_result;
        return false;
      }
      if ((found.m_result == 1) == options.m_invert) {
        // The output is checked on unselected lines too, so a long stretch without any still ends
        // once printing has stopped.
        return !printer.Stopped();
      }
      std::vector<std::string> only;
      for (const auto& spans : found.m_matches) {
        // Empty matches print nothing under -o, but their line stays selected: x* on "abc" shows
        // no match and still ends with the match status.
        if (!options.m_only_matching || spans[0].end <= spans[0].start) {
          continue;
        }
        // With both -o and --replace, what is printed is the template expanded for this match
        // alone, not the whole line.
        only.push_back(replacement != nullptr
                           ? replacement->Expand(text, spans.data(), static_cast<int>(spans.size()))
                           : text.substr(static_cast<std::size_t>(spans[0].start),
                                         static_cast<std::size_t>(spans[0].end - spans[0].start)));
      }
      if (replacement != nullptr && !options.m_only_matching) {
        text = replacement->ReplaceMatches(text, found.m_matches);
      }
      return take(text, number, options.m_only_matching ? &only : nullptr);
    });
  }
  // A failure of the walk itself comes before one from a search made inside the callback.
  result.m_code = result.m_code < 0 ? result.m_code : search_code;
  if (result.m_code < 0) {
    // After an error no count is printed, since it would cover only the lines before it. A count
    // of 0 is printed like any other.
    printer.Out(RegexpErrorLine(result.m_code));
  } else if (options.m_count_lines && !options.m_quiet && !result.m_source_failed) {
    printer.Out(std::to_string(selected));
  }
  return StreamStatus(printer, source, result, selected);
}

// --lines: each line its own sample, printed once it is complete.
int RunLines(const CTextRun& run, CTextSource& source, const CPrinter& printer) {
  const CliOptions& options = *run.m_options;
  int64_t count = 0;
  CStreamResult result;
  int status = kExitNoMatch;
  // Totals need the searches made line by line, so this shortcut is taken only without them. The
  // callback just lets the search go on; the number comes from m_matches.
  if (options.m_count && run.m_totals == nullptr &&
      StreamReachOf(*run.m_program->Get()).LineBound()) {
    // One search over many lines counts what a search per line would.
    result = ForEachStreamMatch(*run.m_program, source, true, true,
                                [](const char*, int64_t, const std::vector<re_span>&) { return true; });
    count = result.m_matches;
    status = result.m_code < 0 ? kExitTrouble : count > 0 ? kExitMatch : kExitNoMatch;
    if (result.m_code < 0) {
      printer.Out(SearchErrorLine(options, result.m_code));
    }
  } else {
    std::vector<std::string> lines;
    result = ForEachLine(source, [&](char* line, int64_t length, int64_t number) {
      const int line_status =
          ReportLine(options, *run.m_program, std::string(line, static_cast<std::size_t>(length)),
                     number, run.m_colour, run.m_totals, lines, count);
      printer.Out(lines);
      // Trouble replaces any status, and otherwise the first status other than no match stays. No
      // match, match, no match therefore ends as a match.
      if (line_status == kExitTrouble || status == kExitNoMatch) {
        status = line_status;
      }
      return line_status != kExitTrouble && !printer.Stopped();
    });
  }
  if (result.m_source_failed) {
    return SourceFailed(printer, source);
  }
  if (options.m_count && status != kExitTrouble) {
    printer.Out(CountLine(options, count));
  }
  return status;
}

// --all and --count over a stream: each match printed once it is settled.
int RunMatches(const CTextRun& run, CTextSource& source, const CPrinter& printer) {
  const CliOptions& options = *run.m_options;
  const CStreamResult result = ForEachStreamMatch(
      *run.m_program, source, true, false,
      [&](const char* window, int64_t base, const std::vector<re_span>& spans) {
        // With --count nothing is printed for each match; the total is taken from the result at
        // the end.
        if (!options.m_count) {
          printer.Out(StreamMatchLines(options, window, base, spans));
        }
        return !printer.Stopped();
      });
  // Matches printed before the failure stay printed, but the status is trouble and no closing line
  // follows.
  if (result.m_source_failed) {
    return SourceFailed(printer, source);
  }
  if (result.m_code < 0) {
    printer.Out(SearchErrorLine(options, result.m_code));
    return kExitTrouble;
  }
  if (options.m_count) {
    printer.Out(CountLine(options, result.m_matches));
  } else if (result.m_matches == 0) {
    printer.Out(options.m_json ? "{\"outcome\":\"no match\"}" : kNoMatchLine);
  }
  return result.m_matches > 0 ? kExitMatch : kExitNoMatch;
}

// Every other run reads the whole text and reports as one Try it does.
int RunWhole(const CTextRun& run, CTextSource& source, const CPrinter& printer) {
  if (!source.ReadWhole()) {
    return SourceFailed(printer, source);
  }
  const std::string text(source.Data(), static_cast<std::size_t>(source.Size()));
  const CliOptions& options = *run.m_options;
  // The search options are the report's: it compiles with them.
  if (WantsSearchReport(options) || options.m_search_options != 0) {
    const CReport report = BuildReport(options, *run.m_expression, text, run.m_colour, run.m_totals);
    printer.Out(report.m_out);
    return report.m_status;
  }
  // These two calls are given no search options, so they may be reached only when none are set;
  // the test above sees to that.
  const CCliOutcome outcome = options.m_spans ? TryItSpans(*run.m_expression, text)
                                              : TryItLines(*run.m_expression, text);
  printer.Out(outcome.m_lines);
  return outcome.m_status;
}

}  // namespace

// The order of the tests decides which mode wins when several options are set: matching lines come
// before --replace, so RunMatching handles --replace itself when both are given.
int RunText(const CTextRun& run, CTextSource& source) {
  const CPrinter printer(run);
  // A source can have failed before its first read: a string or a mapped file is searched for NUL
  // bytes when it is made.
  if (!source.Error().empty()) {
    return SourceFailed(printer, source);
  }
  // The source keeps this function, which refers to run, after RunText returns. It must not be
  // read again once run is gone.
  source.SetBeforeWait([&run] { run.m_output->Flush(run.m_slot); });
  const CliOptions& options = *run.m_options;
  if (options.m_matching) {
    return RunMatching(run, source, printer);
  }
  if (options.m_replace) {
    return RunReplace(run, source);
  }
  if (options.m_lines) {
    return RunLines(run, source, printer);
  }
  if (Streams(options)) {
    return RunMatches(run, source, printer);
  }
  return RunWhole(run, source, printer);
}
