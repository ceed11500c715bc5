// One interface over every engine in the comparison: compile a pattern in the
// engine's own syntax, count all non-overlapping matches (find-all), or make
// one search. The peers are PCRE2 (interpreter and JIT), RE2, Boost.Regex,
// glibc's POSIX regexec, libstdc++'s std::regex and Rust's regex crate (where
// it could be built); ours lives in ours.h.
#ifndef FENNICK_BENCH_PEERS_H
#define FENNICK_BENCH_PEERS_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// What one search came to. Peers give up on a limit of their own (PCRE2's
// match limit, Boost's complexity limit, a stack error); ours reports a code.
enum class Outcome { kMatch, kNoMatch, kGaveUp };

// Group offsets read by the captures workload land here, so that no engine
// can skip computing them.
extern volatile long g_group_sink;

class Engine {
 public:
  virtual ~Engine() = default;
  virtual const char* Name() const = 0;
  // False for a peer left out of this build: its cells read n/a.
  virtual bool Available() const { return true; }
  // Compiles pattern, written in this engine's syntax; false when refused.
  virtual bool Compile(const std::string& pattern) = 0;
  // Non-overlapping matches in text[0, len), where text[len] is NUL, scanning
  // on from the end of each match (one past an empty one). With read_groups
  // every group's span of every match is read. -1 when the engine gave up.
  virtual long CountAll(const char* text, std::size_t len, bool read_groups) = 0;
  // One search over text[0, len).
  virtual Outcome Search(const char* text, std::size_t len) = 0;
};

// The find-all loop of CountAll: find(offset, &start, &end) searches on from
// offset and gives 1 with the match's span (having read its groups when asked),
// 0 for none, or a negative value when the engine gave up (then -1). Each
// search goes on from the match's end, or one past an empty match.
template <typename Find>
long CountMatches(std::size_t len, Find find) {
  long count = 0;
  std::size_t offset = 0;
  while (offset <= len) {
    std::size_t start = 0;
    std::size_t end = 0;
    const int rc = find(offset, &start, &end);
    if (rc < 0) {
      return -1;
    }
    if (rc == 0) {
      break;
    }
    ++count;
    offset = end == start ? end + 1 : end;
  }
  return count;
}

// The peers, in the order of the table's columns.
std::vector<std::unique_ptr<Engine>> MakePeers();

}  // namespace bench

#endif
