// Loading, repeating, splitting and generating the benchmark texts.
#include "bench/haystack.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace bench {

// Supplies benchmark texts as plain strings and keeps no state between calls. The loader lets the
// environment variable win over the default path, which is relative to the working directory. A
// file that cannot be opened gives an empty string, and repeating that gives an empty string
// again, so one test after loading is enough for callers. The generator seeds itself afresh on
// each call, so equal sizes give equal texts.
std::string LoadHaystack() {
  const char* env = std::getenv(kHaystackEnv);
  std::ifstream in(env != nullptr ? env : kHaystackPath, std::ios::binary);
  if (!in) {
    return {};
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (char& c : text) {
    if (c == '\0') {
      c = ' ';
    }
  }
  return text;
}

std::string Repeat(const std::string& text, std::size_t bytes) {
  std::string out;
  // Appending an empty text would never bring out up to bytes, so the loop below would not end.
  if (text.empty()) {
    return out;
  }
  out.reserve(bytes + text.size());
  while (out.size() < bytes) {
    out += text;
  }
  return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::size_t stop = end;
    // For "ab\r\n" end is 3 and stop becomes 2, giving "ab"; stop > begin keeps an empty line from
    // looking at the byte before it.
    if (stop > begin && text[stop - 1] == '\r') {
      --stop;
    }
    lines.emplace_back(text, begin, stop - begin);
    begin = end + 1;
  }
  return lines;
}

namespace {

// A small linear congruential generator: the same text on every machine.
struct Lcg {
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  std::uint32_t Next(std::uint32_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The high bits are used because the low bits of a generator modulo a power of two repeat
    // after short periods.
    return static_cast<std::uint32_t>(state >> 33) % bound;
  }
};

constexpr const char* kWords[] = {
    "the",   "of",     "and",   "to",     "in",      "was",     "that",   "his",
    "he",    "with",   "it",    "had",    "for",     "as",      "which",  "upon",
    "not",   "been",   "there", "little", "matter",  "street",  "window", "door",
    "hand",  "letter", "room",  "night",  "morning", "evening", "paper",  "house",
    "quiet", "sudden", "found", "looked", "turned",  "waiting", "reading"};
constexpr const char* kNames[] = {"Baker", "Lestrade", "Hudson", "Moriarty", "Gregson"};

}  // namespace

std::string GenerateText(std::size_t bytes) {
  Lcg rng;
  std::string out;
  out.reserve(bytes + 32);
  while (out.size() < bytes) {
    const std::uint32_t roll = rng.Next(100);
    if (roll < 3) {
      out += kNames[rng.Next(sizeof kNames / sizeof kNames[0])];
    } else if (roll < 5) {
      out += std::to_string(rng.Next(100000));
    } else {
      out += kWords[rng.Next(sizeof kWords / sizeof kWords[0])];
    }
    const std::uint32_t gap = rng.Next(20);
    out += gap == 0 ? ", " : gap == 1 ? ".\n" : " ";
  }
  // The loop overshoots by part of a word or gap; the cut makes the length exact.
  out.resize(bytes);
  return out;
}

}  // namespace bench
