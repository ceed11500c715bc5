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

struct CliOptions {
  CliMode m_mode = CliMode::kTryIt;
  bool m_spans = false;  // print offsets instead of texts
  std::string m_expression;
  bool m_text_from_stdin = true;  // no TEXT, or TEXT is "-"
  std::string m_text;             // the TEXT operand when not from stdin
};

struct CliParse {
  bool m_ok = false;
  CliOptions m_options;
  std::string m_error;  // one line naming the problem when !m_ok
};

// arguments excludes the program name.
CliParse ParseArguments(const std::vector<std::string>& arguments);

// The help text, for --help and for a bare run off a terminal.
std::string UsageText();

#endif
