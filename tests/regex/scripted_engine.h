// A scripted stand-in for the engine's entry points, linked in place of
// fennick::engine: each result is set by the test, each call is recorded.
// It reaches the paths a sound engine never takes, such as re_nsubexp failing.
#ifndef FENNICK_TESTS_REGEX_SCRIPTED_ENGINE_H
#define FENNICK_TESTS_REGEX_SCRIPTED_ENGINE_H

#include <string>
#include <vector>

#include "engine/engine.h"

struct ScriptedEngine {
  // What the entry points answer.
  int compile_result = RE_OK;
  int nsubexp_result = 1;
  bool nsubexp_throws = false;  // throws ForeignError, as no real engine would
  int prepare_result = RE_OK;
  int scratch_result = RE_OK;
  int regexec_result = 1;  // what a search answers (regexec or re_find)
  std::vector<re_span> spans_to_write;

  // What they saw.
  int compiles = 0;
  int releases = 0;
  const re_program* released = nullptr;
  int matcher_releases = 0;     // of the matcher a scripted re_prepare hands out
  int scratch_releases = 0;     // and of the scratch
  bool matcher_outlived = true;  // every matcher released before its program
  const char* searched_pointer = nullptr;
  std::string searched_text;
  int searched_nspans = 0;
  std::vector<re_span> spans_on_entry;
};

struct ForeignError {
  int value;
};

ScriptedEngine& Script();  // the one script, fresh after ResetScript
void ResetScript();
const re_program* ScriptedProgram();  // what a scripted compile hands out
const re_matcher* ScriptedMatcher();  // and what a scripted re_prepare hands out

#endif
