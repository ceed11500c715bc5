// Prints the shared Try it cases as JSON, for the web page's tests: every byte
// string as hex digits (a case may hold bytes that are no UTF-8), the outcome
// as a word. Built for WebAssembly and run under Node.js, like the module.
#include <cstdio>
#include <string>

#include "tests/app/result_lines_cases.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return "\"" + hex + "\"";
}

const char* OutcomeWord(TryItOutcome outcome) {
  switch (outcome) {
    case TryItOutcome::kMatch:
      return "match";
    case TryItOutcome::kNoMatch:
      return "no-match";
    case TryItOutcome::kRegexpError:
      break;
  }
  return "regexp-error";
}

}  // namespace

int main() {
  std::string json = "[\n";
  bool first = true;
  for (const TryItCase& c : kTryItCases) {
    json += first ? "  " : ",\n  ";
    first = false;
    json += "{\"expression\": " + Hex(c.expression) + ", \"subject\": " + Hex(c.subject) +
            ", \"outcome\": \"" + OutcomeWord(c.outcome) + "\", \"lines\": [";
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      json += (i ? ", " : "") + Hex(c.lines[i]);
    }
    json += "]}";
  }
  json += "\n]\n";
  std::fputs(json.c_str(), stdout);
  return 0;
}
