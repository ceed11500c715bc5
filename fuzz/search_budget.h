// How long a text a search may get while its backtracking stays within a budget.
// The matcher backtracks without limit, so a generated expression with many
// choices, or with choices inside a repeated group, needs a short text to end
// soon. Offers CountChoices and TextLengthCap, a rough bound read off the text.
#ifndef FENNICK_FUZZ_SEARCH_BUDGET_H
#define FENNICK_FUZZ_SEARCH_BUDGET_H

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace fennick_budget {

struct ChoiceCounts {
  int total = 0;     // quantifiers and '|' outside sets and escapes
  int in_loops = 0;  // of those, the ones inside a group that '*' or '+' repeats
};

inline std::size_t SkipSet(const std::string& expression, std::size_t i) {
  ++i;  // past '['
  if (i < expression.size() && expression[i] == '^') {
    ++i;
  }
  if (i < expression.size() && (expression[i] == ']' || expression[i] == '-')) {
    ++i;  // a member, not the end
  }
  while (i < expression.size() && expression[i] != ']') {
    ++i;
  }
  return i;  // at ']' or the end
}

inline ChoiceCounts CountChoices(const std::string& expression) {
  ChoiceCounts counts;
  std::vector<int> open_totals;  // counts.total when each open group began
  for (std::size_t i = 0; i < expression.size(); ++i) {
    const char c = expression[i];
    if (c == '\\') {
      ++i;
    } else if (c == '[') {
      i = SkipSet(expression, i);
    } else if (c == '*' || c == '+' || c == '?' || c == '|') {
      ++counts.total;
    } else if (c == '(') {
      open_totals.push_back(counts.total);
    } else if (c == ')' && !open_totals.empty()) {
      const int inside = counts.total - open_totals.back();
      open_totals.pop_back();
      const char after = i + 1 < expression.size() ? expression[i + 1] : '\0';
      if (after == '*' || after == '+') {
        counts.in_loops += inside;
      }
    }
  }
  return counts;
}

// The longest text, up to ceiling, for which
// m * (L+1)^(total+1) * (in_loops+1)^L stays within budget: every choice point
// may try each of L+1 lengths at each of L+1 starts, a choice inside a loop
// may multiply on every pass, and each step may compare up to m characters of
// an expression m bytes long.
inline std::size_t TextLengthCap(const std::string& expression, double budget,
                                 std::size_t ceiling) {
  const ChoiceCounts counts = CountChoices(expression);
  const double limit = std::log(budget) - std::log(expression.size() + 1.0);
  auto fits = [&](std::size_t length) {
    const double l = static_cast<double>(length);
    return (counts.total + 1) * std::log(l + 1) + l * std::log(counts.in_loops + 1.0) <= limit;
  };
  if (limit < 0) {
    return 0;
  }
  std::size_t low = 0;  // fits
  std::size_t high = ceiling + 1;
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    if (fits(middle)) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low;
}

}  // namespace fennick_budget

#endif
