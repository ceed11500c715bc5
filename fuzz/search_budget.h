// How long a text a generated expression may search while its unbounded
// backtracking stays within a budget, from a rough count of its choices.
// Offers CountChoices, FitsBudget and TextLengthCap.
#ifndef FENNICK_FUZZ_SEARCH_BUDGET_H
#define FENNICK_FUZZ_SEARCH_BUDGET_H

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace fennick_budget {

struct ChoiceCounts {
  int repeats = 0;   // '*' and '+' outside sets and escapes: up to L+1 ways each
  int binary = 0;    // '?' and '|': two ways each, whatever the text
  int in_loops = 0;  // choices inside a group that '*' or '+' repeats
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
  std::vector<int> open_totals;  // choices counted when each open group began
  auto total = [&counts] { return counts.repeats + counts.binary; };
  for (std::size_t i = 0; i < expression.size(); ++i) {
    const char c = expression[i];
    if (c == '\\') {
      ++i;
    } else if (c == '[') {
      i = SkipSet(expression, i);
    } else if (c == '*' || c == '+') {
      ++counts.repeats;
    } else if (c == '?' || c == '|') {
      ++counts.binary;
    } else if (c == '(') {
      open_totals.push_back(total());
    } else if (c == ')' && !open_totals.empty()) {
      const int inside = total() - open_totals.back();
      open_totals.pop_back();
      const char after = i + 1 < expression.size() ? expression[i + 1] : '\0';
      if (after == '*' || after == '+') {
        counts.in_loops += inside;
      }
    }
  }
  return counts;
}

// The rough cost, as a logarithm, of searching a text of length bytes: each of
// L+1 starts may try every combination of the choices' ways (L+1 for a
// repetition, 2 for '?' and '|'), a choice inside a loop may multiply on every
// pass, and each step may compare up to m characters of an expression m bytes
// long.
inline double LogCost(const std::string& expression, const ChoiceCounts& counts,
                      std::size_t length) {
  const double l = static_cast<double>(length);
  return std::log(expression.size() + 1.0) + (counts.repeats + 1) * std::log(l + 1) +
         counts.binary * std::log(2.0) + l * std::log(counts.in_loops + 1.0);
}

// Whether even the empty text fits the budget: many '?' or '|' make a failing
// search exponential in the expression alone.
inline bool FitsBudget(const std::string& expression, double budget) {
  return LogCost(expression, CountChoices(expression), 0) <= std::log(budget);
}

// The longest text, up to ceiling, whose rough cost stays within budget; 0
// also when not even the empty text fits (see FitsBudget).
inline std::size_t TextLengthCap(const std::string& expression, double budget,
                                 std::size_t ceiling) {
  const ChoiceCounts counts = CountChoices(expression);
  const double limit = std::log(budget);
  std::size_t low = 0;  // fits, or nothing does
  std::size_t high = ceiling + 1;
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    if (LogCost(expression, counts, middle) <= limit) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low;
}

}  // namespace fennick_budget

#endif
