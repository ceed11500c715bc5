// The scaling run: each pathological family on texts doubling from 1 KB to
// 64 KB, then of 1 MB and 16 MB, our engine against every peer, as a table of
// time per search. Every peer search, and every search of the plain matcher
// (built with FENNICK_SCALING_PLAIN, searching without the engine's memo),
// runs in a child process with a time limit, since they may take ages or
// crash. Options: --out=FILE also writes the table there; --family=TEXT keeps
// the families whose pattern holds TEXT, --engines=A,B the engines so named
// (ours always; "fennick-dfa", the lazy DFA's search alone, only when named),
// to measure a few rows alone.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ours.h"
#include "bench/ours_dfa.h"
#include "bench/peers.h"
#include "bench/workloads.h"

namespace {

using bench::Engine;
using bench::Outcome;

// Text sizes: from 1 KB doubling to 64 KB, then two long texts, 1 MB and
// 16 MB, where the memo's budget decides whether a family stays linear.
constexpr std::size_t kSizes[] = {1u << 10,  2u << 10,  4u << 10, 8u << 10, 16u << 10,
                                  32u << 10, 64u << 10, 1u << 20, 16u << 20};
// A search that takes longer than this is stopped; larger texts of that
// family are then not tried with that engine.
constexpr int kLimitMilliseconds = 2000;
// Fast searches repeat until they have taken this long, for a steady mean.
constexpr double kMeasureSeconds = 0.25;

struct Measure {
  enum { kDone, kGaveUp, kTimeout, kCrashed, kRefused, kUnavailable, kSkipped } status = kSkipped;
  double seconds = 0;  // per search
  Outcome outcome = Outcome::kNoMatch;
};

Measure TimeSearches(Engine& engine, const std::string& text) {
  Measure m;
  int runs = 0;
  const auto begin = std::chrono::steady_clock::now();
  double elapsed = 0;
  do {
    m.outcome = engine.Search(text.c_str(), text.size());
    ++runs;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  } while (elapsed < kMeasureSeconds);
  m.seconds = elapsed / runs;
  m.status = m.outcome == Outcome::kGaveUp ? Measure::kGaveUp : Measure::kDone;
  return m;
}

// Runs TimeSearches in a child, killed after the limit.
Measure TimeSearchesLimited(Engine& engine, const std::string& text) {
  int fds[2];
  if (pipe(fds) != 0) {
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const Measure m = TimeSearches(engine, text);
    const ssize_t written = write(fds[1], &m, sizeof m);
    _exit(written == static_cast<ssize_t>(sizeof m) ? 0 : 1);
  }
  close(fds[1]);
  Measure m;
  pollfd waiting = {fds[0], POLLIN, 0};
  const int ready = poll(&waiting, 1, kLimitMilliseconds);
  if (ready > 0 && read(fds[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m)) {
    // m came from the child
  } else if (ready == 0) {
    kill(child, SIGKILL);
    m.status = Measure::kTimeout;
  } else {
    m.status = Measure::kCrashed;
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return m;
}

std::string Describe(const Measure& m) {
  char buffer[64];
  switch (m.status) {
    case Measure::kDone:
      if (m.seconds < 1e-5) {
        // two decimals: RE2's and the reverse searches' 0.1 us set ratios
        std::snprintf(buffer, sizeof buffer, "%.2f us", m.seconds * 1e6);
      } else if (m.seconds < 1e-3) {
        std::snprintf(buffer, sizeof buffer, "%.1f us", m.seconds * 1e6);
      } else {
        std::snprintf(buffer, sizeof buffer, "%.2f ms", m.seconds * 1e3);
      }
      return m.outcome == Outcome::kMatch ? std::string(buffer) + " (match!)" : buffer;
    case Measure::kGaveUp:
      return "gave up";
    case Measure::kTimeout:
      return "> " + std::to_string(kLimitMilliseconds / 1000) + " s";
    case Measure::kCrashed:
      return "crashed";
    case Measure::kRefused:
      return "refused";
    case Measure::kUnavailable:
      return "n/a";
    case Measure::kSkipped:
      return "(> limit)";
  }
  return "";
}

std::string SizeLabel(std::size_t bytes) {
  return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MB"
                             : std::to_string(bytes >> 10) + " KB";
}

// Whether name is one of the comma-separated names in list; an empty list
// holds every name. (The plain build picks no engines, so it may go unused.)
[[maybe_unused]] bool Listed(const std::string& list, const std::string& name) {
  if (list.empty()) {
    return true;
  }
  return ("," + list + ",").find("," + name + ",") != std::string::npos;
}

// A pattern as a table cell: a '|' would end the cell, even in code.
std::string Cell(const char* pattern) {
  std::string out;
  for (const char* p = pattern; *p != '\0'; ++p) {
    out += *p == '|' ? std::string("\\|") : std::string(1, *p);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_file;
  std::string family_filter;
  std::string engine_list;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--out=", 6) == 0) {
      out_file = argv[i] + 6;
    } else if (std::strncmp(argv[i], "--family=", 9) == 0) {
      family_filter = argv[i] + 9;
    } else if (std::strncmp(argv[i], "--engines=", 10) == 0) {
      engine_list = argv[i] + 10;
    }
  }
  std::vector<std::unique_ptr<Engine>> engines;
#ifndef FENNICK_SCALING_PLAIN
  engines.push_back(std::make_unique<bench::OursEngine>());
  if (!engine_list.empty() && Listed(engine_list, "fennick-dfa")) {
    engines.push_back(std::make_unique<bench::OursDfaEngine>());
  }
  for (auto& peer : bench::MakePeers()) {
    if (Listed(engine_list, peer->Name())) {
      engines.push_back(std::move(peer));
    }
  }
  const char* ours_label = "fennick";
#else
  engines.push_back(std::make_unique<bench::OursEngine>(false));
  const char* ours_label = "fennick, no memo";
#endif

  std::ostringstream table;
  table << "| family | text |";
  for (std::size_t e = 0; e < engines.size(); ++e) {
    table << ' ' << (e == 0 ? ours_label : engines[e]->Name()) << " |";
    if (e == 0) {
      table << " growth |";
    }
  }
  table << "\n|---|---:|";
  for (std::size_t e = 0; e <= engines.size(); ++e) {
    table << "---:|";
  }
  table << '\n';

  for (const bench::Family& family : bench::kFamilies) {
    if (std::strstr(family.ours, family_filter.c_str()) == nullptr) {
      continue;
    }
    std::vector<bool> over_limit(engines.size(), false);
    double previous = 0;
    std::size_t previous_bytes = 0;
    for (const std::size_t bytes : kSizes) {
      const std::string text = family.text(bytes);
      table << "| `" << Cell(family.name) << "` | " << SizeLabel(bytes) << " |";
      for (std::size_t e = 0; e < engines.size(); ++e) {
        Engine& engine = *engines[e];
        Measure m;
        if (!engine.Available()) {
          m.status = Measure::kUnavailable;
        } else if (!engine.Compile(bench::PatternFor(family, std::strncmp(engine.Name(), "fennick", 7) == 0
                                                            ? "fennick"
                                                            : engine.Name()))) {
          m.status = Measure::kRefused;
        } else if (!over_limit[e]) {
#ifdef FENNICK_SCALING_PLAIN
          const bool limited = true;
#else
          const bool limited = e != 0;
#endif
          m = limited ? TimeSearchesLimited(engine, text) : TimeSearches(engine, text);
          over_limit[e] = m.status == Measure::kTimeout || m.status == Measure::kCrashed;
        }
        table << ' ' << Describe(m) << " |";
        if (e == 0) {
          char growth[48] = "";
          if (m.status == Measure::kDone && previous > 0) {
            std::snprintf(growth, sizeof growth, "x%.2f", m.seconds / previous);
          }
          if (m.status == Measure::kDone && previous > 0 && previous_bytes > 0) {
            // per byte against the previous size: 1.00 is linear
            std::snprintf(growth + std::strlen(growth), sizeof growth - std::strlen(growth),
                          " (%.2f/B)",
                          m.seconds / previous * double(previous_bytes) / double(bytes));
          }
          previous = m.status == Measure::kDone ? m.seconds : 0;
          previous_bytes = bytes;
          table << ' ' << growth << " |";
        }
      }
      table << '\n';
      std::fflush(stdout);
    }
  }
  std::printf("%s", table.str().c_str());
  if (!out_file.empty()) {
    std::ofstream(out_file) << table.str();
  }
  return 0;
}
