// fennick-cli: the Try it of the Fennick dialog from a terminal or a script.
// Wires the process's real streams to RunCli.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  CCliStreams streams;
  streams.m_in_fd = STDIN_FILENO;
  streams.m_in = stdin;
  streams.m_in_is_terminal = isatty(STDIN_FILENO) == 1;
  streams.m_out = stdout;
  streams.m_err = stderr;
  return RunCli(arguments, streams);
}
