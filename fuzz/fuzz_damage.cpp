// Fuzz target: a compiled program is damaged the ways the matcher is meant to
// detect (opcodes outside the table, links cleared), then searched, by
// regexec and by re_search from the middle of the text with its record. The
// answer is a match, no match or RE_EINTERNAL; never a crash or a hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/program.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/search_budget.h"

namespace {

// Input layout: EXPRESSION NUL DAMAGE NUL TEXT, where DAMAGE is pairs of
// bytes (what, which node). Without a NUL the expression is its own text and
// the first node's link is cleared.
constexpr std::size_t kMaxDamages = 4;  // a few hurts reach every kind of path
// Short texts: a damaged search must end in no time, and depth is not the point.
constexpr std::size_t kMaxTextLength = 256;
constexpr double kSearchBudget = 1e6;

// Bytes that are no opcodes: the gaps of the table, and 0x80 to 0xFF, which
// read as negative.
constexpr unsigned char kNoOpcodes[] = {19, 40, 41, 50, 63, 77, 100, 120, 127, 0x80, 0x9C, 0xFF};

void Damage(unsigned char* code, const std::vector<int>& nodes, unsigned char what,
            unsigned char which) {
  unsigned char* node = code + nodes[which % nodes.size()];
  if (what % 2 == 0) {
    node[0] = kNoOpcodes[(what / 2) % sizeof kNoOpcodes];
  } else {
    node[1] = 0;
    node[2] = 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fennick_fuzz::Split first = fennick_fuzz::SplitAtNul(data, size);
  const fennick_fuzz::Split second = fennick_fuzz::SplitAtNul(first.rest);
  const std::string& expression = first.head;
  const std::string damage = first.has_rest ? second.head : std::string("\x01\x00", 2);
  std::string text = second.has_rest ? fennick_fuzz::SplitAtNul(second.rest).head : expression;
  text.resize(std::min(text.size(),
                       fennick_budget::TextLengthCap(expression, kSearchBudget, kMaxTextLength)));

  re_program* prog = nullptr;
  if (re_compile(&prog, fennick_fuzz::ExactText(expression).get()) != RE_OK) {
    return 0;
  }
  const fennick_fuzz::ProgramShape shape = fennick_fuzz::CheckProgram(prog);
  if (!shape.fault.empty()) {
    fennick_fuzz::Fault("malformed program: " + shape.fault, expression, text);
  }
  if (!fennick_budget::FitsBudget(expression, kSearchBudget)) {
    re_release(prog);
    return 0;  // exponential in the expression alone: no search would end soon
  }
  for (std::size_t i = 0; i + 1 < damage.size() && i / 2 < kMaxDamages; i += 2) {
    Damage(prog->code, shape.nodes, static_cast<unsigned char>(damage[i]),
           static_cast<unsigned char>(damage[i + 1]));
  }
  const int span_count = prog->group_count;
  std::vector<re_span> spans(static_cast<std::size_t>(span_count) + 2, fennick_fuzz::kUntouched);
  const int result = regexec(prog, fennick_fuzz::ExactText(text).get(), span_count, spans.data());
  if (result != 0 && result != 1 && result != RE_EINTERNAL) {
    fennick_fuzz::Fault("a damaged program gives " + std::to_string(result), expression, text);
  }
  const std::string fault = fennick_fuzz::CheckSpans(prog, text, result, spans, span_count);
  if (!fault.empty()) {
    fennick_fuzz::Fault("damaged: " + fault, expression, text);
  }
  // The statistics' own walk (every candidate attempted, failures noted)
  // must be as safe on damage as regexec's.
  const auto length = static_cast<int32_t>(text.size());
  re_search_stats stats;
  std::fill(spans.begin(), spans.end(), fennick_fuzz::kUntouched);
  const int from_middle = re_search(prog, fennick_fuzz::ExactText(text).get(), length, length / 2,
                                    span_count, spans.data(), &stats);
  if (from_middle != 0 && from_middle != 1 && from_middle != RE_EINTERNAL) {
    fennick_fuzz::Fault(
        "a damaged program searched from an offset gives " + std::to_string(from_middle),
        expression, text);
  }
  if (from_middle == 1 && spans[0].start < length / 2) {
    fennick_fuzz::Fault("damaged: a match before the offset", expression, text);
  }
  re_release(prog);
  return 0;
}
