// Numbers that are not finite must be refused at once: Open CASCADE either
// never returns on them or builds shapes without real coordinates.
#include "tests/kernel/fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace {

// Runs a table of extrude, shell and transform calls on one stored box, each given a NaN or an
// infinity, and expects handle 0 and an exact error text from each.
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Case {
  const char* what;
  std::function<int(int box)> call;
  // Compared whole with the last error, so a reworded kernel message fails the case.
  const char* error;
};

TEST(NonFinite, ConstructiveCallsRefuseThem) {
  const int box = nvtest::storeBox(0, 0, 0, 10, 10, 10, "1");
  const Case cases[] = {
      {"extrude by NaN",
       [](int h) {
         const double v[3] = {0, 0, kNan};
         return nk_extrude(h, "1:f6", v, "2", "");
       },
       "extrude failed"},
      {"extrude by infinity",
       [](int h) {
         // Only x is infinite; the finite z of 1 must not let the vector through.
         const double v[3] = {kInf, 0, 1};
         return nk_extrude(h, "1:f6", v, "2", "");
       },
       "extrude failed"},
      {"shell by NaN",
       [](int h) {
         const char* faces[] = {"1:f6"};
         return nk_shell(h, faces, 1, kNan, "2");
       },
       "shell failed: try a thinner wall"},
      {"shell by infinity",
       [](int h) {
         const char* faces[] = {"1:f6"};
         // Negative infinity passes a test for an upper limit alone, unlike positive infinity.
         return nk_shell(h, faces, 1, -kInf, "2");
       },
       "shell failed: try a thinner wall"},
      {"move by NaN",
       [](int h) {
         // The rows hold four numbers each, so the NaN at index 3 is the x translation beside an
         // identity rotation.
         const double m[12] = {1, 0, 0, kNan, 0, 1, 0, 0, 0, 0, 1, 0};
         return nk_transform(h, m);
       },
       "kernel: transform matrix is not finite"},
      {"rotate by infinity",
       [](int h) {
         const double m[12] = {kInf, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
         return nk_transform(h, m);
       },
       "kernel: transform matrix is not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // EXPECT, not ASSERT, lets the remaining cases run and the box be released after a mismatch.
    EXPECT_EQ(c.call(box), 0);
    EXPECT_EQ(std::string(nk_last_error()), c.error);
  }
  nk_release(box);
}

}  // namespace
