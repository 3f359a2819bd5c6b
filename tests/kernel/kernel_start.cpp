// The kernel tests run with the kernel started as the program starts it.
#include "kernel/nk.h"

#include <gtest/gtest.h>

namespace {

class KernelStart : public ::testing::Environment {
 public:
  void SetUp() override { nk_init(); }
};

const ::testing::Environment* const kernelStart =
    ::testing::AddGlobalTestEnvironment(new KernelStart);

}  // namespace
