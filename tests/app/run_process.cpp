// fork and exec with pipes (or a pseudo-terminal), fed and drained with poll
// so that neither side can block the other however much is written.
#include "tests/app/run_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

// The terminal's end-of-file character at the start of a line.
constexpr char kTerminalEof = '\x04';

constexpr std::size_t kChunk = 4096;

// A program that neither ends nor writes for this long is stuck: the run is
// cut short (the child killed) so that the test fails instead of hanging.
constexpr int kQuietLimitMs = 30000;

// While input waits for the line editor to take the terminal over, the
// terminal's mode is looked at again this often.
constexpr int kModePollMs = 5;

// While a piece of input waits for the program to read the one before, the
// pipe is looked at again this often.
constexpr int kPiecePollMs = 1;

// Whether the program reads the terminal a key at a time, as a line editor
// does while it edits a line; the master side sees the slave's settings.
bool ReadsKeys(int terminal) {
  termios mode{};
  return tcgetattr(terminal, &mode) == 0 && (mode.c_lflag & ICANON) == 0;
}

[[noreturn]] void ExecChild(const std::string& path, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment) {
  for (const std::string& change : environment) {
    const std::size_t equals = change.find('=');
    if (equals == std::string::npos) {
      unsetenv(change.c_str());
    } else {
      setenv(change.substr(0, equals).c_str(), change.c_str() + equals + 1, 1);
    }
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  execv(path.c_str(), argv.data());
  _exit(127);
}

void Redirect(int from, int to) {
  if (from != to) {
    dup2(from, to);
    close(from);
  }
}

// How many bytes of input may be written so far. A terminal is fed only as
// the program asks: its first line once the first prompt has been written,
// each further line (up to a line end or Ctrl-C) once one more prompt has.
// A line editor sets the terminal up before each prompt, and a line typed
// ahead of that would be read the terminal's plain way instead.
std::size_t FeedAllowed(const std::string& input, bool feed_is_out, const ProcessResult& result,
                        const std::vector<std::string>& prompts) {
  if (!feed_is_out) {
    return input.size();
  }
  if (prompts.empty()) {
    return result.out.empty() ? 0 : input.size();
  }
  std::size_t asked = 0;
  for (const std::string& prompt : prompts) {
    for (std::size_t at = result.out.find(prompt); at != std::string::npos;
         at = result.out.find(prompt, at + prompt.size())) {
      ++asked;
    }
  }
  std::size_t end = 0;
  for (; asked > 0 && end < input.size(); --asked) {
    end = input.find_first_of("\r\n\x03", end);
    end = end == std::string::npos ? input.size() : end + 1;
  }
  return end;
}

// Feeds input to `feed` (closing it when done, unless it is also read) and
// drains `out` and `err` until both are closed. A terminal fed by prompts
// gets each line only once the line editor reads keys: a line typed while the
// terminal is still in its plain mode would be echoed and read that way.
// False when the program went quiet for kQuietLimitMs.
// Whether the pipe `feed` still holds bytes the program has not read.
bool Unread(int feed) {
  int waiting = 0;
  return ioctl(feed, FIONREAD, &waiting) == 0 && waiting > 0;
}

bool Pump(int feed, const std::string& input, bool feed_is_out, int out, int err,
          const std::vector<std::string>& prompts, ProcessResult& result,
          std::size_t piece_bytes = 0) {
  std::size_t fed = 0;
  bool feeding = feed >= 0;
  if (feeding && input.empty() && !feed_is_out) {
    close(feed);
    feeding = false;
  }
  bool out_open = true;
  bool err_open = err >= 0;
  int quiet_ms = 0;
  while (out_open || err_open) {
    pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {feed, POLLOUT, 0}};
    fds[0].fd = out_open ? out : -1;
    fds[1].fd = err_open ? err : -1;
    const std::size_t allowed = FeedAllowed(input, feed_is_out, result, prompts);
    const bool due = feeding && fed < allowed;
    const bool held_by_mode = due && feed_is_out && !prompts.empty() && !ReadsKeys(feed);
    const bool held_by_piece = due && piece_bytes != 0 && Unread(feed);
    const bool held = held_by_mode || held_by_piece;
    const int wait_ms = held_by_piece ? kPiecePollMs : held ? kModePollMs : kQuietLimitMs;
    fds[2].fd = due && !held ? feed : -1;
    const int ready = poll(fds, 3, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      return true;
    }
    if (ready == 0) {
      quiet_ms += wait_ms;
      if (quiet_ms < kQuietLimitMs) {
        continue;
      }
      return false;
    }
    quiet_ms = 0;
    char chunk[kChunk];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) {
        continue;
      }
      const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        (i == 0 ? result.out : result.err).append(chunk, static_cast<std::size_t>(got));
      } else {
        // End of a pipe, or EIO once a terminal's last holder has gone.
        (i == 0 ? out_open : err_open) = false;
      }
    }
    if (fds[2].revents != 0) {
      // No more than poll promised room for: a program that prints while it
      // reads must not find both ends waiting on a full pipe.
      const std::size_t most = piece_bytes != 0 && piece_bytes < kChunk ? piece_bytes : kChunk;
      const std::size_t room = allowed - fed < most ? allowed - fed : most;
      const ssize_t put = write(feed, input.data() + fed, room);
      if (put > 0) {
        fed += static_cast<std::size_t>(put);
      }
      if (put <= 0 || fed == input.size()) {
        if (!feed_is_out) {
          close(feed);
        }
        feeding = false;
      }
    }
  }
  return true;
}

int WaitFor(pid_t child) {
  int raw = 0;
  while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

ProcessResult RunOnPipes(const std::string& path, const std::vector<std::string>& arguments,
                         const ProcessInput& input) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    if (input.kind == StdinKind::kDirectory) {
      Redirect(open("/", O_RDONLY | O_DIRECTORY), STDIN_FILENO);
    } else {
      Redirect(in[0], STDIN_FILENO);
    }
    if (input.stdout_full) {
      Redirect(open("/dev/full", O_WRONLY), STDOUT_FILENO);
    } else {
      Redirect(out[1], STDOUT_FILENO);
    }
    if (input.stderr_full) {
      Redirect(open("/dev/full", O_WRONLY), STDERR_FILENO);
    } else {
      Redirect(err[1], STDERR_FILENO);
    }
    if (input.memory_limit != 0) {
      const rlimit limit{input.memory_limit, input.memory_limit};
      setrlimit(RLIMIT_AS, &limit);
    }
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
      if (fd > STDERR_FILENO) {
        close(fd);
      }
    }
    ExecChild(path, arguments, input.environment);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  ProcessResult result;
  const std::string feed = input.kind == StdinKind::kBytes ? input.bytes : std::string();
  const bool ended = Pump(in[1], feed, false, out[0], err[0], {}, result, input.piece_bytes);
  if (!ended) {
    kill(child, SIGKILL);
  }
  close(out[0]);
  close(err[0]);
  result.status = WaitFor(child);
  return result;
}

// A terminal that neither echoes nor rewrites newlines, so that what the
// test reads back is exactly what the program wrote.
ProcessResult RunOnTerminal(const std::string& path, const std::vector<std::string>& arguments,
                            const ProcessInput& input) {
  termios settings{};
  cfmakeraw(&settings);
  settings.c_lflag |= ICANON;  // lines and end of file, as a user types them
  settings.c_cc[VEOF] = kTerminalEof;
  settings.c_cc[VMIN] = 1;
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, &settings, nullptr);
  if (child == 0) {
    ExecChild(path, arguments, input.environment);
  }
  if (child < 0) {
    return {};
  }
  ProcessResult result;
  if (!Pump(terminal, input.bytes, true, terminal, -1, input.prompts, result)) {
    kill(child, SIGKILL);
  }
  close(terminal);
  result.status = WaitFor(child);
  return result;
}

}  // namespace

ProcessResult RunProcess(const std::string& path, const std::vector<std::string>& arguments,
                         const ProcessInput& input) {
  std::signal(SIGPIPE, SIG_IGN);
  return input.kind == StdinKind::kTerminal ? RunOnTerminal(path, arguments, input)
                                            : RunOnPipes(path, arguments, input);
}

HeldOpenResult RunProcessHeldOpen(const std::string& path,
                                  const std::vector<std::string>& arguments,
                                  const std::string& first, const std::string& awaited,
                                  const std::string& rest, bool out_on_terminal) {
  std::signal(SIGPIPE, SIG_IGN);
  HeldOpenResult held;
  int in[2], out[2] = {-1, -1};
  if (pipe(in) != 0 || (!out_on_terminal && pipe(out) != 0)) {
    return held;
  }
  pid_t child = -1;
  if (out_on_terminal) {
    // A terminal that passes the bytes as written (no \r added).
    termios settings{};
    cfmakeraw(&settings);
    child = forkpty(&out[0], nullptr, &settings, nullptr);
  } else {
    child = fork();
  }
  if (child == 0) {
    Redirect(in[0], STDIN_FILENO);
    if (!out_on_terminal) {
      Redirect(out[1], STDOUT_FILENO);
      close(out[0]);
    }
    close(in[1]);
    ExecChild(path, arguments, {});
  }
  close(in[0]);
  if (!out_on_terminal) {
    close(out[1]);
  }
  if (write(in[1], first.data(), first.size()) != static_cast<ssize_t>(first.size())) {
    close(in[1]);
  }
  char chunk[kChunk];
  while (held.result.out.find(awaited) == std::string::npos) {
    pollfd fd{out[0], POLLIN, 0};
    if (poll(&fd, 1, kQuietLimitMs) <= 0) {
      break;
    }
    const ssize_t got = read(out[0], chunk, sizeof chunk);
    if (got <= 0) {
      break;
    }
    held.result.out.append(chunk, static_cast<std::size_t>(got));
  }
  held.arrived_early = held.result.out.find(awaited) != std::string::npos;
  if (write(in[1], rest.data(), rest.size()) < 0) {
    // The program may have ended already; what it wrote is still read below.
  }
  close(in[1]);
  // The end of a pipe, or EIO once a terminal's last holder has gone.
  for (ssize_t got = 0; (got = read(out[0], chunk, sizeof chunk)) > 0;) {
    held.result.out.append(chunk, static_cast<std::size_t>(got));
  }
  close(out[0]);
  held.result.status = WaitFor(child);
  return held;
}

TempFolder::TempFolder() {
  char name[] = "/tmp/fennick-test-XXXXXX";
  if (mkdtemp(name) != nullptr) {
    m_path = name;
  }
}

// Removes the files the folder holds (tests make no subfolders), then it.
TempFolder::~TempFolder() {
  if (m_path.empty()) {
    return;
  }
  if (DIR* folder = opendir(m_path.c_str())) {
    while (const dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") {
        unlink((m_path + "/" + name).c_str());
      }
    }
    closedir(folder);
  }
  rmdir(m_path.c_str());
}
