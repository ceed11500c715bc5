// A counting stand-in for the engine's allocator, for tests: it counts live
// blocks, can refuse the Nth request, and puts guard bytes after every block
// so that a write past the requested size is caught when the block is freed.
#ifndef FENNICK_TESTS_SUPPORT_TEST_ALLOCATOR_H
#define FENNICK_TESTS_SUPPORT_TEST_ALLOCATOR_H

#include <cstddef>

namespace test_allocator {

void Reset();                   // forget counts and failures; blocks still live stay counted
int LiveBlocks();               // blocks handed out and not yet freed
int Allocations();              // requests since Reset, refused ones included
std::size_t LastRequestSize();  // size of the latest request
int GuardViolations();          // freed blocks whose guard bytes were overwritten
void FailRequest(int n);        // refuse the nth request from now (1 = the next); 0: never

}  // namespace test_allocator

#endif
