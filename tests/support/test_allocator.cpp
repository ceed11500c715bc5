// Replaces engine/allocator.cpp in the test executables that link this object:
// re_mem_alloc and re_mem_free with counts, injected failures and guard bytes.
#include "tests/support/test_allocator.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/engine.h"

namespace {

constexpr std::size_t guard_size = 16;  // enough to catch an off-by-a-few write
constexpr unsigned char guard_byte = 0xA5;

struct Counts {
  std::map<void*, std::size_t> live;
  int allocations = 0;
  int fail_at = 0;
  std::size_t last_size = 0;
  int guard_violations = 0;
};

Counts& counts() {
  static Counts instance;
  return instance;
}

bool guard_intact(const unsigned char* block, std::size_t size) {
  for (std::size_t i = 0; i < guard_size; ++i) {
    if (block[size + i] != guard_byte) {
      return false;
    }
  }
  return true;
}

}  // namespace

void* re_mem_alloc(std::size_t size) {
  Counts& c = counts();
  ++c.allocations;
  c.last_size = size;
  if (c.fail_at > 0 && --c.fail_at == 0) {
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(std::malloc(size + guard_size));
  if (block == nullptr) {
    return nullptr;
  }
  std::memset(block + size, guard_byte, guard_size);
  c.live[block] = size;
  return block;
}

void re_mem_free(void* p) {
  if (p == nullptr) {
    return;
  }
  Counts& c = counts();
  auto it = c.live.find(p);
  if (it == c.live.end()) {
    std::abort();  // not ours: a double free or a foreign pointer
  }
  if (!guard_intact(static_cast<unsigned char*>(p), it->second)) {
    ++c.guard_violations;
  }
  c.live.erase(it);
  std::free(p);
}

namespace test_allocator {

void Reset() {
  Counts& c = counts();
  c.allocations = 0;
  c.fail_at = 0;
  c.last_size = 0;
  c.guard_violations = 0;
}
int LiveBlocks() { return static_cast<int>(counts().live.size()); }
int Allocations() { return counts().allocations; }
std::size_t LastRequestSize() { return counts().last_size; }
int GuardViolations() { return counts().guard_violations; }
void FailRequest(int n) { counts().fail_at = n; }

}  // namespace test_allocator
