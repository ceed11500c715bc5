// The engine's only allocator: every compiled program is one block from here.
// On Windows it is the COM task allocator; elsewhere the C heap. This file
// holds nothing else, so a test can replace it at link time.
#include "engine/engine.h"

#ifdef _WIN32
#include <objbase.h>

void* re_mem_alloc(std::size_t size) { return CoTaskMemAlloc(size); }
void re_mem_free(void* p) { CoTaskMemFree(p); }
#else
#include <cstdlib>

void* re_mem_alloc(std::size_t size) { return std::malloc(size); }
void re_mem_free(void* p) { std::free(p); }
#endif
