// The kernel in a program that does not link the program's heap (nv_heap):
// nothing is counted, there is no reserve, and the kernel works as ever;
// only memory running out that reaches it as an exception is found.
#include "heap/refusals.h"
#include "kernel/fixtures.h"
#include "kernel/nk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

TEST(KernelWithoutTheProgramsHeap, CountsNothingAndStillWorks) {
  nk_init();
  EXPECT_FALSE(heap::countsRefusals());
  volatile std::size_t huge = std::size_t(64) << 40;
  EXPECT_EQ(std::malloc(huge), nullptr);
  EXPECT_EQ(heap::refusals(), 0u);
  EXPECT_EQ(heap::currentAccount(), nullptr);

  const int box = nvtest::storeBox(0, 0, 0, 10, 10, 10);
  ASSERT_NE(box, 0);
  nk_mesh_data* mesh = nk_mesh_parallel(box, 0.1, 0.5);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->triangleCount, 12);
  nk_mesh_free(mesh);
  EXPECT_EQ(heap::reserveBlocksInUse(), 0);
  nk_release(box);
}

}  // namespace
