// The lazy DFA as strategies of the prepared matcher: the automaton finds the
// leftmost-first match's span (forward for its end, then backward for its
// start; for a program whose matches all end at the text's end, backward from
// there alone), and the interpreter runs only inside that span, only when
// groups are asked for. The DFA's cache lives in a scratch block that grows
// with use up to the matcher's bound; when the cache cannot keep up, the
// interpreter answers, with its memo.
#include <cstring>

#include "engine/lazy_dfa.h"
#include "engine/strategy.h"

namespace {

// States the first block of a scratch holds; each search that had to empty
// its cache asks for kGrowth times more next time, up to the bound.
constexpr std::size_t kFirstStateBytes = std::size_t{64} << 10;
constexpr std::size_t kGrowth = 4;

// The matcher's plan: the automata and the bound of their states' bytes.
struct dfa_plan {
  re_dfa* dfa;
  std::size_t state_bytes_max;
  bool inner;  // from the places of the program's required literal (re_dfa_search_inner)
};

// A scratch block: the cache's record, then its storage.
struct dfa_block {
  re_dfa_cache cache;
  std::size_t state_bytes;  // what this block's storage holds
  std::size_t wanted;       // what the next search asks for
};
constexpr std::size_t kBlockHeader = (sizeof(dfa_block) + 15) & ~std::size_t{15};

std::size_t block_bytes(const re_dfa* dfa, std::size_t state_bytes) {
  return kBlockHeader + re_dfa_cache_block_bytes(dfa, state_bytes);
}

// The block of this search: this matcher's, grown when the last search
// asked for more; null when the scratch cannot give one.
dfa_block* block_for(const re_find_call& call, const dfa_plan& plan) {
  const std::size_t first =
      kFirstStateBytes < plan.state_bytes_max ? kFirstStateBytes : plan.state_bytes_max;
  bool fresh = false;
  void* storage = scratch_cache(call.scratch, *call.matcher, block_bytes(plan.dfa, first), &fresh);
  if (storage == nullptr) {
    return nullptr;
  }
  auto* block = static_cast<dfa_block*>(storage);
  std::size_t state_bytes = first;
  if (!fresh && block->wanted > block->state_bytes) {
    state_bytes = block->wanted;
    storage =
        scratch_cache(call.scratch, *call.matcher, block_bytes(plan.dfa, state_bytes), &fresh);
    if (storage == nullptr) {
      return nullptr;
    }
    block = static_cast<dfa_block*>(storage);
  }
  if (fresh) {
    re_dfa_cache_place(&block->cache, plan.dfa, static_cast<unsigned char*>(storage) + kBlockHeader,
                       re_dfa_cache_block_bytes(plan.dfa, state_bytes));
    block->state_bytes = state_bytes;
    block->wanted = state_bytes;
  }
  return block;
}

// After a search: a cache that had to start over asks for a larger block,
// as far as the bound and the scratch allow.
void note_resets(dfa_block* block, const dfa_plan& plan, int64_t resets_before) {
  if (block->cache.resets == resets_before || block->state_bytes >= plan.state_bytes_max) {
    return;
  }
  std::size_t wanted = block->state_bytes * kGrowth;
  wanted = wanted < plan.state_bytes_max ? wanted : plan.state_bytes_max;
  if (block_bytes(plan.dfa, wanted) <= RE_SCRATCH_MAX_BYTES) {
    block->wanted = wanted;
  }
}

int interpreter_alone(const re_find_call& call) {
  re_attempts attempts(call);
  const char* from = call.matcher->starts_at_must ? call.must_at : call.text + call.offset;
  return attempts.scan_from(reinterpret_cast<const unsigned char*>(from));
}

int no_match(const re_find_call& call) {
  for (int i = 0; call.spans != nullptr && i < call.nspans; ++i) {
    call.spans[i] = re_span{-1, -1};
  }
  return 0;
}

// A call without a scratch: a first-size block of its own, returned when
// the search ends; null when there is no storage for it.
dfa_block* own_block(const dfa_plan& plan) {
  const std::size_t state_bytes =
      kFirstStateBytes < plan.state_bytes_max ? kFirstStateBytes : plan.state_bytes_max;
  void* storage = re_mem_alloc(block_bytes(plan.dfa, state_bytes));
  if (storage == nullptr) {
    return nullptr;
  }
  auto* block = static_cast<dfa_block*>(storage);
  re_dfa_cache_place(&block->cache, plan.dfa, static_cast<unsigned char*>(storage) + kBlockHeader,
                     re_dfa_cache_block_bytes(plan.dfa, state_bytes));
  block->state_bytes = state_bytes;
  block->wanted = state_bytes;
  return block;
}

int find_in_block(const re_find_call& call, const dfa_plan& plan, dfa_block* block);

int find_dfa(const re_find_call& call) {
  const auto& plan = *static_cast<const dfa_plan*>(call.matcher->strategy_data);
  if (call.scratch == nullptr) {
    dfa_block* own = own_block(plan);
    if (own == nullptr) {
      return interpreter_alone(call);
    }
    const int result = find_in_block(call, plan, own);
    re_mem_free(own);
    return result;
  }
  dfa_block* block = block_for(call, plan);
  if (block == nullptr) {
    return interpreter_alone(call);
  }
  return find_in_block(call, plan, block);
}

// The search with the cache in block: the span by the automaton, the groups
// (when asked for) by one attempt at its start.
int find_in_block(const re_find_call& call, const dfa_plan& plan, dfa_block* block) {
  if (re_dfa_cache_rests(&block->cache)) {
    return interpreter_alone(call);
  }
  const int64_t resets_before = block->cache.resets;
  re_span match{-1, -1};
  const int found =
      plan.inner ? re_dfa_search_inner(plan.dfa, &block->cache, call.text, call.length,
                                       call.offset, call.must_at, &match)
                 : re_dfa_search_past(plan.dfa, &block->cache, call.text, call.length,
                                      call.offset, call.must_at, &match);
  note_resets(block, plan, resets_before);
  re_dfa_cache_note(&block->cache, found);
  if (found == RE_DFA_GAVE_UP) {
    return interpreter_alone(call);
  }
  if (found != 1) {
    return found == 0 ? no_match(call) : found;
  }
  if (call.nspans > 1 && call.spans != nullptr && call.matcher->prog->group_count > 1) {
    // The first attempt at the match's start is the match: no earlier start
    // has one, and an attempt sees only the text and the byte before it.
    re_attempts attempts(call);
    return attempts.at(attempts.text() + match.start);
  }
  no_match(call);
  if (call.spans != nullptr && call.nspans >= 1) {
    call.spans[0] = match;
  }
  return 1;
}

// Which programs are worth the automaton: one whose matches all end at the
// text's end (the reverse search reads from there), or one whose backtracking
// can grow with the text: a repeated group, or several repetitions in a row.
constexpr int kRepetitionsWorthIt = 3;

// What the program's nodes say before any automaton is built: whether it has
// an end-of-text assertion, its repeated groups and its repetitions. The
// nodes tile the code up to END; the walk stops at any byte that is no
// opcode (a damaged program, which the DFA refuses anyway).
struct program_shape {
  bool has_text_end = false;
  int repeated_groups = 0;
  int repetitions = 0;
};

program_shape shape_of(const re_program* prog) {
  program_shape shape;
  const unsigned char* node = prog->code + 1;
  for (int nodes = 0; nodes < RE_MAX_CODE; ++nodes) {
    const int opcode = re_opcode_of(node);
    const unsigned char* operand = re_operand(node);
    std::size_t operand_bytes = 0;
    switch (opcode) {
      case END:
        return shape;
      case LINE_END:
        shape.has_text_end = true;
        break;
      case LOOP_BACK:
        ++shape.repeated_groups;
        break;
      case STAR:
      case PLUS:
        ++shape.repetitions;
        break;  // the operand is the node that follows
      case LITERAL:
      case IN_SET:
      case NOT_IN_SET:
      case ANY_CHAR_BUT:
        operand_bytes = std::strlen(reinterpret_cast<const char*>(operand)) + 1;
        break;
      case CLASS:
      case GROUP_OPEN:
      case GROUP_CLOSE:
        operand_bytes = 1;
        break;
      default:
        if (opcode < END || (opcode > ANY_CHAR_BUT && opcode < GROUP_OPEN) ||
            opcode > GROUP_CLOSE_9) {
          return program_shape{};
        }
        break;
    }
    node = operand + operand_bytes;
  }
  return program_shape{};
}

enum class dfa_choice { kFromTheEnd, kInnerLiteral, kWorthIt, kAny };

bool may_serve(const program_shape& shape, dfa_choice choice) {
  switch (choice) {
    case dfa_choice::kFromTheEnd:
      return shape.has_text_end;
    case dfa_choice::kInnerLiteral:
      return true;  // unless a repeat before the must-text serves it (prepare_inner_literal)
    case dfa_choice::kWorthIt:
      return shape.repeated_groups > 0 || shape.repetitions >= kRepetitionsWorthIt;
    case dfa_choice::kAny:
      return true;
  }
  return false;
}

int prepare_with(const re_matcher& m, void** data, dfa_choice choice) {
  if (m.prog->anchored || !may_serve(shape_of(m.prog), choice)) {
    return 0;  // an anchored program: one attempt at the start, the anchored strategy's
  }
  re_dfa* dfa = nullptr;
  const int built = re_dfa_build(&dfa, m.prog);
  if (built == RE_EINVAL) {
    return 0;
  }
  if (built != RE_OK) {
    return built;
  }
  // Every match ending at the text's end is for the reverse search alone.
  const bool from_the_end = re_dfa_ends_at_text_end(dfa);
  const bool inner = choice == dfa_choice::kInnerLiteral;
  const bool serves = choice == dfa_choice::kAny ||
                      (inner ? !from_the_end && re_dfa_has_inner_literal(dfa)
                             : (choice == dfa_choice::kFromTheEnd) == from_the_end);
  if (!serves) {
    re_dfa_release(dfa);
    return 0;
  }
  auto* plan = static_cast<dfa_plan*>(re_mem_alloc(sizeof(dfa_plan)));
  if (plan == nullptr) {
    re_dfa_release(dfa);
    return RE_ENOMEM;
  }
  plan->dfa = dfa;
  plan->inner = inner;
  plan->state_bytes_max = m.options.dfa_cache_bytes < RE_DFA_CACHE_MIN_BYTES
                              ? RE_DFA_CACHE_MIN_BYTES
                              : m.options.dfa_cache_bytes;
  *data = plan;
  return 1;
}

int prepare_from_the_end(const re_matcher& m, void** data) {
  return prepare_with(m, data, dfa_choice::kFromTheEnd);
}
int prepare_inner_literal(const re_matcher& m, void** data) {
  // A repeat right before the must-text: walking its run back from each place
  // is cheaper than the automata's two runs ("repeat before literal").
  if (m.plain.lead_literal != nullptr) {
    return 0;
  }
  return prepare_with(m, data, dfa_choice::kInnerLiteral);
}
int prepare_inner_literal_any_lead(const re_matcher& m, void** data) {
  return prepare_with(m, data, dfa_choice::kInnerLiteral);
}
int prepare_worth_it(const re_matcher& m, void** data) {
  return prepare_with(m, data, dfa_choice::kWorthIt);
}
int prepare_any(const re_matcher& m, void** data) {
  return prepare_with(m, data, dfa_choice::kAny);
}

void release_dfa(void* data) {
  auto* plan = static_cast<dfa_plan*>(data);
  if (plan != nullptr) {
    re_dfa_release(plan->dfa);
    re_mem_free(plan);
  }
}

}  // namespace

const re_strategy re_strategy_dfa_from_end{"reverse DFA from the end", prepare_from_the_end,
                                           find_dfa, release_dfa, true};
const re_strategy re_strategy_dfa_inner_literal{"reverse DFA from a literal",
                                                prepare_inner_literal, find_dfa, release_dfa,
                                                true};
const re_strategy re_strategy_dfa_inner_literal_any{"reverse DFA from a literal, any lead",
                                                    prepare_inner_literal_any_lead, find_dfa,
                                                    release_dfa, true};
const re_strategy re_strategy_dfa{"lazy DFA", prepare_worth_it, find_dfa, release_dfa, true};
const re_strategy re_strategy_dfa_any{"lazy DFA, any program", prepare_any, find_dfa, release_dfa,
                                      true};
