// The engine's shared helpers: the debug print (into the log core), the memory and byte-order
// wrappers, the blocking queue of the two threads and the locked sorted
// list that the remote records keep their entries in.
//
// Invariants: a queue's QueueDataAvLock counts exactly the elements linked
// between head and tail; no queue or list operation returns with its lock
// taken.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/helpers.h"
#include "core/log.h"
#include "protocols/framework/pdep.h"
#include "protocols/lldp/lldp_internal.h"

// Passes elements between threads through a queue whose counting semaphore lets a consumer sleep
// until something is linked, and keeps keyed entries in a singly linked list ordered by a caller's
// compare function. Both hold bare pointers and use the allocator and callbacks given at init, so
// init must succeed first; a null lock marks a container as unusable and makes its operations
// refuse. Callbacks run with the container's lock held, so they must not call back into the same
// container.
void FG_LLDP_DebugPrint(int level, const char* fmt, ...) {
    // Through the log core, under its level masks, never to the console
    // directly: what a peer sends must not be able to fill the console.
    // Levels 2 and 3 are the engine's debug prints: a refused call or a
    // query of a port without a neighbour is an ordinary answer (every view
    // of the neighbour pages makes dozens), so they go out at DEBUG, which
    // the default masks leave out, not into the log that keeps real events.
    static constexpr int kLogLevel[] = {LOG_LEVEL_ERROR, LOG_LEVEL_WARNING, LOG_LEVEL_DEBUG, LOG_LEVEL_DEBUG};
    const int log_level = kLogLevel[level < 0 ? 0 : level > 3 ? 3 : level];
    // The shift binds tighter than &, so this tests the one mask bit of log_level; a masked-out
    // message costs no formatting.
    if (!(log_core_mask() & 1u << log_level)) return;
    char text[LOG_TEXT_MAX + 1];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    // The engine's texts end in a line end (some in a blank after it).
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '\r')) text[--n] = '\0';
    log_text(log_level, LOG_MODULE_LLDP, text);
}

void* FG_LLDP_Alloc(size_t size) { return sal_alloc(size, "Proto"); }

void FG_LLDP_Free(void* p) {
    if (p == nullptr) {
        FG_LLDP_DebugPrint(0, "%s: Attempting to free a NULL pointer\n", __func__);
        return;
    }
    sal_free(p);
}

void* FG_LLDP_MemSet(void* p, int value, size_t n) {
    if (p == nullptr) {
        FG_LLDP_DebugPrint(0, "%s: Attempting a Memset on a NULL ponter\n", __func__);
        return nullptr;
    }
    return std::memset(p, value, n);
}

void* FG_LLDP_MemCpy(void* dst, const void* src, size_t n) {
    if (dst == nullptr) {
        FG_LLDP_DebugPrint(0, "%s: Attempting to copy data to a NULL pointer\n", __func__);
        return nullptr;
    }
    return std::memcpy(dst, src, n);
}

int FG_LLDP_MemCmp(const void* a, const void* b, size_t n) { return sal_memcmp(a, b, n); }
int16_t FG_LLDP_StrCmp(const char* a, const char* b) { return int16_t(std::strcmp(a, b)); }
uint16_t FG_LLDP_Ntohs(uint32_t v) { return FE_PdepNtohs(uint16_t(v)); }
uint32_t FG_LLDP_Ntohl(uint32_t v) { return FE_PdepNtohl(v); }
uint16_t FG_LLDP_Htons(uint32_t v) { return FE_PdepHtons(uint16_t(v)); }
uint32_t FG_LLDP_Htonl(uint32_t v) { return FE_PdepHtonl(v); }
int FG_LLDP_BitmapTest(const uint8_t* bits, uint16_t n) { return bitmap_test(bits, n); }
void FG_LLDP_BitmapSet(uint8_t* bits, uint16_t n) { bitmap_set(bits, n); }
void FG_LLDP_BitmapClear(uint8_t* bits, uint16_t n) { bitmap_clear(bits, n); }

// ---------------------------------------------------------------- queue

int FG_LLDP_QueueInit(LldpQueue* q, LldpDestroyFn destroy, LldpWalkFn walk, LldpAllocFn alloc, LldpFreeFn free) {
    // Checked before *q is touched, so this refusal leaves the queue's old contents as they were.
    // destroy and walk may be null.
    if (alloc == nullptr || free == nullptr) return -1;
    *q = LldpQueue{};
    q->QueueLock = sal_sem_create("QueueLock", sal_sem_BINARY, 1);
    q->QueueDataAvLock = sal_sem_create("QueueDataAvLock", sal_sem_COUNTING, 0);
    if (q->QueueLock == nullptr || q->QueueDataAvLock == nullptr) {
        if (q->QueueLock) sal_sem_destroy(q->QueueLock);
        if (q->QueueDataAvLock) sal_sem_destroy(q->QueueDataAvLock);
        *q = LldpQueue{};
        return -1;
    }
    q->alloc = alloc;
    q->free = free;
    q->destroy = destroy;
    q->walk = walk;
    return 0;
}

namespace {

// The element is stored as a bare pointer. On -1 it was never linked and remains the caller's to
// release.
int lldp_enqueue_at(LldpQueue* q, void* element, bool at_head) {
    if (q->QueueLock == nullptr || q->QueueDataAvLock == nullptr) return -1;
    {
        lldp_sem_guard g(q->QueueLock);
        auto* node = static_cast<LldpQueueNode*>(q->alloc(sizeof(LldpQueueNode)));
        if (node == nullptr) return -1;
        node->element = element;
        node->next = nullptr;
        if (at_head) {
            node->next = q->head;
            q->head = node;
            // In an empty queue the new head is also the last node; without this a later append
            // would overwrite head and lose it.
            if (q->tail == nullptr) q->tail = node;
        } else {
            if (q->tail) q->tail->next = node;
            else q->head = node;
            q->tail = node;
        }
    }
    // Given only after the node is linked and QueueLock is released, so a woken consumer finds the
    // element and need not wait for this thread to leave the lock.
    sal_sem_give(q->QueueDataAvLock);
    return 0;
}

}  // namespace

int FG_LLDP_Enqueue(LldpQueue* q, void* element) { return lldp_enqueue_at(q, element, false); }
int FG_LLDP_EnqueueHead(LldpQueue* q, void* element) { return lldp_enqueue_at(q, element, true); }

void* FG_LLDP_Dequeue(LldpQueue* q) {
    if (q->QueueLock == nullptr || q->QueueDataAvLock == nullptr) return nullptr;
    // The count is taken before QueueLock. The other way round, a consumer sleeping on an empty
    // queue would hold the lock that a producer needs to link an element.
    if (sal_sem_take(q->QueueDataAvLock, sal_sem_FOREVER) != 0) return nullptr;
    lldp_sem_guard g(q->QueueLock);
    LldpQueueNode* node = q->head;
    // An element can be flushed between its linking and its give, which leaves a count without a
    // node; the caller then gets null and must expect it.
    if (node == nullptr) return nullptr;
    q->head = node->next;
    // Removing the last node must clear tail too, or the next append would write through a freed
    // node.
    if (q->head == nullptr) q->tail = nullptr;
    void* element = node->element;
    q->free(node);
    return element;
}

int FG_LLDP_QueueFlush(LldpQueue* q) {
    if (q->QueueLock == nullptr || q->QueueDataAvLock == nullptr) return -1;
    lldp_sem_guard g(q->QueueLock);
    sal_sem_destroy(q->QueueDataAvLock);
    q->QueueDataAvLock = sal_sem_create("QueueDataAvLock", sal_sem_COUNTING, 0);
    while (LldpQueueNode* node = q->head) {
        q->head = node->next;
        if (q->destroy) q->destroy(node->element);
        q->free(node);
    }
    q->tail = nullptr;
    return q->QueueDataAvLock ? 0 : -1;
}

int FG_LLDP_QueueDestroy(LldpQueue* q) {
    if (q->QueueLock == nullptr) return -1;
    // Flush takes QueueLock itself, so it must run before that semaphore is destroyed.
    FG_LLDP_QueueFlush(q);
    sal_sem_destroy(q->QueueLock);
    if (q->QueueDataAvLock) sal_sem_destroy(q->QueueDataAvLock);
    *q = LldpQueue{};
    return 0;
}

int FG_LLDP_QueueWalk(LldpQueue* q) {
    if (q->QueueLock == nullptr || q->walk == nullptr) return -1;
    lldp_sem_guard g(q->QueueLock);
    for (LldpQueueNode* n = q->head; n; n = n->next) q->walk(n->element);
    return 0;
}

// ---------------------------------------------------------------- list

int FG_LLDP_ListInit(LldpList* l, LldpDestroyFn destroy_data, LldpDestroyFn destroy_key, LldpWalkFn walk,
                     LldpAllocFn alloc, LldpFreeFn free, LldpCompareFn compare, int order) {
    *l = LldpList{};
    // The list is cleared first, so a failed init leaves ListLock null and later calls are
    // refused. compare is needed even for an unsorted list, whose find and delete still test keys
    // for equality.
    if (alloc == nullptr || free == nullptr || compare == nullptr) return -1;
    l->ListLock = sal_sem_create("ListLock", sal_sem_BINARY, 1);
    if (l->ListLock == nullptr) return -1;
    l->alloc = alloc;
    l->free = free;
    l->destroyData = destroy_data;
    l->destroyKey = destroy_key;
    l->walk = walk;
    l->compare = compare;
    l->order = order;
    return 0;
}

// On success the list holds the key and data pointers themselves and hands them to destroyKey and
// destroyData, where set, on removal; on -1 both stay with the caller.
int FG_LLDP_ListInsert(LldpList* l, void* key, void* data) {
    if (l->ListLock == nullptr) return -1;
    lldp_sem_guard g(l->ListLock);
    auto* node = static_cast<LldpListNode*>(l->alloc(sizeof(LldpListNode)));
    if (node == nullptr) return -1;
    node->key = key;
    node->data = data;
    node->next = nullptr;
    LldpListNode** at = &l->head;
    if (l->order == LLDP_LIST_UNSORTED) {
        node->next = l->head;
        l->head = node;
        return 0;
    }
    // Equal keys keep their arrival order: the new node goes after them.
    for (; *at; at = &(*at)->next) {
        // The stored key is the first argument, so a positive result means it sorts after the new
        // one. Ascending 10, 20, 30 with a new 20: 10 and 20 are passed, 30 stops the loop, and
        // the node goes between 20 and 30.
        const int c = l->compare((*at)->key, key);
        if (l->order == LLDP_LIST_ASCENDING ? c > 0 : c < 0) break;
    }
    node->next = *at;
    *at = node;
    return 0;
}

namespace {

// The link that holds the first node of an equal key, or null; the search
// stops early where the order rules the key out.
LldpListNode** lldp_list_find(LldpList* l, const void* key) {
    for (LldpListNode** at = &l->head; *at; at = &(*at)->next) {
        const int c = l->compare((*at)->key, key);
        if (c == 0) return at;
        // Looking for 15 in an ascending 10, 20, 30 ends at 20. An unsorted list matches neither
        // test, so a missing key costs a full pass.
        if (l->order == LLDP_LIST_ASCENDING && c > 0) break;
        if (l->order == LLDP_LIST_DESCENDING && c < 0) break;
    }
    return nullptr;
}

void lldp_list_free_node(LldpList* l, LldpListNode* n) {
    if (l->destroyKey) l->destroyKey(n->key);
    if (l->destroyData) l->destroyData(n->data);
    l->free(n);
}

}  // namespace

int FG_LLDP_ListDelete(LldpList* l, const void* key) {
    if (l->ListLock == nullptr) return -1;
    lldp_sem_guard g(l->ListLock);
    LldpListNode** at = lldp_list_find(l, key);
    if (at == nullptr) return -1;
    // Only the first of several equal keys goes; deleting them all takes repeated calls until -1.
    LldpListNode* n = *at;
    *at = n->next;
    lldp_list_free_node(l, n);
    return 0;
}

void* FG_LLDP_ListFind(LldpList* l, const void* key) {
    if (l->ListLock == nullptr) return nullptr;
    lldp_sem_guard g(l->ListLock);
    LldpListNode** at = lldp_list_find(l, key);
    // Null means no entry, or an entry stored with null data. The lock is released on return, so
    // the pointer is good only as long as nobody removes the entry.
    return at ? (*at)->data : nullptr;
}

int FG_LLDP_ListGetNth(LldpList* l, int n, void** key, void** data) {
    if (l->ListLock == nullptr || n < 0) return -1;
    lldp_sem_guard g(l->ListLock);
    LldpListNode* node = l->head;
    // n counts from 0: with three entries n = 2 reaches the last, while n = 3 runs off the end and
    // returns -1 with the outputs unwritten.
    for (int i = 0; node && i < n; ++i) node = node->next;
    if (node == nullptr) return -1;
    if (key) *key = node->key;
    if (data) *data = node->data;
    return 0;
}

int FG_LLDP_ListCount(LldpList* l) {
    if (l->ListLock == nullptr) return 0;
    lldp_sem_guard g(l->ListLock);
    int count = 0;
    for (LldpListNode* n = l->head; n; n = n->next) ++count;
    return count;
}

int FG_LLDP_ListCompare(LldpList* a, LldpList* b, LldpCompareFn key_compare, LldpCompareFn data_compare) {
    if (a->ListLock == nullptr || b->ListLock == nullptr || key_compare == nullptr || data_compare == nullptr ||
        a->order != b->order)
        return -1;
    lldp_sem_guard ga(a->ListLock);
    lldp_sem_guard gb(b->ListLock);
    LldpListNode* x = a->head;
    LldpListNode* y = b->head;
    while (x && y && key_compare(x->key, y->key) == 0 && data_compare(x->data, y->data) == 0) {
        x = x->next;
        y = y->next;
    }
    // Both must end together: 1, 2 against 1, 2, 3 leaves y on 3 and gives -1. The -1 says
    // different or not comparable, not which list is smaller.
    return x == nullptr && y == nullptr ? 0 : -1;
}

int FG_LLDP_ListFlush(LldpList* l) {
    if (l->ListLock == nullptr) return -1;
    lldp_sem_guard g(l->ListLock);
    while (LldpListNode* n = l->head) {
        l->head = n->next;
        lldp_list_free_node(l, n);
    }
    return 0;
}

int FG_LLDP_ListDestroy(LldpList* l) {
    if (l->ListLock == nullptr) return -1;
    FG_LLDP_ListFlush(l);
    sal_sem_destroy(l->ListLock);
    *l = LldpList{};
    return 0;
}

int FG_LLDP_ListWalk(LldpList* l) {
    if (l->ListLock == nullptr || l->walk == nullptr) return -1;
    lldp_sem_guard g(l->ListLock);
    // The callback receives data only, without the key; the node's next is read after it returns,
    // so it must not remove entries.
    for (LldpListNode* n = l->head; n; n = n->next) l->walk(n->data);
    return 0;
}

int FG_LLDP_ListForEach(LldpList* l, void (*fn)(void* key, void* data, void* arg), void* arg) {
    if (l->ListLock == nullptr) return -1;
    lldp_sem_guard g(l->ListLock);
    for (LldpListNode* n = l->head; n; n = n->next) fn(n->key, n->data, arg);
    return 0;
}
