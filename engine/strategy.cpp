// Preparing a matcher: the plan worked out once and the strategy chosen from
// the table below; releasing it; the scratch and its cache blocks; and the
// interpreter's working state as strategies confirm their candidates with it.
#include <atomic>
#include <cstring>
#include <new>

#include "engine/strategy.h"

namespace {

// The order in which re_prepare tries the strategies: the first whose
// prepare says yes serves the program. Shape shortcuts first, the general
// scan last, which serves every program.
const re_strategy* const kStrategies[] = {
    &re_strategy_anchored,    &re_strategy_dfa_from_end,
    &re_strategy_literal,     &re_strategy_folded_literal, &re_strategy_literal_set,
    &re_strategy_run_between_literals, &re_strategy_one_pass,
    &re_strategy_dfa,         &re_strategy_dfa_inner_literal,
    &re_strategy_first_byte,  &re_strategy_class_run,
    &re_strategy_run_before_literal, &re_strategy_literal_choice,
    &re_strategy_first_bytes, &re_strategy_general,
    &re_strategy_dfa_any,     &re_strategy_dfa_inner_literal_any,
};
constexpr int kStrategyCount = static_cast<int>(sizeof kStrategies / sizeof kStrategies[0]);

// Serials of prepared matchers; 0 marks a free cache slot.
std::atomic<uint64_t> next_serial{1};

// The plan parts that every strategy may read, from the program's shape.
void plan_shape(re_matcher* m) {
  // Every shape field gets its neutral value first, because the early returns below leave the rest
  // unset and strategies read these fields whatever the path. With start_plan off, only first_node
  // carries information.
  const re_program* prog = m->prog;
  m->first_node = first_node(prog);
  m->lead = re_leading_literal{nullptr, false};
  m->lead_length = 0;
  m->starts_at_must = false;
  m->anchored_literal = nullptr;
  m->anchored_length = 0;
  m->first_prefix = nullptr;
  m->first_prefix_length = 0;
  if (!m->options.start_plan) {
    return;
  }
  if (prog->anchored) {
    const re_leading_literal lead = anchored_lead(prog);
    m->anchored_literal = lead.text;
    // The length stays 0 unless the literal is the whole program, so a nonzero value by itself
    // tells a strategy that nothing is left to match after it.
    m->anchored_length = lead.whole ? std::strlen(lead.text) : 0;
    return;
  }
  m->lead = leading_literal(prog);
  if (m->lead.text != nullptr) {
    m->lead_length = std::strlen(m->lead.text);
    // This compares addresses, not characters: the lead must be the very literal that must_text
    // points at. An equal string elsewhere in the program does not count.
    m->starts_at_must = m->lead.text == prog->must_text;
  }
  if (prog->first_char != '\0') {
    m->first_prefix = first_char_prefix(prog);
    m->first_prefix_length = m->first_prefix != nullptr ? std::strlen(m->first_prefix) : 0;
  }
}

}  // namespace

const re_strategy* strategy_at(int index) {
  return index >= 0 && index < kStrategyCount ? kStrategies[index] : nullptr;
}

int matcher_init(re_matcher* m, const re_program* prog, const re_match_options& options,
                 const re_strategy* forced) {
  m->prog = prog;
  m->options = options;
  m->strategy = nullptr;
  m->strategy_data = nullptr;
  // Relaxed order is enough because the counter only has to hand out distinct numbers; no other
  // data is published through it. Counting from 1 keeps serials apart from the 0 of a free slot.
  m->serial = next_serial.fetch_add(1, std::memory_order_relaxed);
  m->plain_planned = false;
  m->stats_planned = false;
  // Both planning calls below share this set cache, so it is emptied once here and not between
  // them.
  m->sets.used = 0;
  m->sets.next = 0;
  plan_shape(m);
  plan_general_scan(prog, options.start_plan, true, &m->sets, &m->stats);
  m->stats_planned = true;
  for (int i = 0; i < kStrategyCount; ++i) {
    const re_strategy* strategy = kStrategies[i];
    if (forced != nullptr && strategy != forced) {
      continue;
    }
    // The plain plan is built at most once, when the loop first reaches a strategy that reads it.
    // A program taken by an earlier strategy leaves plain unfilled and plain_planned false.
    if (strategy->uses_plan && !m->plain_planned) {
      plan_general_scan(prog, options.start_plan, false, &m->sets, &m->plain);
      m->plain_planned = true;
    }
    void* data = nullptr;
    const int served = strategy->prepare(*m, &data);
    // A negative code ends the whole choice instead of moving on to the next strategy. The
    // strategy field is still null then, so there is no plan to release.
    if (served < 0) {
      return served;
    }
    if (served > 0) {
      m->strategy = strategy;
      m->strategy_data = data;
      return RE_OK;
    }
  }
  return RE_EINVAL;  // only a forced strategy that cannot serve the program
}

// Returns only the strategy's own plan, not the record, so it also suits a matcher set up in place
// by matcher_init.
void matcher_finish(re_matcher* m) {
  if (m->strategy != nullptr && m->strategy->release != nullptr) {
    m->strategy->release(m->strategy_data);
  }
  m->strategy_data = nullptr;
}

namespace {

int prepare_with(re_matcher** out, const re_program* prog, const re_match_options& options,
                 const re_strategy* forced) {
  if (out == nullptr || prog == nullptr) {
    re_diagnose("NULL argument to re_prepare");
    return RE_EINVAL;
  }
  // The magic byte is tested before matcher_init, whose planning already walks the program.
  if (prog->code[0] != RE_MAGIC) {
    re_diagnose("corrupted regexp");
    return RE_EINVAL;
  }
  void* block = re_mem_alloc(sizeof(re_matcher));
  if (block == nullptr) {
    re_diagnose("out of memory for a matcher");
    return RE_ENOMEM;
  }
  auto* m = new (block) re_matcher;
  const int result = matcher_init(m, prog, options, forced);
  // No matcher_finish is needed here: matcher_init stores strategy and data only on success. The
  // caller's pointer is not written on any failure.
  if (result != RE_OK) {
    m->~re_matcher();
    re_mem_free(block);
    return result;
  }
  *out = m;
  return RE_OK;
}

}  // namespace

int re_prepare(re_matcher** out, const re_program* prog) {
  return prepare_with(out, prog, re_match_options{}, nullptr);
}

int re_prepare_with_strategy(re_matcher** out, const re_program* prog, const char* name,
                             const re_match_options& options) {
  for (int i = 0; i < kStrategyCount; ++i) {
    if (name != nullptr && std::strcmp(kStrategies[i]->name, name) == 0) {
      return prepare_with(out, prog, options, kStrategies[i]);
    }
  }
  return RE_EINVAL;
}

// The strategy's plan has to go first, while the record that points to it still exists.
void re_matcher_release(re_matcher* m) {
  if (m == nullptr) {
    return;
  }
  matcher_finish(m);
  m->~re_matcher();
  re_mem_free(m);
}

const char* re_matcher_strategy(const re_matcher* m) {
  return m != nullptr && m->strategy != nullptr ? m->strategy->name : "";
}

// ---- the scratch -------------------------------------------------------------------

int re_scratch_new(re_scratch** out) {
  if (out == nullptr) {
    return RE_EINVAL;
  }
  void* block = re_mem_alloc(sizeof(re_scratch));
  if (block == nullptr) {
    re_diagnose("out of memory for a scratch");
    return RE_ENOMEM;
  }
  *out = new (block) re_scratch{};
  return RE_OK;
}

// Empties every slot and leaves the clock running, so the scratch can be used again at once.
void scratch_clear(re_scratch* scratch) {
  for (re_scratch_slot& slot : scratch->slots) {
    re_mem_free(slot.block);
    slot = re_scratch_slot{};
  }
  scratch->held = 0;
}

void re_scratch_release(re_scratch* s) {
  if (s == nullptr) {
    return;
  }
  scratch_clear(s);
  s->~re_scratch();
  re_mem_free(s);
}

namespace {

// The byte count must be subtracted before the slot is reset, since the reset wipes it.
void free_slot(re_scratch* scratch, re_scratch_slot* slot) {
  re_mem_free(slot->block);
  scratch->held -= slot->bytes;
  *slot = re_scratch_slot{};
}

// Returns null only when no slot other than besides holds a block.
re_scratch_slot* least_recent(re_scratch* scratch, const re_scratch_slot* besides) {
  re_scratch_slot* oldest = nullptr;
  for (re_scratch_slot& slot : scratch->slots) {
    if (&slot != besides && slot.block != nullptr &&
        (oldest == nullptr || slot.used < oldest->used)) {
      oldest = &slot;
    }
  }
  return oldest;
}

}  // namespace

void* scratch_cache(re_scratch* scratch, const re_matcher& m, std::size_t bytes, bool* fresh) {
  *fresh = false;
  // Refusing requests above the bound here is also what lets the eviction loop below end.
  if (scratch == nullptr || bytes == 0 || bytes > RE_SCRATCH_MAX_BYTES) {
    return nullptr;
  }
  ++scratch->clock;
  re_scratch_slot* mine = nullptr;
  for (re_scratch_slot& slot : scratch->slots) {
    if (slot.owner == m.serial) {
      mine = &slot;
    }
  }
  // A larger block than asked for is reused as it is, with fresh left false, so the matcher finds
  // its earlier contents.
  if (mine != nullptr && mine->bytes >= bytes) {
    mine->used = scratch->clock;
    return mine->block;
  }
  if (mine != nullptr) {
    free_slot(scratch, mine);  // too small: a new block takes its place
  } else {
    for (re_scratch_slot& slot : scratch->slots) {
      if (slot.block == nullptr) {
        mine = &slot;
        break;
      }
    }
    if (mine == nullptr) {
      mine = least_recent(scratch, nullptr);
      free_slot(scratch, mine);
    }
  }
  // Older blocks give way until this one fits under the bound.
  while (scratch->held + bytes > RE_SCRATCH_MAX_BYTES) {
    // While the loop runs, held is above 0 and mine is empty, so another block exists to evict.
    // With a bound of 100, say, blocks of 60 (older) and 30, and a request for 50, 140 is too
    // much; freeing the 60 leaves 80, which fits.
    free_slot(scratch, least_recent(scratch, mine));
  }
  void* block = re_mem_alloc(bytes);
  // On failure the slot stays free and held stays correct, but blocks already evicted are gone.
  if (block == nullptr) {
    return nullptr;
  }
  *mine = re_scratch_slot{m.serial, scratch->clock, block, bytes};
  scratch->held += bytes;
  *fresh = true;
  return block;
}

// ---- the confirming path -------------------------------------------------------------

re_attempts::re_attempts(const re_find_call& call) : matcher_(call.matcher) {
  const re_matcher& m = *call.matcher;
  start_search(&state, m, call.text, call.length, call.nspans, call.spans, nullptr);
  // start_search takes no must-text position, so the one the caller already found is added
  // afterwards.
  state.must_at = call.must_at;
}

re_attempts::~re_attempts() { finish_search(&state); }

// Relies on matcher_->plain, so a strategy calling this must set uses_plan; otherwise the plan may
// never have been filled.
int re_attempts::scan_from(const unsigned char* p) {
  state.input = p;
  return scan_general<false>(&state, matcher_->plain);
}

// The prefix is set only for an unanchored program with a known first character, prepared with
// start_plan on.
int re_attempts::scan_first_char_from(const unsigned char* p) {
  state.input = p;
  return scan_first_char<false>(&state, matcher_->first_prefix,
                                matcher_->first_prefix_length);
}

int re_attempts::no_match() {
  unset_spans(&state);
  return 0;
}
