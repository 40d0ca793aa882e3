#include "platform/memory/memory.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdlib>  // defines __GLIBC__ with the GNU C library
#include <string>

#include "platform/log/log.h"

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

void* MapLargeBlock(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        log::Warning("memory: no mapping of " + std::to_string(bytes) + " bytes for a picture: " +
                     log::ErrorText(errno));
        return nullptr;
    }
#if defined(MADV_HUGEPAGE)
    // Only advice: where huge pages are off the block works the same.
    (void)::madvise(block, bytes, MADV_HUGEPAGE);
#endif
    return block;
}

void UnmapLargeBlock(void* block, std::size_t bytes) {
    if (block != nullptr) ::munmap(block, bytes);
}

}  // namespace platform
