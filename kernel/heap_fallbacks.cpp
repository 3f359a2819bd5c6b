// The heap's calls for a program that does not link the program's heap
// (nv_heap): nothing is counted and there is no reserve. Weak, so that the
// program's heap takes their place wherever it is linked.
#include "heap/refusals.h"

namespace heap {

__attribute__((weak)) bool countsRefusals() noexcept { return false; }
__attribute__((weak)) unsigned long refusals() noexcept { return 0; }
__attribute__((weak)) void countRefusal() noexcept {}
__attribute__((weak)) Account* currentAccount() noexcept { return nullptr; }
__attribute__((weak)) Account* chargeRefusalsTo(Account*) noexcept { return nullptr; }
__attribute__((weak)) void openReserve() noexcept {}
__attribute__((weak)) void closeReserve() noexcept {}
__attribute__((weak)) void startingThreads(bool) noexcept {}
__attribute__((weak)) long reserveBlocksInUse() noexcept { return 0; }
__attribute__((weak)) std::size_t reserveBytesKept() noexcept { return 0; }

}  // namespace heap
