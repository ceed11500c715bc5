// Owning handles for the engine's records in tests: a compiled program, a
// prepared matcher and a scratch, each released by the engine's own call;
// and the matcher and scratch made with a failure to make them failing the
// test. Through the public header alone.
#ifndef FENNICK_TESTS_SUPPORT_HANDLES_H
#define FENNICK_TESTS_SUPPORT_HANDLES_H

#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"

struct ProgramDeleter {
  void operator()(re_program* p) const { re_release(p); }
};
using Program = std::unique_ptr<re_program, ProgramDeleter>;

struct MatcherDeleter {
  void operator()(re_matcher* m) const { re_matcher_release(m); }
};
using Matcher = std::unique_ptr<re_matcher, MatcherDeleter>;

struct ScratchDeleter {
  void operator()(re_scratch* s) const { re_scratch_release(s); }
};
using Scratch = std::unique_ptr<re_scratch, ScratchDeleter>;

inline Matcher Prepare(const re_program* prog) {
  re_matcher* raw = nullptr;
  EXPECT_EQ(re_prepare(&raw, prog), RE_OK);
  return Matcher(raw);
}

inline Scratch NewScratch() {
  re_scratch* raw = nullptr;
  EXPECT_EQ(re_scratch_new(&raw), RE_OK);
  return Scratch(raw);
}

#endif
