// Norvale, the desktop program.
#include "kernel/heap_tuning.h"
#include "kernel/nk.h"
#include "update/program_marker.h"
#include "win/application.h"
#include "win/low_memory.h"
#include "win/program_marker_note.h"
#include "win/startup.h"

#include <csignal>
#include <cstring>

int main(int argc, char** argv) {
  // Another copy's updater starts a downloaded file this way before putting
  // it in place: answer and leave before anything else is set up.
  if (argc == 2 && std::strcmp(argv[1], nv::kMarkerArgument) == 0) return win::printProgramMarker();
  // The heap suits the modeling kernel's large, short-lived blocks; set here,
  // before any thread, as a setting of the whole program.
  nk::tuneHeap();
  // A write beyond the file-size limit then fails with EFBIG, which the
  // writer reports and cleans up after, instead of ending the program with
  // the user's unsaved work.
  std::signal(SIGXFSZ, SIG_IGN);
  // A fault inside the modeling kernel fails that one operation instead of
  // ending the program with the user's work.
  nk_init();
  // Widget pixels are device pixels; the shell scales its own layout.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  win::Application application(argc, argv);
  win::keepPaintingThreads();
  win::setRoomAside();
  return win::runProgram(QApplication::arguments());
}
