// The MSTP event queue.
#include "protocols/stp/mstp_queue.h"

#include "core/log.h"
#include "core/sal.h"

// Holds events in a singly linked list with head and tail pointers, which are null together when
// it is empty. Writers append or push in front, and a reader unlinks the head and then owns both
// the item and its event. FE_InitQueue must come first, as it creates the lock the other
// operations take, and FE_TermQueue last.
MstpQueue VG_MstpQ;

namespace {

QueueData* new_item(int32_t kind, MstpEvent* event) {
    auto* item = static_cast<QueueData*>(sal_alloc(sizeof(QueueData), "Proto"));
    // The event is not freed on failure, so it still belongs to the caller.
    if (item == nullptr) {
        log_printf(LOG_LEVEL_ERROR, LOG_MODULE_MSTP, "%s, Line%d:MemoryAlloc Failed", "FE_WriteToQueue", __LINE__);
        return nullptr;
    }
    *item = QueueData{kind, event, nullptr};
    return item;
}

}  // namespace

int FE_InitQueue(MstpQueue* q, MstpQueueFn release, MstpQueueFn display) {
    *q = MstpQueue{};
    q->lock = FE_PdepLockCreateRanked("MstpQ", PDEP_RANK_MSTPQ);
    q->release = release;
    q->display = display;
    return 0;
}

int FE_WriteToQueue(MstpQueue* q, int32_t kind, MstpEvent* event) {
    QueueData* item = new_item(kind, event);
    if (item == nullptr) return MSTP_E_NO_MEMORY;
    pdep_lock_guard g(q->lock, __LINE__, "mstp_queue");
    if (q->tail != nullptr) q->tail->next = item;
    else q->head = item;
    q->tail = item;
    return 0;
}

int FE_WriteToFrontQueue(MstpQueue* q, int32_t kind, MstpEvent* event) {
    QueueData* item = new_item(kind, event);
    if (item == nullptr) return MSTP_E_NO_MEMORY;
    pdep_lock_guard g(q->lock, __LINE__, "mstp_queue");
    item->next = q->head;
    q->head = item;
    // Without this, a tail left null would make the next FE_WriteToQueue overwrite head and lose
    // this item.
    if (q->tail == nullptr) q->tail = item;
    return 0;
}

QueueData* FE_ReadQueue(MstpQueue* q) {
    pdep_lock_guard g(q->lock, __LINE__, "mstp_queue");
    QueueData* item = q->head;
    if (item == nullptr) return nullptr;
    q->head = item->next;
    // A stale tail would make the next append link to an item the reader may have freed.
    if (q->head == nullptr) q->tail = nullptr;
    item->next = nullptr;
    return item;
}

int FE_EmptyQueue(MstpQueue* q) {
    pdep_lock_guard g(q->lock, __LINE__, "mstp_queue");
    while (QueueData* item = q->head) {
        q->head = item->next;
        // The release function runs with the queue lock held. Without one, only the items are
        // freed, not their events.
        if (q->release != nullptr) q->release(item->kind, item->event);
        sal_free(item);
    }
    q->tail = nullptr;
    return 0;
}

int FE_DisplayQueue(MstpQueue* q) {
    if (q->display == nullptr) return -1;
    pdep_lock_guard g(q->lock, __LINE__, "mstp_queue");
    for (QueueData* item = q->head; item != nullptr; item = item->next) q->display(item->kind, item->event);
    return 0;
}

void FE_TermQueue(MstpQueue* q) {
    // Emptying takes the lock, so it has to come before the deletion.
    FE_EmptyQueue(q);
    FE_PdepLockDelete(q->lock);
    q->lock = nullptr;
}

void FE_Mstp_EmptyQueue(int32_t, MstpEvent* event) { sal_free(event); }
