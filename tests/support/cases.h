// The one table of chosen cases that the engine's tests share: expressions
// picked by hand for each hint, scan, shortcut and memo point of the matcher,
// each with texts that reach it. The equivalence test runs every row from
// every offset; the memo test runs every expression on its own texts too.
#ifndef FENNICK_TESTS_SUPPORT_CASES_H
#define FENNICK_TESTS_SUPPORT_CASES_H

#include <string>
#include <vector>

namespace cases {

struct Chosen {
  const char* what;  // what the row reaches
  const char* expr;
  std::vector<std::string> texts;
};

const std::vector<Chosen>& ChosenCases();

// Texts that every chosen expression is searched in as well.
const std::vector<std::string>& CommonTexts();

// Texts where the compile options show: lines, letters in both cases,
// UTF-8 characters and stray bytes.
const std::vector<std::string>& OptionTexts();

}  // namespace cases

#endif
