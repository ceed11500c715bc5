// A replaceable global operator new for tests that must see bad_alloc from
// the standard library: arm it and the next request of one size throws.
#ifndef FENNICK_TESTS_REGEX_FAILING_NEW_H
#define FENNICK_TESTS_REGEX_FAILING_NEW_H

#include <cstddef>
#include <new>

namespace failing_new {

// A bad_alloc of our own type, so a test can tell that what reached it is the
// very exception thrown, not a translation.
struct FailedNew : std::bad_alloc {
  const char* what() const noexcept override { return "failing_new: refused on purpose"; }
};

// The next operator new of exactly size bytes throws FailedNew, once. Keyed
// by size so that other allocations on the way (a test allocator's own
// bookkeeping, say) pass untouched.
void FailNextOfSize(std::size_t size);
void Disarm();
bool Armed();  // still waiting for its request

}  // namespace failing_new

#endif
