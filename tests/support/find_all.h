// Every match of a text the way fennick-cli --all finds them: the next search
// from the end of the last match, one byte further after an empty one, so
// that ^ and the word tests still see the whole text. One loop for every
// engine a test compares.
#ifndef FENNICK_TESTS_SUPPORT_FIND_ALL_H
#define FENNICK_TESTS_SUPPORT_FIND_ALL_H

#include <cstdint>
#include <utility>
#include <vector>

namespace find_all {

using Match = std::vector<std::pair<int, int>>;  // spans, entry 0 the whole match

// Where the search after a match from start to end begins.
inline int32_t NextOffset(int32_t start, int32_t end) { return end > start ? end : end + 1; }

// search(offset, &match) gives 1 with the match filled, 0 for none, or a
// negative code. Returns the code that ended the loop (0 when none did);
// stops after max_matches.
template <typename Search>
int FindAll(int32_t length, int max_matches, Search search, std::vector<Match>* matches) {
  for (int32_t offset = 0; offset <= length && static_cast<int>(matches->size()) < max_matches;) {
    Match match;
    const int result = search(offset, &match);
    if (result <= 0) {
      return result;
    }
    offset = NextOffset(match[0].first, match[0].second);
    matches->push_back(std::move(match));
  }
  return 0;
}

}  // namespace find_all

#endif
