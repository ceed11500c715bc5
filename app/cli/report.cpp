// BuildReport: one sample or one per line, the first match or every one, and
// each printed as result lines, spans, JSON or a marked text.
#include "app/cli/report.h"

#include <cstdio>
#include <utility>

#include "app/cli/cli.h"
#include "app/program_listing.h"
#include "app/cli/text_display.h"
#include "app/result_lines.h"

namespace {

const char kWhy[] = "Why: ";
const char kContextIndent[] = "  ";

// The cast keeps bytes above 0x7F from reaching DisplayByte as negative numbers where char is
// signed.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) out += DisplayByte(static_cast<unsigned char>(c), false);
  return out + "\"";
}

// An unset span needs no case of its own here: FindMatches presets spans to -1, so it prints as
// "-1 -1". StreamMatchLines has to spell that out, because it adds a base to the offsets.
std::string SpanLine(const re_span& span) {
  return std::to_string(span.start) + " " + std::to_string(span.end);
}

// Only for a set span: a start of -1 would turn into a huge size_t and substr would throw.
// MatchLines tests for this before it calls.
std::string SpanText(const std::string& text, const re_span& span) {
  return text.substr(static_cast<std::size_t>(span.start),
                     static_cast<std::size_t>(span.end - span.start));
}

// One sample: the whole text, or one of its lines with its number.
struct Sample {
  std::string text;
  // SamplesOf numbers lines from 1, which leaves 0 free as the mark; LinePrefix and JsonLineMember
  // both leave out the number when they see it.
  int64_t line = 0;  // 0: the whole text
};

// Lines split at line feeds; a final line feed ends the last line.
std::vector<Sample> SamplesOf(const std::string& text, bool lines) {
  // An empty text is still one sample here, so it gets searched and reported. With lines it gives
  // no samples at all, and BuildReport then keeps its no-match status.
  if (!lines) {
    return {{text, 0}};
  }
  std::vector<Sample> samples;
  std::size_t start = 0;
  int64_t number = 1;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    samples.push_back({text.substr(start, end - start), number++});
    // When no line feed was left, end is the text's size, so start lands one past it and the loop
    // stops.
    start = end + 1;
  }
  return samples;
}

// The "line" member or prefix of a sample's results.
std::string LinePrefix(const Sample& sample) {
  return sample.line == 0 ? "" : std::to_string(sample.line) + ":";
}
std::string JsonLineMember(const Sample& sample) {
  return sample.line == 0 ? "" : "\"line\":" + std::to_string(sample.line) + ",";
}

// A match's spans count from text; base is added to the offsets shown.
std::string JsonMatch(const std::string& line_member, const char* text, int64_t base,
                      const std::vector<re_span>& spans) {
  // The pieces are joined by hand, so line_member must be empty or end with its own comma, as
  // JsonLineMember returns it.
  std::string out = "{" + line_member + "\"outcome\":\"match\",\"spans\":[";
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const re_span& span = spans[i];
    // An unset span must skip the base: with base 100, a span of 3 to 5 shows 103 and 105, while
    // an unset one stays -1 and -1 with a null text instead of showing 99. The text itself is read
    // at span.start without the base, since the pointer already stands at the window.
    const bool set = span.start >= 0;
    out += i == 0 ? "{" : ",{";
    out += "\"start\":" + std::to_string(set ? base + span.start : -1) +
           ",\"end\":" + std::to_string(set ? base + span.end : -1) + ",\"text\":" +
           (set ? JsonString(std::string(text + span.start,
                                         static_cast<std::size_t>(span.end - span.start)))
                : "null");
    out += "}";
  }
  return out + "]}";
}

// The base is 0 because the spans count from the sample's own text; with --lines the offsets are
// therefore those within the line, and the line member says which line.
std::string JsonMatch(const Sample& sample, const std::vector<re_span>& spans) {
  return JsonMatch(JsonLineMember(sample), sample.text.c_str(), 0, spans);
}

// Each result begins with a comma because it is appended inside an object that AddJsonResults has
// already begun and closes afterwards. An unknown reason adds nothing, which leaves that object
// valid.
std::string JsonWhy(const CCompiledExpression& program, const re_search_stats& stats) {
  switch (stats.why) {
    case RE_WHY_MUST_TEXT:
      return ",\"why\":\"must text\",\"must_text\":" + JsonString(MustTextBytes(*program.Get()));
    case RE_WHY_NO_START:
      return ",\"why\":\"no start\"";
    case RE_WHY_FURTHEST:
      return ",\"why\":\"furthest\",\"furthest_offset\":" + std::to_string(stats.furthest_offset) +
             ",\"furthest_node\":" + std::to_string(stats.furthest_node) +
             ",\"node\":" + JsonString(NodeSummary(*program.Get(), stats.furthest_node));
    default:
      return "";
  }
}

// Serves both kinds of failure. A failed compile passes its detail; a failed search passes null
// and gets offset -1 and a null detail, so the members are the same in both. A null sample leaves
// out the line member.
std::string JsonError(int code, const re_compile_detail* detail, const Sample* sample) {
  char message[128];
  re_errtext(code, nullptr, message, sizeof message);
  std::string out = "{" + (sample ? JsonLineMember(*sample) : "") + "\"outcome\":\"error\",";
  out += "\"code\":" + std::to_string(code) + ",\"message\":" + JsonString(message);
  out += ",\"offset\":" + std::to_string(detail ? detail->offset : -1);
  out += ",\"detail\":" +
         (detail && detail->detail ? JsonString(detail->detail) : std::string("null"));
  return out + "}";
}

void AddJsonResults(const CliOptions& options, const CCompiledExpression& program,
                    const Sample& sample, const CMatches& found, std::vector<std::string>& out) {
  for (const auto& spans : found.m_matches) out.push_back(JsonMatch(sample, spans));
  // Only a plain 0 is "no match". A negative result adds nothing here, because ReportSample
  // appends the error object after whatever matches came first.
  if (found.m_result == 0) {
    out.push_back("{" + JsonLineMember(sample) + "\"outcome\":\"no match\"" +
                  (options.m_why ? JsonWhy(program, found.m_last) : "") + "}");
  }
}

// The text counterpart of AddJsonResults. The line prefix goes on every line added, including the
// explanations, so that each can be traced to its sample.
void AddResultLines(const CliOptions& options, const CCompiledExpression& program,
                    const Sample& sample, const CMatches& found, std::vector<std::string>& out) {
  const std::string prefix = LinePrefix(sample);
  for (const auto& spans : found.m_matches) {
    if (options.m_spans) {
      for (const re_span& span : spans) out.push_back(prefix + SpanLine(span));
    } else {
      for (const std::string& line : MatchLines(sample.text, spans)) out.push_back(prefix + line);
    }
  }
  if (found.m_result == 0) {
    out.push_back(prefix + kNoMatchLine);
    // The reason comes from found.m_last, which FindMatches fills only when it is given totals; a
    // caller that sets m_why must therefore pass a totals pointer, as BuildReport does.
    if (options.m_why) {
      for (const std::string& line : NoMatchWhyLines(program, sample.text, found.m_last)) {
        out.push_back(prefix + line);
      }
    }
  }
}

// What one sample adds to the report; --count only counts.
void ReportSample(const CliOptions& options, const CCompiledExpression& program,
                  const Sample& sample, bool colour, CSearchTotals* totals, CReport& report,
                  int64_t& match_count) {
  // Counting and marking need all the matches even without --all; otherwise FindMatches stops
  // after the first.
  const bool every = options.m_all || options.m_count || options.m_show;
  // The last argument drops the spans when only the number is wanted, so a count over a text with
  // many matches doesn't store them. found.m_count is right either way, but found.m_matches is
  // then empty.
  const CMatches found = FindMatches(program, sample.text, every, totals, !options.m_count);
  match_count += found.m_count;
  std::vector<std::string>& out = report.m_out;
  if (options.m_json && !options.m_count) {
    AddJsonResults(options, program, sample, found, out);
  } else if (options.m_show) {
    // The sample is shown whether or not it matched; without a match MarkedText simply gets an
    // empty list.
    out.push_back(LinePrefix(sample) + MarkedText(sample.text, found.m_matches, colour,
                                                  (program.Options() & RE_OPT_UTF8) != 0));
    if (options.m_why && found.m_result == 0) {
      for (const std::string& line : NoMatchWhyLines(program, sample.text, found.m_last)) {
        out.push_back(LinePrefix(sample) + line);
      }
    }
  } else if (!options.m_count) {
    AddResultLines(options, program, sample, found, out);
  }
  // A search can fail after earlier matches of the same sample were found. Those are already in
  // out, and the error line follows them. It is added under --count too.
  if (found.m_result < 0) {
    out.push_back(options.m_json ? JsonError(found.m_result, nullptr, &sample)
                                 : LinePrefix(sample) + RegexpErrorLine(found.m_result));
    report.m_status = kExitTrouble;
  } else if (found.m_result == 1 && report.m_status == kExitNoMatch) {
    // The status only rises from no match to match, so one matching sample settles it for the run
    // and later samples without a match don't undo it.
    report.m_status = kExitMatch;
  }
}

}  // namespace

std::vector<std::string> StatsLines(const CSearchTotals& totals) {
  char time[64];
  // The total is kept in seconds: 0.0123456 is printed as "12.346 ms".
  std::snprintf(time, sizeof time, "stats: time %.3f ms", totals.m_seconds * 1000);
  std::vector<std::string> lines = {
      "stats: searches " + std::to_string(totals.m_searches),
      "stats: attempts " + std::to_string(totals.m_attempts),
      "stats: steps " + std::to_string(totals.m_steps),
      totals.m_memo_used ? "stats: memo " + std::to_string(totals.m_memo_bytes) + " bytes"
                         : "stats: memo none",
      "stats: deepest backtrack " + std::to_string(totals.m_deepest_backtrack),
      time,
      std::string("stats: strategy ") + totals.m_strategy,
  };
  // One search that used the memo is enough for the warning, since the totals keep the flag once
  // it is set.
  if (totals.m_memo_used) {
    lines.push_back("fennick-cli: warning: this expression backtracks heavily on this text");
  }
  return lines;
}

// Every span gives exactly one line, so a line's place tells its group. A group that matched
// nothing but took part gives an empty line, which differs from the "-" of an unset one.
std::vector<std::string> MatchLines(const std::string& text, const std::vector<re_span>& spans) {
  std::vector<std::string> lines;
  for (const re_span& span : spans) lines.push_back(span.start < 0 ? "-" : SpanText(text, span));
  return lines;
}

// The text must be the very sample the statistics came from, because furthest_offset is a position
// in it and places the caret.
std::vector<std::string> NoMatchWhyLines(const CCompiledExpression& program,
                                         const std::string& text, const re_search_stats& stats) {
  switch (stats.why) {
    case RE_WHY_MUST_TEXT: {
      const std::string must = MustTextBytes(*program.Get());
      // The first operand has to be a std::string: two character arrays can't be joined with +.
      return {kWhy + std::string("the text never holds ") + Quoted(must) +
              (re_must_text_folded(program.Get()) ? " in any case" : "") +
              ", which every match contains"};
    }
    case RE_WHY_NO_START:
      return {kWhy + std::string("no position can start a match")};
    case RE_WHY_FURTHEST: {
      std::vector<std::string> lines = {
          kWhy + std::string("an attempt matched the text up to offset ") +
          std::to_string(stats.furthest_offset) + ", where node " +
          std::to_string(stats.furthest_node) + " (" +
          NodeSummary(*program.Get(), stats.furthest_node) + ") failed:"};
      for (std::string& line : CaretLines(text, stats.furthest_offset, kContextIndent)) {
        lines.push_back(std::move(line));
      }
      return lines;
    }
    default:
      return {};
  }
}

std::vector<std::string> CompileWhyLines(const std::string& expression,
                                         const re_compile_detail& detail) {
  // Without words from the compiler there is nothing to add to the error line the caller has
  // already written.
  if (detail.detail == nullptr) {
    return {};
  }
  // A negative offset means the fault has no place in the expression, so the words stand alone
  // without a caret.
  if (detail.offset < 0) {
    return {kWhy + std::string(detail.detail)};
  }
  std::vector<std::string> lines = {kWhy + std::string(detail.detail) + ", at offset " +
                                    std::to_string(detail.offset) + ":"};
  for (std::string& line : CaretLines(expression, detail.offset, kContextIndent)) {
    lines.push_back(std::move(line));
  }
  return lines;
}

int ReportLine(const CliOptions& options, const CCompiledExpression& program,
               std::string line, int64_t number, bool colour, CSearchTotals* totals,
               std::vector<std::string>& out, int64_t& match_count) {
  CReport report;
  // ReportSample raises the status to a match only from kExitNoMatch, so the default of 0 in
  // CReport must be replaced first.
  report.m_status = kExitNoMatch;
  ReportSample(options, program, Sample{std::move(line), number}, colour, totals, report,
               match_count);
  // Only the lines and status are per call; match_count and totals are added to, so a caller can
  // carry them from line to line.
  out = std::move(report.m_out);
  return report.m_status;
}

std::vector<std::string> StreamMatchLines(const CliOptions& options, const char* window,
                                          int64_t base, const std::vector<re_span>& spans) {
  if (options.m_json) {
    // There is no line member, because the offsets shown count from the start of the whole text.
    return {JsonMatch("", window, base, spans)};
  }
  std::vector<std::string> lines;
  for (const re_span& span : spans) {
    if (options.m_spans) {
      // The test comes before the addition: with base 4096 an unset span would otherwise print as
      // 4095, which looks like a real offset.
      lines.push_back(span.start < 0 ? "-1 -1"
                                     : std::to_string(base + span.start) + " " +
                                           std::to_string(base + span.end));
    } else {
      // The window pointer already includes the base, so the text is taken at span.start alone.
      lines.push_back(span.start < 0 ? "-"
                                     : std::string(window + span.start,
                                                   static_cast<std::size_t>(span.end - span.start)));
    }
  }
  return lines;
}

std::string CountLine(const CliOptions& options, int64_t count) {
  return options.m_json ? "{\"count\":" + std::to_string(count) + "}" : std::to_string(count);
}

// With neither a detail nor a sample, the JSON form has offset -1, a null detail and no line
// number.
std::string SearchErrorLine(const CliOptions& options, int code) {
  return options.m_json ? JsonError(code, nullptr, nullptr) : RegexpErrorLine(code);
}

std::vector<std::string> ReportStatsLines(const CSearchTotals& totals) { return StatsLines(totals); }

CReport BuildReport(const CliOptions& options, const std::string& expression,
                    const std::string& text, bool colour, CSearchTotals* run_totals) {
  CReport report;
  const CCompiledExpression program(expression, options.m_search_options);
  // A failed compile ends the report before any search: run_totals stays untouched, no count line
  // is written, and even --stats adds nothing.
  if (program.Result() < 0) {
    report.m_status = kExitTrouble;
    if (options.m_json) {
      report.m_out.push_back(JsonError(program.Result(), &program.Detail(), nullptr));
    } else {
      report.m_out.push_back(RegexpErrorLine(program.Result()));
      if (options.m_why) {
        for (std::string& line : CompileWhyLines(expression, program.Detail())) {
          report.m_out.push_back(std::move(line));
        }
      }
    }
    return report;
  }
  // Set only after the compile succeeded; from here ReportSample moves it to match or trouble.
  report.m_status = kExitNoMatch;
  CSearchTotals totals;
  totals.m_strategy = program.Strategy();
  // Without either option ReportSample gets a null pointer, which spares FindMatches the clock
  // readings and the statistics. m_why needs them as well, as the reason for a failure is part of
  // them.
  const bool keep_stats = options.m_why || options.m_stats;
  int64_t match_count = 0;
  for (const Sample& sample : SamplesOf(text, options.m_lines)) {
    ReportSample(options, program, sample, colour, keep_stats ? &totals : nullptr, report,
                 match_count);
    // The first failing sample ends the run; the results of the samples before it stay in the
    // report.
    if (report.m_status == kExitTrouble) {
      break;
    }
  }
  // After an error the count would cover only part of the text, so the error line stands without
  // it.
  if (options.m_count && report.m_status != kExitTrouble) {
    report.m_out.push_back(CountLine(options, match_count));
  }
  // A caller that pools several texts gets the figures merged and prints them itself, so m_err
  // stays empty. Merge doesn't carry the strategy over, so that caller has to set it on its own
  // totals.
  if (run_totals != nullptr) {
    run_totals->Merge(totals);
  } else if (options.m_stats) {
    report.m_err = StatsLines(totals);
  }
  return report;
}
