#pragma once
// The process's memory as the system sees it.

#include <cstddef>

namespace platform {

// Gives every large block (a decoded picture) a mapping of its own, which
// goes back to the system as soon as the block is freed. Without this the
// allocator raises its threshold for such mappings after the first large
// block is freed, and the next ones, freed too, stay resident inside the
// arenas of the threads that made them. Call once at start, before threads.
void ReturnLargeBlocksWhenFreed();

// Gives the memory that the allocator keeps free back to the system, in
// every allocator arena (worker threads leave arenas of their own behind).
// Worth calling once after a burst of large temporary allocations, such as
// decoding pictures; it takes a few milliseconds. Does nothing where the C
// library has no such call.
void ReleaseFreeMemory();

// A zeroed block of `bytes` for a full-window picture, in a mapping of its
// own that the kernel may back with huge pages. Decoding writes such a block
// from end to end at once, and faulting it in one small page at a time is a
// large part of the time a decode takes. Null when no mapping can be had;
// the block goes back with UnmapLargeBlock and the same size.
void* MapLargeBlock(std::size_t bytes);
void UnmapLargeBlock(void* block, std::size_t bytes);

}  // namespace platform
