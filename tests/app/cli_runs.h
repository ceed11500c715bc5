// fennick-cli as the process tests run it: a run with its arguments and
// standard input, and a table of runs, each held to the exact bytes of both
// streams and to its exit status. FENNICK_CLI_PATH names the program.
#ifndef FENNICK_TESTS_APP_CLI_RUNS_H
#define FENNICK_TESTS_APP_CLI_RUNS_H

#include <gtest/gtest.h>

#include <fstream>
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

// A file of the given bytes in the folder; returns its path.
inline std::string WriteFile(const TempFolder& folder, const std::string& name,
                             const std::string& bytes) {
  const std::string path = folder.Path() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The arguments followed by more.
inline Arguments With(Arguments arguments, const Arguments& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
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
