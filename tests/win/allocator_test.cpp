// The engine's allocator in the Windows build is the COM task allocator: its
// blocks are the task allocator's own, and compiled programs live in them.
#include <gtest/gtest.h>
#include <objbase.h>

#include "engine/engine.h"

namespace {

class TaskAllocator : public ::testing::Test {
 protected:
  void SetUp() override {
    ::CoInitialize(nullptr);
    ASSERT_EQ(::CoGetMalloc(1, &m_malloc), S_OK);
  }
  void TearDown() override {
    m_malloc->Release();
    ::CoUninitialize();
  }
  IMalloc* m_malloc = nullptr;
};

TEST_F(TaskAllocator, HandsOutTheTaskAllocatorsBlocks) {
  void* block = re_mem_alloc(64);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(m_malloc->DidAlloc(block), 1);
  EXPECT_GE(m_malloc->GetSize(block), static_cast<SIZE_T>(64));
  re_mem_free(block);
}

TEST_F(TaskAllocator, FreeingNullDoesNothing) { re_mem_free(nullptr); }

TEST_F(TaskAllocator, ACompiledProgramLivesInATaskBlock) {
  re_program* program = nullptr;
  ASSERT_EQ(re_compile(&program, "(a)|(b)"), RE_OK);
  EXPECT_EQ(m_malloc->DidAlloc(program), 1);
  re_release(program);
}

}  // namespace
