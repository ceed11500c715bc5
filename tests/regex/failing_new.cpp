// Replaces the global operator new and delete of the test executable that
// links it, forwarding to malloc and free unless a failure is armed.
#include "tests/regex/failing_new.h"

#include <cstdlib>

namespace {

// 0: nothing armed.
std::size_t g_fail_size = 0;

}  // namespace

namespace failing_new {

void FailNextOfSize(std::size_t size) { g_fail_size = size; }
void Disarm() { g_fail_size = 0; }
bool Armed() { return g_fail_size != 0; }

}  // namespace failing_new

void* operator new(std::size_t size) {
  if (size != 0 && size == g_fail_size) {
    g_fail_size = 0;
    throw failing_new::FailedNew();
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  return block;
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
