// A fault signal inside Open CASCADE fails only the kernel call that raised it.
#include "tests/kernel/fixtures.h"

#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepTools.hxx>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FaultSignals, ACrashInsideOpenCascadeFailsOnlyThatCall) {
  // Open CASCADE 7.6 follows a null pointer when it matches the outlines of
  // two profiles on one plane. nk_loft refuses those before they get there,
  // so the section builder runs here directly under the entry points' guard.
  const int sketch = nvtest::sketchOverlappingCircles();
  const nk::ShapeRecord* record = nk::findRecord(sketch);
  ASSERT_TRUE(record);
  const TopoDS_Wire first = BRepTools::OuterWire(*nk::findFace(record, "1:R:+2000,-1000"));
  const TopoDS_Wire second = BRepTools::OuterWire(*nk::findFace(record, "1:R:+1000,-2000"));
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    const int result = nk::guarded(0, [&] {
      BRepOffsetAPI_ThruSections loft(Standard_True, Standard_False, 1e-6);
      loft.AddWire(first);
      loft.AddWire(second);
      loft.CheckCompatibility(Standard_True);
      loft.Build(Message_ProgressRange());
      return 1;
    });
    EXPECT_EQ(result, 0);
    const std::string error = nk_last_error();
    EXPECT_EQ(error.rfind("kernel: SIGSEGV", 0), 0u) << error;
  }
  // The kernel goes on working.
  const int box = nvtest::storeBox(0, 0, 0, 10, 10, 10);
  const double up[3] = {0, 0, 5};
  const int prism = nk_extrude(box, "1:f6", up, "2", "");
  ASSERT_NE(prism, 0) << nk_last_error();
  EXPECT_NEAR(nk_volume(prism), 500, 1e-6);
  nk_release(prism);
  nk_release(box);
  nk_release(sketch);
}

}  // namespace
