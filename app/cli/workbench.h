// The interactive workbench of fennick-cli: asks for a regular expression and
// a text, prints the lines of that Try it, and asks again until end of input.
#ifndef FENNICK_APP_CLI_WORKBENCH_H
#define FENNICK_APP_CLI_WORKBENCH_H

#include <cstdio>

// Returns the exit status: 0 at end of input, 2 when in or out fails.
int RunWorkbench(FILE* in, FILE* out, FILE* err);

#endif
