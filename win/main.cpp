// Norvale, the desktop program.
#include "win/startup.h"

#include <QApplication>

int main(int argc, char** argv) {
  // Widget pixels are device pixels; the shell scales its own layout.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  QApplication application(argc, argv);
  return win::runProgram(QApplication::arguments());
}
