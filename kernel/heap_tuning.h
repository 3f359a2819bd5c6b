// The C library heap tuned for the kernel's allocation pattern.
#pragma once

namespace nk {

// Open CASCADE's meshing and modelling allocate and free blocks of a few
// hundred kilobytes to a few megabytes at a high rate. With glibc's
// defaults many of them are mapped from the system, handed back and faulted
// in again each time, and the heap's free top is returned as soon as it is
// freed; meshing and the tools' live previews then take two to three times
// as long. Blocks up to 32 MiB come from the heap instead, and up to 256 MiB
// of free heap top is kept for reuse. Called once by nk_init.
void tuneHeap();

}  // namespace nk
