#include "platform/memory/memory.h"

#include <cstdlib>  // defines __GLIBC__ with the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void ReturnLargeBlocksWhenFreed() {
#if defined(__GLIBC__)
    // Setting the threshold turns its automatic raising off.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void ReleaseFreeMemory() {
#if defined(__GLIBC__)
    // Freed blocks inside the arenas stay resident until trimmed.
    malloc_trim(0);
#endif
}

}  // namespace platform
