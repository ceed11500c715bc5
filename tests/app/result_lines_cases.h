// The Try it cases that every front end must show alike: each expression and
// text with the exact result lines and the outcome. The native tests read this
// table, and the web page's tests read it through result_lines_cases_json.
#ifndef FENNICK_TESTS_APP_RESULT_LINES_CASES_H
#define FENNICK_TESTS_APP_RESULT_LINES_CASES_H

#include <string>
#include <vector>

#include "app/result_lines.h"

struct TryItCase {
  const char* expression;
  std::string subject;
  std::vector<std::string> lines;
  TryItOutcome outcome;
};

inline const TryItCase kTryItCases[] = {
    {"", "", {""}, TryItOutcome::kMatch},
    {"z", "abc", {"No match"}, TryItOutcome::kNoMatch},
    {"(a)|(b)", "b", {"b", "-", "b"}, TryItOutcome::kMatch},
    {"(x*)y", "y", {"y", ""}, TryItOutcome::kMatch},
    {"x*", "abc", {""}, TryItOutcome::kMatch},
    {"a(b)(c)?", "ab", {"ab", "b", "-"}, TryItOutcome::kMatch},
    {"((a)|(b))*", "ab", {"ab", "b", "a", "b"}, TryItOutcome::kMatch},
    {"(\\d+)-(\\d+)", "tel 555-0199", {"555-0199", "555", "0199"}, TryItOutcome::kMatch},
    {"caf\xE9", "un caf\xE9!", {"caf\xE9"}, TryItOutcome::kMatch},
    {"[\x80-\xFF]+", "ab\x80\xFE\xFFz", {"\x80\xFE\xFF"}, TryItOutcome::kMatch},
    {"a.c", "a\nc", {"a\nc"}, TryItOutcome::kMatch},
    // A matched text may read like one of the fixed lines.
    {"No match", "No match", {"No match"}, TryItOutcome::kMatch},
    {"-", "-", {"-"}, TryItOutcome::kMatch},
    {"*", "x", {"Regexp Error: quantifier operator invalid"}, TryItOutcome::kRegexpError},
    {"(", "", {"Regexp Error: parenteses () not balanced"}, TryItOutcome::kRegexpError},
    {"a)", "a", {"Regexp Error: parenteses () not balanced"}, TryItOutcome::kRegexpError},
    {"[a", "a", {"Regexp Error: brackets [] not balanced"}, TryItOutcome::kRegexpError},
    {"[z-a]", "a", {"Regexp Error: invalid character range"}, TryItOutcome::kRegexpError},
    {"a\\", "a", {"Regexp Error: invalid escape \\ sequence"}, TryItOutcome::kRegexpError},
    {"()*", "", {"Regexp Error: quantifier operator invalid"}, TryItOutcome::kRegexpError},
};

#endif
