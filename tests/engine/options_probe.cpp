// The engine's side of the options oracle test (options_oracle.py): reads
// cases, one a line as "OPTIONS HEX-EXPRESSION HEX-TEXT" ("-" for an empty
// hex field), and prints one answer a line: "E CODE OFFSET" when the
// expression does not compile, "N" for no match, or the spans "S,E ..." (-1,-1
// for a group that took no part). Each search runs four ways, as the public
// search, as the plain algorithm (no start plan, no memo), with the memo from
// the first step and through the prepared matcher's strategy; "X" and the
// answers when they disagree.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/match_state.h"

namespace {

std::string FromHex(const std::string& hex) {
  std::string bytes;
  if (hex == "-") {
    return bytes;
  }
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// One search's answer as a line word: "R CODE", "N", or the spans.
std::string Words(int found, const std::vector<re_span>& spans) {
  if (found < 0) {
    return "R " + std::to_string(found);
  }
  if (found == 0) {
    return "N";
  }
  std::string answer;
  for (const re_span& span : spans) {
    answer +=
        (answer.empty() ? "" : " ") + std::to_string(span.start) + "," + std::to_string(span.end);
  }
  return answer;
}

std::string Answer(const re_program* program, const std::string& text,
                   const re_match_options& options) {
  const int count = re_nsubexp(program);
  std::vector<re_span> spans(static_cast<std::size_t>(count));
  const int found = re_search_with(program, text.c_str(), static_cast<int32_t>(text.size()), 0,
                                   count, spans.data(), nullptr, options);
  return Words(found, spans);
}

// The same search through the prepared matcher, whichever strategy it chose.
std::string PreparedAnswer(const re_program* program, const std::string& text) {
  re_matcher* matcher = nullptr;
  if (re_prepare(&matcher, program) != RE_OK) {
    return "P";
  }
  const int count = re_nsubexp(program);
  std::vector<re_span> spans(static_cast<std::size_t>(count));
  const int found = re_find(matcher, nullptr, text.c_str(), static_cast<int32_t>(text.size()), 0,
                            count, spans.data(), nullptr);
  re_matcher_release(matcher);
  return Words(found, spans);
}

std::string Probe(unsigned options, const std::string& expression, const std::string& text) {
  re_program* program = nullptr;
  re_compile_detail detail{};
  const int code = re_compile_with(&program, expression.c_str(), options, &detail);
  if (code != RE_OK) {
    return "E " + std::to_string(code) + " " + std::to_string(detail.offset);
  }
  re_match_options plain;
  plain.start_plan = false;
  plain.memo = false;
  re_match_options eager;
  eager.memo_at_once = true;
  const std::string public_answer = Answer(program, text, re_match_options{});
  const std::string plain_answer = Answer(program, text, plain);
  const std::string eager_answer = Answer(program, text, eager);
  const std::string prepared_answer = PreparedAnswer(program, text);
  re_release(program);
  if (public_answer != plain_answer || public_answer != eager_answer ||
      public_answer != prepared_answer) {
    return "X " + public_answer + " | " + plain_answer + " | " + eager_answer + " | " +
           prepared_answer;
  }
  return public_answer;
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream fields(line);
    unsigned options = 0;
    std::string expression;
    std::string text;
    fields >> options >> expression >> text;
    std::cout << Probe(options, FromHex(expression), FromHex(text)) << '\n';
  }
  return 0;
}
