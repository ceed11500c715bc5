// Fuzz target: any bytes as an expression. re_compile either refuses them with
// one of the engine's codes, leaving the caller's pointer alone, or returns a
// program that passes the structural check and compiles the same way again,
// also while its parse tree is recorded, which then nests within the
// expression and the code; the same for re_compile_with and the search
// options the input draws.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/program.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/search_budget.h"

namespace {

// Backtracking steps allowed for the one search of the expression in itself.
constexpr double kSearchBudget = 1e6;

constexpr unsigned kAllOptions = RE_OPT_ICASE | RE_OPT_UTF8 | RE_OPT_MULTILINE;

bool IsResultCode(int code) {
  switch (code) {
    case RE_EINVAL:
    case RE_ETOOBIG:
    case RE_ENOMEM:
    case RE_EPAREN:
    case RE_ERANGE:
    case RE_EBRACKET:
    case RE_EQUANT:
    case RE_EESCAPE:
    case RE_EINTERNAL:
      return true;
    default:
      return false;
  }
}

bool SameProgram(const re_program* a, const re_program* b) {
  const std::size_t size = fennick_fuzz::CodeSize(a);
  return size == fennick_fuzz::CodeSize(b) && a->group_count == b->group_count &&
         a->first_char == b->first_char && a->anchored == b->anchored &&
         a->must_len == b->must_len && (a->must_text == nullptr) == (b->must_text == nullptr) &&
         (a->must_text == nullptr || a->must_text - reinterpret_cast<const char*>(a->code) ==
                                         b->must_text - reinterpret_cast<const char*>(b->code)) &&
         std::memcmp(a->code, b->code, size) == 0;
}

// The expression searched in itself: a program from the compiler never
// reports damage.
void SearchItself(const re_program* prog, const std::string& expression) {
  if (!fennick_budget::FitsBudget(expression, kSearchBudget)) {
    return;  // exponential in the expression alone: no text would end soon
  }
  const int span_count = re_nsubexp(prog);
  const std::string text = expression.substr(
      0, fennick_budget::TextLengthCap(expression, kSearchBudget, expression.size()));
  std::vector<re_span> spans(static_cast<std::size_t>(span_count) + 1, fennick_fuzz::kUntouched);
  const int result = regexec(prog, fennick_fuzz::ExactText(text).get(), span_count, spans.data());
  if (result != 0 && result != 1 && result != RE_ENOMEM) {
    fennick_fuzz::Fault("regexec gives " + std::to_string(result), expression, text);
  }
  const std::string fault = fennick_fuzz::CheckSpans(prog, text, result, spans, span_count);
  if (!fault.empty()) {
    fennick_fuzz::Fault(fault, expression, text);
  }
}

// Every part lies within the expression and the code, inside its parent's.
std::string TreeFault(const std::vector<re_parse_part>& parts, int32_t count,
                      const std::string& expression, std::size_t code_size) {
  if (count < 1 || static_cast<std::size_t>(count) > parts.size()) {
    return "part count " + std::to_string(count);
  }
  const auto length = static_cast<int32_t>(expression.size());
  for (int32_t i = 0; i < count; ++i) {
    const re_parse_part& part = parts[static_cast<std::size_t>(i)];
    if (part.start < 0 || part.end < part.start || part.end > length || part.code_start < 1 ||
        part.code_end < part.code_start || static_cast<std::size_t>(part.code_end) > code_size) {
      return "part " + std::to_string(i) + " outside the expression or the code";
    }
    if ((i == 0) != (part.parent < 0) || part.parent >= count || part.parent == i) {
      return "part " + std::to_string(i) + " has parent " + std::to_string(part.parent);
    }
    if (part.parent >= 0) {
      const re_parse_part& parent = parts[static_cast<std::size_t>(part.parent)];
      if (part.start < parent.start || part.end > parent.end ||
          part.code_start < parent.code_start || part.code_end > parent.code_end) {
        return "part " + std::to_string(i) + " outside its parent";
      }
    }
  }
  return "";
}

// One compile of the expression with the options: a refusal leaves nothing,
// a program is well formed, compiles again to the same bytes and searches
// the expression itself without damage.
void CheckCompile(const std::string& expression, unsigned options) {
  static unsigned char sentinel;  // never a program: only its address is compared
  re_program* const untouched = reinterpret_cast<re_program*>(&sentinel);
  re_program* prog = untouched;
  const int result =
      re_compile_with(&prog, fennick_fuzz::ExactText(expression).get(), options, nullptr);
  if (result != RE_OK) {
    if (!IsResultCode(result)) {
      fennick_fuzz::Fault("re_compile gives " + std::to_string(result), expression, "");
    }
    if (prog != untouched || fennick_fuzz::LiveBlocks() != 0) {
      fennick_fuzz::Fault("a refused compile changed the pointer or kept storage", expression, "");
    }
    return;
  }
  const fennick_fuzz::ProgramShape shape = fennick_fuzz::CheckProgram(prog);
  if (!shape.fault.empty()) {
    fennick_fuzz::Fault("malformed program: " + shape.fault, expression, "");
  }
  if (re_nsubexp(prog) != prog->group_count) {
    fennick_fuzz::Fault("re_nsubexp differs from group_count", expression, "");
  }
  re_program* again = nullptr;
  std::vector<re_parse_part> parts(2 * expression.size() + 2);
  re_parse_tree tree{parts.data(), static_cast<int32_t>(parts.size()), 0};
  if (re_compile_parsed(&again, fennick_fuzz::ExactText(expression).get(), options, nullptr,
                        &tree) != RE_OK ||
      !SameProgram(prog, again)) {
    fennick_fuzz::Fault("a second compile gives another program", expression, "");
  }
  const std::string tree_fault =
      TreeFault(parts, tree.count, expression, fennick_fuzz::CodeSize(prog));
  if (!tree_fault.empty()) {
    fennick_fuzz::Fault("parse tree: " + tree_fault, expression, "");
  }
  re_release(again);
  SearchItself(prog, expression);
  re_release(prog);
  if (fennick_fuzz::LiveBlocks() != 0) {
    fennick_fuzz::Fault("storage left after re_release", expression, "");
  }
}

}  // namespace

// Input layout: EXPRESSION, then optionally NUL and a byte whose low three
// bits are the search options the expression is compiled with as well.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fennick_fuzz::Split split = fennick_fuzz::SplitAtNul(data, size);
  CheckCompile(split.head, 0);
  const unsigned options =
      split.rest.empty() ? 0u : static_cast<unsigned char>(split.rest[0]) & kAllOptions;
  if (options != 0) {
    CheckCompile(split.head, options);
  }
  return 0;
}
