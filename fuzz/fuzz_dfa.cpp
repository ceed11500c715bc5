// Fuzz target: the lazy DFA against the backtracker. Bytes split into an
// expression and a text; from several offsets the DFA's match (its end
// forward, its start backward; for a program with a required literal, also
// the search back from the literal's places) must be the backtracker's, with the smallest
// cache and the default one (giving up is allowed of the smallest only), and
// the whole search (re_dfa_find, and re_find with the DFA strategy forced and
// the smallest cache) must give every group and result as the backtracker.
// Each input runs without options and again under UTF-8 (with the other
// options from its last byte); there the DFA may also give up on a text with
// a byte that no character holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/code_points.h"
#include "engine/lazy_dfa.h"
#include "engine/strategy.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/search_budget.h"

namespace {

// Input layout: EXPRESSION NUL TEXT; without a NUL the expression is its own
// text. The backtracker's cost bounds the text, as in the other targets.
constexpr std::size_t kMaxTextLength = 4096;
constexpr double kSearchBudget = 1e6;
// Offsets tried per text: its start, its end and a few between.
constexpr int kOffsets = 6;

std::string Show(int result, const re_span& match) {
  return result == 1 ? "(" + std::to_string(match.start) + "," + std::to_string(match.end) + ")"
                     : "result " + std::to_string(result);
}

// The DFA's match against the backtracker's; inner: the search from the
// places of a literal (re_dfa_search_inner), where the program has one.
void Compare(const re_program* prog, const re_dfa* dfa, re_dfa_cache* cache, bool may_give_up,
             const std::string& expression, const fennick_fuzz::ExactText& text,
             int32_t length, int32_t offset, bool inner = false) {
  re_span expected{-1, -1};
  const int backtracker = re_search(prog, text.get(), length, offset, 1, &expected, nullptr);
  if (backtracker < 0) {
    return;  // out of depth: proves nothing
  }
  re_span match{-1, -1};
  const int automaton =
      inner ? re_dfa_search_inner(dfa, cache, text.get(), length, offset, nullptr, &match)
            : re_dfa_search(dfa, cache, text.get(), length, offset, &match);
  if (automaton == RE_DFA_GAVE_UP && may_give_up) {
    return;
  }
  if (Show(automaton, match) != Show(backtracker, expected)) {
    fennick_fuzz::Fault(std::string(inner ? "the DFA from a literal" : "the DFA") + " found " +
                            Show(automaton, match) + " from " +
                            std::to_string(offset) + ", the backtracker " +
                            Show(backtracker, expected),
                        expression, std::string(text.get(), static_cast<std::size_t>(length)));
  }
}

// A whole search: re_dfa_find, or re_find on the forced strategy.
struct WholeSearch {
  const re_program* prog;
  const re_dfa* dfa;
  re_dfa_cache* cache;
  const re_matcher* matcher;  // when not null, re_find with scratch
  re_scratch* scratch;
  int Run(const char* text, int32_t length, int32_t offset, int nspans, re_span* spans) const {
    return matcher != nullptr
               ? re_find(matcher, scratch, text, length, offset, nspans, spans, nullptr)
               : re_dfa_find(prog, dfa, cache, text, length, offset, nspans, spans);
  }
};

// Every span of a whole search against re_search's.
void CompareGroups(const WholeSearch& search, const std::string& expression,
                   const fennick_fuzz::ExactText& text, int32_t length, int32_t offset) {
  const re_program* prog = search.prog;
  constexpr int kSpans = 12;
  re_span expected[kSpans];
  re_span got[kSpans];
  for (int i = 0; i < kSpans; ++i) {
    expected[i] = got[i] = re_span{-7, -7};
  }
  const int nspans = re_nsubexp(prog) < kSpans ? re_nsubexp(prog) : kSpans;
  const int backtracker = re_search(prog, text.get(), length, offset, nspans, expected, nullptr);
  if (backtracker < 0) {
    return;
  }
  const int found = search.Run(text.get(), length, offset, nspans, got);
  std::string want = std::to_string(backtracker);
  std::string have = std::to_string(found);
  for (int i = 0; i < kSpans; ++i) {
    want += " " + Show(1, expected[i]);
    have += " " + Show(1, got[i]);
  }
  if (want != have) {
    fennick_fuzz::Fault(std::string(search.matcher != nullptr ? "re_find" : "re_dfa_find") +
                            " gave " + have + " from " + std::to_string(offset) +
                            ", the backtracker " + want,
                        expression, std::string(text.get(), static_cast<std::size_t>(length)));
  }
}

// Whether a byte of the text is one no character holds (anywhere: a search
// from an offset past a NUL reads what follows it).
bool HasStray(const fennick_fuzz::ExactText& text, int32_t length) {
  const auto* base = reinterpret_cast<const unsigned char*>(text.get());
  for (int32_t i = 0; i < length; ++i) {
    if (utf8_stray_at(base, base + i)) {
      return true;
    }
  }
  return false;
}

void RunWith(const std::string& expression, const std::string& text, unsigned options) {
  re_program* prog = nullptr;
  if (re_compile_with(&prog, fennick_fuzz::ExactText(expression).get(), options, nullptr) !=
      RE_OK) {
    return;
  }
  re_dfa* dfa = nullptr;
  const int built = re_dfa_build(&dfa, prog);
  if (built != RE_OK) {
    re_release(prog);
    if (built != RE_ENOMEM) {
      fennick_fuzz::Fault("the DFA refused a sound program", expression, text);
    }
    return;
  }
  re_match_options smallest;
  smallest.dfa_cache_bytes = RE_DFA_CACHE_MIN_BYTES;
  re_matcher* matcher = nullptr;
  re_scratch* scratch = nullptr;
  if (re_prepare_with_strategy(&matcher, prog, "lazy DFA, any program", smallest) != RE_OK ||
      re_scratch_new(&scratch) != RE_OK) {
    re_matcher_release(matcher);
    matcher = nullptr;  // an anchored program: the strategy leaves it to another
  }
  re_dfa_cache small;
  re_dfa_cache large;
  re_dfa_cache_init(&small, RE_DFA_CACHE_MIN_BYTES);
  re_dfa_cache_init(&large, RE_DFA_CACHE_DEFAULT_BYTES);
  const fennick_fuzz::ExactText exact(text);  // a NUL inside ends the text early, as it should
  const auto length = static_cast<int32_t>(text.size());
  const bool large_may_give_up = (options & RE_OPT_UTF8) != 0 && HasStray(exact, length);
  for (int i = 0; i < kOffsets; ++i) {
    const int32_t offset = i == kOffsets - 1 ? length : length * i / kOffsets;
    Compare(prog, dfa, &large, large_may_give_up, expression, exact, length, offset);
    Compare(prog, dfa, &small, true, expression, exact, length, offset);
    if (re_dfa_has_inner_literal(dfa)) {
      Compare(prog, dfa, &large, large_may_give_up, expression, exact, length, offset, true);
      Compare(prog, dfa, &small, true, expression, exact, length, offset, true);
    }
    CompareGroups(WholeSearch{prog, dfa, &small, nullptr, nullptr}, expression, exact, length,
                  offset);
    if (matcher != nullptr) {
      CompareGroups(WholeSearch{prog, dfa, nullptr, matcher, scratch}, expression, exact, length,
                    offset);
    }
  }
  re_scratch_release(scratch);
  re_matcher_release(matcher);
  re_dfa_cache_release(&small);
  re_dfa_cache_release(&large);
  re_dfa_release(dfa);
  re_release(prog);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fennick_fuzz::Split split = fennick_fuzz::SplitAtNul(data, size);
  const std::string& expression = split.head;
  std::string text = split.has_rest ? split.rest : expression;
  if (!fennick_budget::FitsBudget(expression, kSearchBudget)) {
    return 0;
  }
  text.resize(std::min(text.size(),
                       fennick_budget::TextLengthCap(expression, kSearchBudget, kMaxTextLength)));
  RunWith(expression, text, 0);
  const unsigned others = size > 0 ? data[size - 1] & (RE_OPT_ICASE | RE_OPT_MULTILINE) : 0;
  RunWith(expression, text, RE_OPT_UTF8 | others);
  return 0;
}
