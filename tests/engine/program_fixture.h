// Shared helpers for the engine tests: compile into an owning handle, read a
// program's code bytes (its size comes from the counting allocator).
#ifndef FENNICK_TESTS_ENGINE_PROGRAM_FIXTURE_H
#define FENNICK_TESTS_ENGINE_PROGRAM_FIXTURE_H

#include <memory>
#include <string>
#include <vector>

#include "engine/program.h"
#include "tests/support/handles.h"
#include "tests/support/test_allocator.h"

#ifndef _WIN32
#include <pthread.h>

#include <functional>
#endif

// The compiled program and its code size, or the code it failed with.
struct Compiled {
  int code = RE_OK;
  Program program;
  std::size_t code_size = 0;
};

inline Compiled CompileExpr(const std::string& expr) {
  Compiled result;
  re_program* raw = nullptr;
  test_allocator::Reset();
  result.code = re_compile(&raw, expr.c_str());
  result.program.reset(raw);
  if (raw != nullptr) {
    result.code_size = test_allocator::LastRequestSize() - re_program_header_size;
  }
  return result;
}

inline std::vector<unsigned char> CodeBytes(const Compiled& c) {
  return {c.program->code, c.program->code + c.code_size};
}

// Writes a program's code as "9C 06 00 ..." for readable failures.
inline std::string Hex(const std::vector<unsigned char>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty())
      out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

#ifndef _WIN32
// Runs work on a thread whose stack is exactly bytes long, so that a search
// that used the machine stack for its depth crashes instead of passing on a
// roomy one.
// False when no such thread could be started.
inline bool RunWithStack(std::size_t bytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  void* (*trampoline)(void*) = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  const bool started =
      pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&work)) == 0;
  if (started) {
    pthread_join(thread, nullptr);
  }
  pthread_attr_destroy(&attr);
  return started;
}

// A thread stack far below any system's default: a search must fit it
// whatever the text, since it keeps its pending choices on the heap.
constexpr std::size_t small_thread_stack = std::size_t{64} << 10;
#endif

#endif
