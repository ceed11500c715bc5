// The rows of the shared table of chosen cases.
#include "tests/support/cases.h"

namespace cases {

// Supplies the expressions and texts that the matcher tests share. Each function builds its table
// in a function-local static on the first call and hands out a const reference, so callers get the
// same objects every time and need no copy. A row's own texts are aimed at its expression; a row
// with an empty list brings none and leans on CommonTexts. OptionTexts stands apart, with lines,
// mixed case and broken UTF-8 for runs under compile options.
const std::vector<Chosen>& ChosenCases() {
  // The label is no key, as several rows share one. Offsets matter in the texts: "aab" in "aaab
  // aab" must be found at (1,4), so a scan that skips more than one byte after failing at 0 would
  // miss it. "ab(c|d)+" in "abx abcdc ab" must pass over the first "ab" and give (4,9).
  static const std::vector<Chosen> rows = {
      // a program that is one literal
      {"one literal", "the", {"the theme, then"}},
      {"one literal", "Sherlock Holmes", {"Sherlock, Sherlock Holmes."}},
      {"one literal, repeated first byte", "aab", {"aaab aab"}},
      {"one literal", "abc", {}},
      // a must-text that begins every match, or follows a repeat
      {"must-text first", "Holmes[a-z]*", {"Holmes Holmesian"}},
      {"must-text first", "ab(c|d)+", {"abx abcdc ab"}},
      {"must-text after a repeat", "a*bcd", {}},
      {"must-text after a repeat", "x*ab.cd", {}},
      {"must-text after a run", "[a-zA-Z]+ing", {}},
      {"must-text after a run", "\\w+nn", {}},
      // an anchored literal
      {"anchored literal", "^From ", {"from here"}},
      {"anchored, then a loop", "^From (a|b)*", {"From abba"}},
      {"anchored choices", "^a|^b", {}},
      {"anchor in one way only", "x|^b", {}},
      {"anchor in one way only", "ab|^c", {"cab"}},
      // first bytes that every way needs
      {"first bytes", "([A-Z][a-z]+) ([A-Z][a-z]+)", {"I saw Mr Holmes and Dr Watson, A B"}},
      {"first bytes", "[A-Z][a-z]x", {"AbAbxAAx"}},
      {"first bytes over ways", "(a)(b)c|ab", {"abab abc"}},
      {"first bytes of classes", "\\w\\d+", {"a1 b22 c"}},
      {"first bytes, any", "x.y", {"x\ny xy"}},
      // the candidate check: runs whose length is forced, and the rest
      {"candidate check", "x(y+)z", {"xyyz xz xyyyyy xyz"}},
      {"candidate check", "ab*c", {"abbbd ac abbc"}},
      {"candidate check", "a[bc]*cd", {"abccd abcd acd"}},
      {"candidate check", "H[a-z]*s", {"Hers His Holmes H s"}},
      {"candidate check", "[A-Z][a-z]+ [A-Z]", {"Mr Holmes and Dr Watson"}},
      {"candidate check", "a+b+c", {"aabbd abc aab"}},
      // a program that is one repeat
      {"one repeat", "\\d+", {"a1 b22 c"}},
      {"one repeat", "[ab]*", {"xab ba"}},
      {"one repeat", "a+", {""}},
      {"one repeat", ".*", {}},
      // the same, joined over the alternatives of a top-level choice
      {"literal choices", "Sherlock|Holmes|Watson", {}},
      {"class choices", "[Ss]herlock|[Hh]olmes|[Ww]atson", {"she, Holmes said, and Sherlock"}},
      {"literal choices, a prefix of another", "ab|b|abc", {"bab abc"}},
      {"choices, one anchored", "(ab|cd)e|x$", {"abe cde x"}},
      {"an empty way", "a|$", {}},
      // the memo's families and its points: choices in loops, runs in runs
      {"memo: choice in a loop", "(a|aa)*c", {}},
      {"memo: runs in a loop", "(x+x+)+y", {}},
      {"memo: runs and blanks in a loop", "(\\w+\\s?)*$", {}},
      {"memo: any in a loop", "(.+)+x", {}},
      {"memo: runs in a row", "a*a*a*a*b", {}},
      {"memo: a loop, then a way", "(a+)*b|a", {}},
      // word tests, groups, greed
      {"word tests", "\\<the\\>", {}},
      {"word end alone", "\\>", {}},
      {"complement run", "[^a]*a", {}},
      {"end after a run", "a+$", {}},
      {"groups and their order", "(ab|a)(bc|c)", {}},
      {"groups kept from earlier passes", "((a)|(b))*", {}},
      {"last pass", "(a)*", {}},
      {"runs that may be empty", "b*a*", {}},
      {"run, then its own byte", "[ab]+b", {}},
      {"loop or literal", "(a|b)*c|a", {}},
  };
  return rows;
}

const std::vector<std::string>& CommonTexts() {
  // The long runs make a matcher without a memo pay. For (a|aa)*c, the 18 a's before "bc" can be
  // split into ones and twos in 4181 ways, and none of them is followed by c. Lengthening a run
  // raises that cost steeply for the rows that backtrack plainly.
  static const std::vector<std::string> texts = {"",
                                                 "a",
                                                 "the other the",
                                                 "aaab",
                                                 "xxabcd",
                                                 "Sherlock Holmes and Watson",
                                                 "ringing bells, winning",
                                                 "From here",
                                                 "x From",
                                                 "ab123c",
                                                 "aaaaaaaaaaaaaaaaaaaaac",
                                                 std::string(18, 'a') + "bc",
                                                 std::string(16, 'x') + "zy",
                                                 "aaaaaaaaaaaaaaaa!"};
  return texts;
}

const std::vector<std::string>& OptionTexts() {
  // The sixth text is ill-formed on purpose: a lead byte with no continuation, a stray
  // continuation byte, a three-byte character cut short, an encoded surrogate and 0xFF. Its
  // literal is split before "ab" because a and b are hex digits and would otherwise be read into
  // the \x82 escape.
  static const std::vector<std::string> texts = {
      "From here\nFrom there\n",
      "a\nb\n\nab\n",
      "the The THE tHe\nthe",
      "Sherlock HOLMES sherlock holmes Watson",
      "caf\xC3\xA9 \xE2\x82\xAC x\xF0\x9F\x98\x80y",
      "\xC3 \x80\xE2\x82" "ab\xED\xA0\x80\xFF",
      "ABC abc aBc 123\n",
  };
  return texts;
}

}  // namespace cases
