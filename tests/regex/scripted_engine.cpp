// The scripted entry points. The program handed out is a static dummy that
// no one reads: only its address matters.
#include "tests/regex/scripted_engine.h"

#include <cstdio>

namespace {

// Every entry point takes its answer from this one object and records its call there, so a test
// steers and inspects the engine through Script(). Both search functions end in Search, and both
// compile functions in re_compile, so a script works whichever of them CRegExp calls. Handles are
// addresses of statics cast to the engine's types and must never be dereferenced as such.
ScriptedEngine g_script;
re_program* const kProgram = reinterpret_cast<re_program*>(&g_script);
int g_matcher_dummy = 0;
int g_scratch_dummy = 0;
re_matcher* const kMatcher = reinterpret_cast<re_matcher*>(&g_matcher_dummy);
re_scratch* const kScratch = reinterpret_cast<re_scratch*>(&g_scratch_dummy);

int Search(const char* text, int nspans, re_span* spans) {
  g_script.searched_pointer = text;
  g_script.searched_text = text;
  g_script.searched_nspans = nspans;
  // Copied before the loop below overwrites them, so the test sees what the caller passed in.
  g_script.spans_on_entry.assign(spans, spans + nspans);
  // Stops at the shorter list: spans without a scripted value stay as the caller set them, and
  // surplus scripted ones are dropped.
  for (int i = 0; i < nspans && i < static_cast<int>(g_script.spans_to_write.size()); ++i) {
    spans[i] = g_script.spans_to_write[static_cast<std::size_t>(i)];
  }
  return g_script.regexec_result;
}

}  // namespace

ScriptedEngine& Script() { return g_script; }
// Assigns in place, so references from Script() stay valid.
void ResetScript() { g_script = ScriptedEngine(); }
const re_program* ScriptedProgram() { return kProgram; }
const re_matcher* ScriptedMatcher() { return kMatcher; }

int re_compile(re_program** out, const char*) {
  ++g_script.compiles;
  if (g_script.compile_result < 0) {
    return g_script.compile_result;
  }
  *out = kProgram;
  return RE_OK;
}

int re_nsubexp(const re_program*) {
  if (g_script.nsubexp_throws) {
    throw ForeignError{42};
  }
  return g_script.nsubexp_result;
}

int regexec(const re_program*, const char* text, int nspans, re_span* spans) {
  return Search(text, nspans, spans);
}

int re_prepare(re_matcher** out, const re_program*) {
  if (g_script.prepare_result < 0) {
    return g_script.prepare_result;
  }
  *out = kMatcher;
  return RE_OK;
}

void re_matcher_release(re_matcher* m) {
  if (m != nullptr) {
    ++g_script.matcher_releases;
    // Once a matcher is released after a program, this stays false until the next reset.
    g_script.matcher_outlived = g_script.matcher_outlived && g_script.releases == 0;
  }
}

int re_scratch_new(re_scratch** out) {
  if (g_script.scratch_result < 0) {
    return g_script.scratch_result;
  }
  *out = kScratch;
  return RE_OK;
}

void re_scratch_release(re_scratch* s) {
  if (s != nullptr) {
    ++g_script.scratch_releases;
  }
}

int re_find(const re_matcher*, re_scratch*, const char* text, int32_t, int32_t, int nspans,
            re_span* spans, re_search_stats*) {
  return Search(text, nspans, spans);
}

void re_release(re_program* prog) {
  // Null is counted as well, unlike in the matcher and scratch releases.
  ++g_script.releases;
  g_script.released = prog;
}

char* re_errtext(int code, const void*, char* dst, int dstlen) {
  std::snprintf(dst, static_cast<std::size_t>(dstlen), "scripted text of %d", code);
  return dst;
}

int re_compile_with(re_program** out, const char* expr, unsigned, re_compile_detail*) {
  return re_compile(out, expr);
}
