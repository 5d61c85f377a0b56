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

} // namespace vellomark
