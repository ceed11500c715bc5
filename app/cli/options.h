// The command line of fennick-cli: what to do, with which expression and
// text. Parsing never exits or prints; a usage error comes back as a message.
#ifndef FENNICK_APP_CLI_OPTIONS_H
#define FENNICK_APP_CLI_OPTIONS_H

#include <string>
#include <vector>

enum class CliMode {
  kTryIt,        // print the result lines (or spans) of one Try it
  kDump,         // print the compiled program's listing
  kHelp,         // print the usage and succeed
  kVersion,      // print the version and succeed
  kInteractive,  // no arguments at all: the workbench, if on a terminal
};

// When the echoed text is coloured: auto means on a terminal, unless NO_COLOR.
enum class CliColor { kAuto, kAlways, kNever };

// Whether result lines start with the file's name: auto means with more than
// one --text-file, as grep does.
enum class CliFileNames { kAuto, kAlways, kNever };

struct CliOptions {
  CliMode m_mode = CliMode::kTryIt;
  bool m_spans = false;  // print offsets instead of texts
  bool m_all = false;    // every match, not only the first
  bool m_count = false;  // only the number of matches
  bool m_lines = false;  // each line of the text is a sample of its own
  bool m_why = false;    // say why after "No match" and after a regexp error
  bool m_json = false;   // one JSON object per result
  bool m_stats = false;  // what the searches did, on standard error
  bool m_show = false;   // the text with every match marked, instead of result lines
  unsigned m_search_options =
      0;  // RE_OPT_* bits: -i, --utf8, --multiline (and the workbench's start)
  CliColor m_color = CliColor::kAuto;
  bool m_expression_from_file = false;  // -f FILE: m_expression_file holds FILE
  std::string m_expression_file;
  bool m_explain = false;     // print the expression's parts in plain words
  bool m_trace = false;       // print each step of one search
  bool m_replace = false;     // --replace TEMPLATE: print the text with the matches replaced
  std::string m_replacement;  // TEMPLATE
  std::string m_expression;
  bool m_text_from_stdin = true;  // no TEXT, or TEXT is "-"
  std::string m_text;             // the TEXT operand when not from stdin
  std::vector<std::string> m_text_files;  // --text-file, in order; "-" is standard input
  CliFileNames m_file_names = CliFileNames::kAuto;  // -H, -h
  // The matching-lines mode (--matching, or any of its switches), as grep's.
  bool m_matching = false;
  bool m_line_numbers = false;   // -n
  bool m_count_lines = false;    // -c
  bool m_invert = false;         // -v
  bool m_only_matching = false;  // -o
  bool m_quiet = false;          // -q
};

struct CliParse {
  bool m_ok = false;
  CliOptions m_options;
  std::string m_error;  // one line naming the problem when !m_ok
};

// Whether the run needs more than the classic Try it (result lines or spans).
bool WantsSearchReport(const CliOptions& options);

// Whether the run reads its text as it arrives, in bounded memory, rather
// than whole: --lines and --matching always, --all and --count unless
// --why, --stats or --show need the whole text.
bool Streams(const CliOptions& options);

// arguments excludes the program name.
CliParse ParseArguments(const std::vector<std::string>& arguments);

// The help text, for --help and for a bare run off a terminal.
std::string UsageText();

#endif
