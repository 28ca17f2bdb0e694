// Heap statistics. Host memory has no fixed heap, so the figure is the
// board's 16 MB less the bytes the firmware's allocator holds.
#include "platform/heap.h"

#include <malloc.h>

#include <atomic>

namespace {
constexpr int64_t kHeapBytes = 16 * 1024 * 1024;
std::atomic<int64_t> g_held{0};
std::atomic<int64_t> g_free_override{-1};
}  // namespace

void plat_heap_note_alloc(void* p) {
    if (p) g_held += int64_t(malloc_usable_size(p));
}

void plat_heap_note_free(void* p) {
    if (p) g_held -= int64_t(malloc_usable_size(p));
}

void plat_heap_free_set(int64_t bytes) { g_free_override = bytes; }

plat_mallinfo plat_mallinfo_get() {
    int64_t free_bytes = g_free_override.load();
    if (free_bytes < 0) {
        int64_t held = g_held.load();
        free_bytes = kHeapBytes - (held > 0 ? held : 0);
    }
    if (free_bytes < 0) free_bytes = 0;
    if (free_bytes > kHeapBytes) free_bytes = kHeapBytes;
    return {uint32_t(kHeapBytes), uint32_t(free_bytes)};
}
