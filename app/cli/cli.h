// fennick-cli's whole run, apart from the process: arguments and streams in,
// exit status out. main() only wires up the real streams.
#ifndef FENNICK_APP_CLI_CLI_H
#define FENNICK_APP_CLI_CLI_H

#include <cstdio>
#include <string>
#include <vector>

// Exit statuses as grep users know them.
constexpr int kExitMatch = 0;  // also plain success: help, version, the workbench ended
constexpr int kExitNoMatch = 1;
constexpr int kExitTrouble = 2;  // regexp error, usage error or bad input

struct CCliStreams {
  int m_in_fd = 0;       // read whole as bytes for the text
  FILE* m_in = nullptr;  // the same input, line by line, for the workbench
  bool m_in_is_terminal = false;
  FILE* m_out = nullptr;
  FILE* m_err = nullptr;
};

// What one run prints on standard output, and its exit status.
struct CCliOutcome {
  std::vector<std::string> m_lines;
  int m_status = kExitMatch;
};

// The three one-shot runs. The texts must hold no NUL byte.
// options: RE_OPT_* bits, compiled into the program.
CCliOutcome TryItLines(const std::string& expression, const std::string& text,
                       unsigned options = 0);
CCliOutcome TryItSpans(const std::string& expression, const std::string& text,
                       unsigned options = 0);
CCliOutcome DumpLines(const std::string& expression, unsigned options = 0);

// arguments excludes the program name.
int RunCli(const std::vector<std::string>& arguments, const CCliStreams& streams);

#endif
