// The texts that the benchmarks search: the real-English haystack (alone and
// repeated to about 16 MB), its lines, and a generated text of a fixed size.
#ifndef FENNICK_BENCH_HAYSTACK_H
#define FENNICK_BENCH_HAYSTACK_H

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// Where the haystack lies relative to the project root, and the environment
// variable that overrides it.
constexpr const char* kHaystackPath = "../shared/data/sherlock.txt";
constexpr const char* kHaystackEnv = "FENNICK_HAYSTACK";

// The repeated haystack's target size: large enough that no cache holds it.
constexpr std::size_t kLargeHaystackBytes = 16u << 20;

// Reads the haystack; empty when it is missing. Bytes that are NUL are turned
// into spaces, since the engine searches NUL-terminated texts.
std::string LoadHaystack();

// text repeated until it is at least `bytes` long.
std::string Repeat(const std::string& text, std::size_t bytes);

// The lines of text, without their line ends.
std::vector<std::string> SplitLines(const std::string& text);

// A deterministic text of `bytes` bytes: lower-case words, a few capitalised
// names, numbers and punctuation, so that each baseline workload finds
// matches at a realistic rate.
std::string GenerateText(std::size_t bytes);

}  // namespace bench

#endif
