// The shell's tests run inside the program's application object: on the X
// display when there is one (the 3-D view's GL widget needs it), offscreen
// otherwise, unless a platform is chosen in the environment.
#include "win/application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
  // As in the program: widget pixels are device pixels at any desktop DPI.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  win::Application app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
