// The built-in strategies, each a candidate scan with the interpreter as its
// confirmation: a program anchored at the text's start, a program that is one
// literal, a first byte every match begins with, and the general scan in the
// forms its plan takes (a class run, a repeat before the must-text, a choice
// of literals, a set of first bytes, every position).
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/class_run.h"
#include "engine/strategy.h"

namespace {

// Where the first attempt goes: when every match begins with the must-text,
// no match begins before the place where it was found, and none that begins
// there is missed.
const unsigned char* first_start(const re_find_call& call) {
  const char* from = call.matcher->starts_at_must ? call.must_at : call.text + call.offset;
  return reinterpret_cast<const unsigned char*>(from);
}

// ---- an anchored start -------------------------------------------------------------
// One attempt at the text's start (the caller answers a later offset); a program whose
// only branch is the line start and a literal is ruled out by comparing it, and
// answered by it when nothing follows.

int prepare_anchored(const re_matcher& m, void** /*data*/) { return m.prog->anchored ? 1 : 0; }

int find_anchored(const re_find_call& call) {
  const char* literal = call.matcher->anchored_literal;
  const auto* text = reinterpret_cast<const unsigned char*>(call.text);
  if (literal != nullptr && !literal_stands_at(literal, text)) {
    return no_match(call.nspans, call.spans);
  }
  if (call.matcher->anchored_length != 0) {
    return literal_match(call.text, call.text, call.matcher->anchored_length, call.nspans,
                         call.spans);
  }
  re_attempts attempts(call);
  return attempts.at(text);
}

// ---- a literal -----------------------------------------------------------------------
// A program that is one literal matches at the literal's first place: where
// the must-text was found when it is that literal, else where a search finds it.

int prepare_literal(const re_matcher& m, void** /*data*/) {
  return m.lead.text != nullptr && m.lead.whole ? 1 : 0;
}

int find_literal_strategy(const re_find_call& call) {
  const re_matcher& m = *call.matcher;
  if (m.starts_at_must) {
    return literal_match(call.text, call.must_at, m.lead_length, call.nspans, call.spans);
  }
  const char* end = call.length >= 0 ? call.text + call.length : nullptr;
  const char* at = find_literal_within(call.text + call.offset, end, m.lead.text, m.lead_length);
  return at == nullptr ? no_match(call.nspans, call.spans)
                       : literal_match(call.text, at, m.lead_length, call.nspans, call.spans);
}

// ---- a first byte ---------------------------------------------------------------------
// Every match begins with the program's first character: the first position,
// then only those that hold it (or all of the literal the program begins with).

int prepare_first_byte(const re_matcher& m, void** /*data*/) {
  return m.prog->first_char != '\0' ? 1 : 0;
}

int find_first_byte(const re_find_call& call) {
  re_attempts attempts(call);
  return attempts.scan_first_char_from(first_start(call));
}

// ---- the general scan ------------------------------------------------------------------
// Every position that the plan lets through, tried in order; the plan's form
// names the strategy.

int find_general(const re_find_call& call) {
  re_attempts attempts(call);
  return attempts.scan_from(first_start(call));
}

// The text's length: given, or measured from the offset on.
std::size_t text_length(const re_find_call& call) {
  return call.length >= 0
             ? static_cast<std::size_t>(call.length)
             : static_cast<std::size_t>(call.offset) + std::strlen(call.text + call.offset);
}

// ---- a class run ----------------------------------------------------------------------
// A program that is one repeat: the first run of its bytes is the match, found
// by the class scans alone. A text longer than offsets reach is left to the
// general scan, which knows where they end.

int prepare_class_run(const re_matcher& m, void** data) {
  re_lone_run run;
  if (!m.plain.lead_alone || !run.assign(m.prog)) {
    return 0;
  }
  void* block = re_mem_alloc(sizeof(re_lone_run));
  if (block == nullptr) {
    re_diagnose("out of memory for a strategy's plan");
    return RE_ENOMEM;
  }
  *data = new (block) re_lone_run(run);
  return 1;
}

// The plans are trivially destructible: releasing one returns its storage.
void release_plan(void* data) { re_mem_free(data); }

int find_class_run(const re_find_call& call) {
  const auto& run = *static_cast<const re_lone_run*>(call.matcher->strategy_data);
  const std::size_t length = text_length(call);
  if (length > static_cast<std::size_t>(INT32_MAX)) {
    return find_general(call);
  }
  std::size_t start = 0;
  std::size_t end = 0;
  if (!run.find(call.text, length, static_cast<std::size_t>(call.offset), &start, &end)) {
    return no_match(call.nspans, call.spans);
  }
  return literal_match(call.text, call.text + start, end - start, call.nspans, call.spans);
}

struct run_tail_plan {
  re_run_tail run;
  bool tail_is_must;
};

// A repeat before the must-text: when the two are the whole program, its
// plan (re_run_tail) answers alone; otherwise the general scan's plan goes
// from the must-text back to the run's start, and the interpreter confirms.
int prepare_run_before_literal(const re_matcher& m, void** data) {
  if (m.plain.lead_literal == nullptr) {
    return 0;
  }
  run_tail_plan plan;
  if (!plan.run.assign(m.prog)) {
    return 1;
  }
  // The must-text's first place is the tail's, when the two are the same bytes.
  plan.tail_is_must = !re_must_text_folded(m.prog) && m.prog->must_text != nullptr &&
                      plan.run.tail_is(m.prog->must_text,
                                       static_cast<std::size_t>(m.prog->must_len));
  void* block = re_mem_alloc(sizeof(run_tail_plan));
  if (block == nullptr) {
    re_diagnose("out of memory for a strategy's plan");
    return RE_ENOMEM;
  }
  *data = new (block) run_tail_plan(plan);
  return 1;
}

int find_run_before_literal(const re_find_call& call) {
  const auto* plan = static_cast<const run_tail_plan*>(call.matcher->strategy_data);
  if (plan == nullptr) {
    return find_general(call);
  }
  const re_run_tail* run = &plan->run;
  const std::size_t length = text_length(call);
  if (length > static_cast<std::size_t>(INT32_MAX)) {
    return find_general(call);
  }
  std::size_t start = 0;
  std::size_t end = 0;
  if (!run->find(call.text, length, static_cast<std::size_t>(call.offset), &start, &end, true,
                 plan->tail_is_must ? call.must_at : nullptr)) {
    return no_match(call.nspans, call.spans);
  }
  return literal_match(call.text, call.text + start, end - start, call.nspans, call.spans);
}
int prepare_literal_choice(const re_matcher& m, void** /*data*/) {
  return m.plain.literal_count != 0 ? 1 : 0;
}
int prepare_first_bytes(const re_matcher& m, void** /*data*/) { return m.plain.use_first ? 1 : 0; }
int prepare_general(const re_matcher& /*m*/, void** /*data*/) { return 1; }

}  // namespace

const re_strategy re_strategy_anchored{"anchored start", prepare_anchored, find_anchored,
                                       nullptr, false};
const re_strategy re_strategy_literal{"literal", prepare_literal, find_literal_strategy, nullptr, false};
const re_strategy re_strategy_first_byte{"first byte", prepare_first_byte, find_first_byte,
                                         nullptr, false};
const re_strategy re_strategy_class_run{"class run", prepare_class_run, find_class_run,
                                        release_plan, true};
const re_strategy re_strategy_run_before_literal{"repeat before literal",
                                                 prepare_run_before_literal,
                                                 find_run_before_literal, release_plan, true};
const re_strategy re_strategy_literal_choice{"literal choice", prepare_literal_choice,
                                             find_general, nullptr, true};
const re_strategy re_strategy_first_bytes{"first-byte set", prepare_first_bytes, find_general,
                                          nullptr, true};
const re_strategy re_strategy_general{"general scan", prepare_general, find_general, nullptr, true};
