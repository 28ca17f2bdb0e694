// The heap statistics of the C library (mallinfo) as the board would give
// them: a 16 MB heap less what the firmware's named allocations hold.
#pragma once
#include <cstddef>
#include <cstdint>

struct plat_mallinfo {
    uint32_t arena;     // the heap's size
    uint32_t fordblks;  // free bytes
};

plat_mallinfo plat_mallinfo_get();
// The firmware's allocator reports what it hands out and takes back.
void plat_heap_note_alloc(void* p);
void plat_heap_note_free(void* p);
// Tests: the free figure to report (negative: computed again).
void plat_heap_free_set(int64_t bytes);
