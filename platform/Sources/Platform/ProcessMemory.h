#pragma once

// The process's own heap.
namespace ProcessMemory {

// Hands the heap's free pages back to the system (all of the allocator's
// arenas): what one-time work such as start-up freed stops counting as the
// process's memory. Takes a few milliseconds; call it rarely.
void releaseFreedPages();

} // namespace ProcessMemory
