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
  int regexec_result = 1;
  std::vector<re_span> spans_to_write;

  // What they saw.
  int compiles = 0;
  int releases = 0;
  const re_program* released = nullptr;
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

#endif
