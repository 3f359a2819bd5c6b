// A loop spread over threads that the loop starts for itself. A thread that
// cannot be started (no room for its stack under an address-space limit, the
// process's thread limit reached) is simply not there: its share of the
// items goes to the threads that are, the calling thread always among them,
// so the loop never waits for a thread that does not exist.
#pragma once

#include <functional>

namespace nk {

// Runs body(i) once for every i in [0, count), on the calling thread and on
// up to threads - 1 others, which have all ended when the call returns. The
// first exception an item throws stops the items not yet begun and leaves
// the call once the others have ended. Allocations refused to an item count
// as refused to the calling thread (heap/refusals.h).
void parallelFor(int count, unsigned threads, const std::function<void(int)>& body);

}  // namespace nk
