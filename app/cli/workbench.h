// The interactive workbench of fennick-cli: asks for a regular expression and
// a text, prints the lines of that Try it, then the text with the match
// marked or why there is none, and asks again until end of input. The
// expression lines ":i", ":utf8" and ":multiline" toggle the search options.
#ifndef FENNICK_APP_CLI_WORKBENCH_H
#define FENNICK_APP_CLI_WORKBENCH_H

#include <cstdio>

struct CWorkbenchIo {
  FILE* m_in = nullptr;
  FILE* m_out = nullptr;
  FILE* m_err = nullptr;
  bool m_terminal = false;  // edit lines with libedit and keep history
  bool m_colour = false;    // colour the marked text, else brackets
  unsigned m_search_options = 0;  // RE_OPT_* bits at the start
};

// Returns the exit status: 0 at end of input, 2 when in or out fails.
int RunWorkbench(const CWorkbenchIo& io);

// Plain lines, no colour: the workbench off a terminal.
int RunWorkbench(FILE* in, FILE* out, FILE* err);

#endif
