// Four strategies that answer most of their searches without the
// interpreter: a set of literals that every match begins with (an
// alternation of words, ignoring case or not); a case-insensitive word,
// found as the must-text; a literal head, a run of one
// class and a literal tail ('H[a-z]*s'); and programs whose groups are found
// in one pass ('([A-Z][a-z]+) ([A-Z][a-z]+)'). The interpreter confirms what
// they cannot settle alone.
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/class_run.h"
#include "engine/literal_set.h"
#include "engine/one_pass.h"
#include "engine/strategy.h"

namespace {

// Offsets are 32-bit: a match past INT32_MAX in a measured text cannot be told.
constexpr std::size_t kLastOffset = INT32_MAX;

int span_match(std::size_t start, std::size_t end, int nspans, re_span* spans) {
  if (end > kLastOffset) {
    re_diagnose("text too long for 32-bit offsets");
    return RE_ETOOLONG;
  }
  no_match(nspans, spans);
  if (spans != nullptr && nspans >= 1) {
    spans[0] = {static_cast<int32_t>(start), static_cast<int32_t>(end)};
  }
  return 1;
}

// The text's length: given, or measured from the offset on.
std::size_t text_length(const re_find_call& call) {
  if (call.length >= 0) {
    return static_cast<std::size_t>(call.length);
  }
  return static_cast<std::size_t>(call.offset) + std::strlen(call.text + call.offset);
}

// Where the first match may begin: where the must-text stands when every
// match begins with it.
std::size_t first_start(const re_find_call& call) {
  return call.matcher->starts_at_must ? static_cast<std::size_t>(call.must_at - call.text)
                                      : static_cast<std::size_t>(call.offset);
}

// Whether the caller reads a group's span: only then does the interpreter
// need to run where the match alone is known.
bool groups_wanted(const re_find_call& call) {
  return call.spans != nullptr && call.nspans > 1 && call.matcher->prog->group_count > 1;
}

template <typename Plan>
int keep_plan(void** data, const Plan& plan) {
  void* block = re_mem_alloc(sizeof(Plan));
  if (block == nullptr) {
    re_diagnose("out of memory for a strategy's plan");
    return RE_ENOMEM;
  }
  *data = new (block) Plan(plan);
  return 1;
}

template <typename Plan>
void release_plan(void* data) {
  if (data != nullptr) {
    static_cast<Plan*>(data)->~Plan();
    re_mem_free(data);
  }
}

// ---- a literal set ---------------------------------------------------------------
// The program's ways expanded into at least two literals. When each way is
// its literal whole, the set's leftmost-first hit is the match; otherwise
// each hit is a candidate for the interpreter, tried in order.

// Prefixes shorter than this let through about as many candidates as the
// first bytes every way needs, which the general scan checks without a set.
constexpr int kLeastPrefix = 3;

struct re_litset_plan {
  re_literal_set set;
  bool whole;
};

int prepare_literal_set(const re_matcher& m, void** data) {
  if (!m.options.start_plan || m.prog->anchored) {
    return 0;
  }
  re_literal_expansion expansion;
  // One literal is the literal strategy's, unless its letters are folded.
  if (!re_expand_literals(m.prog, &expansion) ||
      (expansion.count < 2 && expansion.folds[0] == 0)) {
    return 0;
  }
  int shortest = RE_LITSET_MAX_LENGTH;
  for (int i = 0; i < expansion.count; ++i) {
    shortest = expansion.lengths[i] < shortest ? expansion.lengths[i] : shortest;
  }
  if (!expansion.whole && shortest < kLeastPrefix) {
    return 0;  // the general scan's check of the first bytes passes fewer candidates
  }
  const char* literals[RE_LITSET_MAX];
  for (int i = 0; i < expansion.count; ++i) {
    literals[i] = expansion.bytes[i];
  }
  re_litset_plan plan;
  if (!plan.set.assign(literals, expansion.lengths, expansion.count, expansion.folds)) {
    return 0;
  }
  plan.whole = expansion.whole;
  return keep_plan(data, plan);
}

int find_literal_set(const re_find_call& call) {
  const auto& plan = *static_cast<const re_litset_plan*>(call.matcher->strategy_data);
  const std::size_t length = text_length(call);
  std::size_t from = first_start(call);
  re_litset_hit hit{};
  if (plan.whole && !groups_wanted(call)) {
    if (!plan.set.find(call.text, length, from, &hit)) {
      return no_match(call.nspans, call.spans);
    }
    return span_match(hit.start, hit.start + static_cast<std::size_t>(plan.set.length(hit.literal)),
                      call.nspans, call.spans);
  }
  re_attempts attempts(call);
  while (from < length && plan.set.find(call.text, length, from, &hit)) {
    if (hit.start > kLastOffset) {
      re_diagnose("text too long for 32-bit offsets");
      return RE_ETOOLONG;
    }
    const int result = attempts.at(attempts.text() + hit.start);
    if (result != 0) {
      return result;
    }
    from = hit.start + 1;
  }
  return attempts.no_match();
}

// ---- a folded literal -------------------------------------------------------------
// A case-insensitive program that is one word: its folded must-text, every
// letter a letter pair, and nothing after it. The place where re_find found
// the must-text is the match.

int prepare_folded_literal(const re_matcher& m, void** /*data*/) {
  const re_program* prog = m.prog;
  if (!m.options.start_plan || prog->anchored || !re_must_text_folded(prog) ||
      prog->must_len > RE_FOLDED_MUST_MAX ||
      reinterpret_cast<const char*>(re_operand(m.first_node)) != prog->must_text) {
    return 0;
  }
  const unsigned char* node = m.first_node;
  int32_t covered = 0;
  for (; node != nullptr && covered < prog->must_len; node = re_next_node(node)) {
    covered +=
        re_is_letter_pair(node)
            ? 1
            : static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(re_operand(node))));
  }
  return node != nullptr && re_opcode_of(node) == END && covered == prog->must_len ? 1 : 0;
}

int find_folded_literal(const re_find_call& call) {
  return literal_match(call.text, call.must_at, static_cast<std::size_t>(call.matcher->prog->must_len),
                       call.nspans, call.spans);
}

// ---- a literal, a run, a literal ------------------------------------------------------
// Answered by re_class_run; with groups asked for, the interpreter runs at the
// match's start.

int prepare_run_between_literals(const re_matcher& m, void** data) {
  if (!m.options.start_plan) {
    return 0;
  }
  re_class_run run;
  if (!run.assign(m.prog)) {
    return 0;
  }
  return keep_plan(data, run);
}

int find_run_between_literals(const re_find_call& call) {
  const auto& run = *static_cast<const re_class_run*>(call.matcher->strategy_data);
  std::size_t start = 0;
  std::size_t end = 0;
  if (!run.find(call.text, text_length(call), first_start(call), &start, &end)) {
    return no_match(call.nspans, call.spans);
  }
  return span_match(start, end, call.nspans, call.spans);
}

// ---- groups in one pass ------------------------------------------------------------------
// Each position whose byte may begin a match gets one pass. A text whose
// candidates cost more than a few passes over it (runs that fail at their end,
// again and again) goes on with the interpreter, whose memo keeps it linear.

// Bytes examined per byte of the text before the interpreter takes over.
constexpr std::size_t kOnePassWorkPerByte = 4;
constexpr std::size_t kOnePassWorkBase = 256;

int prepare_one_pass(const re_matcher& m, void** data) {
  if (!m.options.start_plan || m.prog->anchored) {
    return 0;
  }
  re_one_pass pass;
  if (!pass.assign(m.prog)) {
    return 0;
  }
  return keep_plan(data, pass);
}

int find_one_pass(const re_find_call& call) {
  const auto& pass = *static_cast<const re_one_pass*>(call.matcher->strategy_data);
  const std::size_t length = text_length(call);
  const std::size_t from = first_start(call);
  const std::size_t budget = kOnePassWorkPerByte * (length - from) + kOnePassWorkBase;
  std::size_t resume = from;
  if (length > kLastOffset) {
    re_attempts attempts(call);  // the interpreter knows where offsets end
    return attempts.scan_from(attempts.text() + from);
  }
  const int found = pass.find(call.text, length, from, call.nspans, call.spans, budget, &resume);
  if (found >= 0) {
    return found == 1 ? 1 : no_match(call.nspans, call.spans);
  }
  re_attempts attempts(call);
  return attempts.scan_from(attempts.text() + resume);
}

}  // namespace

const re_strategy re_strategy_literal_set{"literal set", prepare_literal_set, find_literal_set,
                                          release_plan<re_litset_plan>, false};
const re_strategy re_strategy_folded_literal{"folded literal", prepare_folded_literal,
                                             find_folded_literal, nullptr, false};
const re_strategy re_strategy_run_between_literals{
    "run between literals", prepare_run_between_literals, find_run_between_literals,
    release_plan<re_class_run>, false};
const re_strategy re_strategy_one_pass{"groups in one pass", prepare_one_pass, find_one_pass,
                                       release_plan<re_one_pass>, true};
