// The program's identity inside its own file, which the updater of another
// copy reads before it installs this file. It is linked into the program
// alone, not into any library: a test program or anything else that links
// the shell or the updater carries no marker and never passes for Norvale.
#include "update/program_marker.h"

namespace {

// The linker gathers allocated ".note" sections into the file's note
// segment; notes are packed at four bytes, so the compiler must not align
// it further.
__attribute__((section(".note.norvale"), used, aligned(4))) const nv::ProgramMarkerNote kProgramMarker =
    nv::programMarkerNote();

}  // namespace
