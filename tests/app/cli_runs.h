// fennick-cli as the process tests run it: a run with its arguments and
// standard input, and a table of runs, each held to the exact bytes of both
// streams and to its exit status. FENNICK_CLI_PATH names the program.
#ifndef FENNICK_TESTS_APP_CLI_RUNS_H
#define FENNICK_TESTS_APP_CLI_RUNS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/run_process.h"

using Arguments = std::vector<std::string>;

inline ProcessResult RunCli(const Arguments& arguments, const ProcessInput& input = {}) {
  return RunProcess(FENNICK_CLI_PATH, arguments, input);
}

inline ProcessResult RunCliOn(const Arguments& arguments, const std::string& stdin_bytes) {
  ProcessInput input;
  input.bytes = stdin_bytes;
  return RunCli(arguments, input);
}

struct CliRun {
  const char* title;
  Arguments arguments;
  std::string stdin_bytes;
  std::string out;
  std::string err;
  int status;
};

inline void ExpectRuns(const std::vector<CliRun>& runs) {
  for (const CliRun& run : runs) {
    SCOPED_TRACE(run.title);
    const ProcessResult result = RunCliOn(run.arguments, run.stdin_bytes);
    EXPECT_EQ(result.out, run.out);
    EXPECT_EQ(result.err, run.err);
    EXPECT_EQ(result.status, run.status);
  }
}

#endif
