// Runs a program as a child process with chosen standard streams and collects
// what it wrote and how it ended, for tests of the command-line front end.
#ifndef FENNICK_TESTS_APP_RUN_PROCESS_H
#define FENNICK_TESTS_APP_RUN_PROCESS_H

#include <string>
#include <vector>

enum class StdinKind {
  kBytes,      // a pipe fed with ProcessInput::bytes, then closed
  kDirectory,  // a directory: open, but every read fails
  kTerminal,   // a pseudo-terminal fed with bytes; output is read from it too
};

struct ProcessInput {
  StdinKind kind = StdinKind::kBytes;
  std::string bytes;
  bool stdout_full = false;  // standard output is /dev/full
  bool stderr_full = false;  // standard error is /dev/full
  // The child's address space in bytes (RLIMIT_AS), 0 for no limit.
  unsigned long long memory_limit = 0;
  // kTerminal: the prompts the program writes; when given, each line of bytes
  // is fed only once the program has asked for it with one of them.
  std::vector<std::string> prompts;
  // Changes to the child's environment: "NAME=value" sets, "NAME" unsets.
  std::vector<std::string> environment;
  // kBytes: when not 0, the pipe gets at most this many bytes at a time, each
  // piece only once the program has read the one before, so that every read
  // of the program returns at most this many.
  std::size_t piece_bytes = 0;
};

struct ProcessResult {
  std::string out;  // standard output (for kTerminal: everything the terminal got)
  std::string err;
  int status = -1;  // exit status, or -1 when the process did not exit normally
};

// A fresh folder under /tmp, removed with what it holds when done.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

ProcessResult RunProcess(const std::string& path, const std::vector<std::string>& arguments,
                         const ProcessInput& input);

// Feeds `first` through a pipe and keeps it open until standard output holds
// `awaited` (or the program has been quiet for long), then feeds `rest` and
// closes it. arrived_early: `awaited` came while the pipe was still open.
// out_on_terminal: standard output (and error) is a pseudo-terminal.
struct HeldOpenResult {
  ProcessResult result;
  bool arrived_early = false;
};
HeldOpenResult RunProcessHeldOpen(const std::string& path,
                                  const std::vector<std::string>& arguments,
                                  const std::string& first, const std::string& awaited,
                                  const std::string& rest, bool out_on_terminal = false);

#endif
