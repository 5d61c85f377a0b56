#include "Platform/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vellomark {

void FreedMemory::returnToSystem()
{
#if defined(__GLIBC__)
    // glibc returns the top of the main heap by itself, but not free pages below live blocks
    // nor those of the worker threads' arenas; malloc_trim walks them all.
    malloc_trim(0);
#endif
}

void FreedMemory::keepThresholdsFixed()
{
#if defined(__GLIBC__)
    // glibc's own defaults, which it keeps as they are once either is set explicitly.
    constexpr int kThreshold = 128 * 1024;
    mallopt(M_TRIM_THRESHOLD, kThreshold);
    mallopt(M_MMAP_THRESHOLD, kThreshold);
#endif
}

} // namespace vellomark
