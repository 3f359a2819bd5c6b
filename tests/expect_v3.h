// Comparing points and directions in tests.
#pragma once

#include "kernel/v3.h"

#include <gtest/gtest.h>

namespace nvtest {

inline void expectNear(nv::V3 got, nv::V3 want, double tolerance = 1e-6) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

}  // namespace nvtest
