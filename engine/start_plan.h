// The start plan: what the scans learn from a program before its first
// attempt (possible first bytes, a leading repeat, a choice of literals, a
// candidate check), worked out once when a matcher is prepared, and the two
// scans that hand the interpreter only the candidates worth an attempt.
#ifndef FENNICK_ENGINE_START_PLAN_H
#define FENNICK_ENGINE_START_PLAN_H

#include "engine/match_state.h"

// Top-level alternatives that all begin with a literal: that many are
// compared at a candidate before an attempt is made there.
constexpr int RE_LITERAL_CHOICES_MAX = 8;

// The candidate check: the steps of a program's only way that leave no
// choice, run over a candidate before an attempt. Eight cover ordinary
// expressions (a word, a space, a word) and keep the check short.
constexpr int RE_CHECK_STEPS = 8;
// The ways of a top-level choice checked, each with steps of its own: a few
// cover word lists ('[Ss]herlock|[Hh]olmes'), and each costs its steps at
// every candidate.
constexpr int RE_CHECK_WAYS = 4;

// One step: a byte in the set, or a run of such bytes at least minimum long.
struct re_check_step {
  bool run;
  int minimum;
  re_byte_set accepts;
};

// First-byte sets this small are searched with strcspn, which the C library
// does many bytes at a time; larger ones made of at most RE_FIRST_RANGES_MAX
// ranges of bytes sixteen at a time where SSE2 is at hand (each range costs a
// compare per block); any other with a table, a byte at a time.
constexpr int RE_FIRST_LIST_MAX = 16;
constexpr int RE_FIRST_RANGES_MAX = 4;

// What the general scan learns from the program before its first attempt.
struct re_start_plan {
  bool use_first;      // only positions whose byte is in first can start a match
  bool first_vouched;  // and no way holds only at the first position or the NUL: the
                       // first position needs no attempt either when its byte is not in first
  re_byte_set first;   // with NUL added, so that a search for it stops at the end
  char first_list[RE_FIRST_LIST_MAX + 1];  // first as a string, when it is that small
  int first_count;                         // bytes in first, NUL not counted
  int range_count;                         // first as ranges low..high, when few
  unsigned char range_low[RE_FIRST_RANGES_MAX];
  unsigned char range_high[RE_FIRST_RANGES_MAX];
  const unsigned char* lead;  // the STAR or PLUS that begins every way, or null
  bool lead_alone;            // the lead is the whole program: an attempt is its run
  const char* lead_literal;   // the must-text, when it is the lead's continuation
  std::size_t lead_literal_length;
  re_byte_set lead_accepts;                      // then what the lead's operand accepts
  int lead_minimum;                              // and its least count: 0 for STAR, 1 for PLUS
  int literal_count;                             // top-level alternatives, when each begins
  const char* literals[RE_LITERAL_CHOICES_MAX];  // with a literal: those literals
  re_prefix_filter prefix;                       // a candidate's first bytes
  int way_count;                                 // the candidate check: ways that each
  int step_count[RE_CHECK_WAYS];                 // have their steps; a candidate passes
  re_check_step steps[RE_CHECK_WAYS][RE_CHECK_STEPS];  // when one of them holds
};

// Plans the general scan of prog. A statistics search (stats) attempts where a
// literal compared first would have ruled a candidate out, so that the
// failure there is seen; without start_plan every position is a candidate.
// The set tables it builds go into cache, for the attempts to find.
void plan_general_scan(const re_program* prog, bool start_plan, bool stats, re_set_cache* cache,
                       re_start_plan* out);

// The literal that the first-character scan compares at each candidate before
// an attempt: the only branch's leading literal when it begins with the
// program's first character and is longer than it; else null.
const char* first_char_prefix(const re_program* prog);

// The two scans: every candidate start from the state's input on, in order,
// until one matches or a code ends the search. kStats: the statistics are
// counted (the state's stats is not null); one body serves both.
template <bool kStats>
int scan_first_char(re_match_state* state, const char* prefix, std::size_t prefix_length);
template <bool kStats>
int scan_general(re_match_state* state, const re_start_plan& plan);

#endif
