// The MSTP event queue "MstpQ": a first-in first-out list of {kind, event}
// items under its own protocol lock, taken inside MSTPLOCK for the list
// operation only. Items are allocated when written and released by the
// reader.
#pragma once
#include <cstdint>

#include "protocols/framework/pdep_lock.h"
#include "protocols/stp/mstp_data.h"

struct QueueData {
    int32_t kind;
    MstpEvent* event;
    QueueData* next;
};

typedef void (*MstpQueueFn)(int32_t kind, MstpEvent* event);

struct MstpQueue {
    QueueData* head;
    QueueData* tail;
    FE_PdepLock lock;
    MstpQueueFn release;
    MstpQueueFn display;
};

int FE_InitQueue(MstpQueue* q, MstpQueueFn release, MstpQueueFn display);
// 0, or 707 after the allocation failure message (nothing is linked).
int FE_WriteToQueue(MstpQueue* q, int32_t kind, MstpEvent* event);
int FE_WriteToFrontQueue(MstpQueue* q, int32_t kind, MstpEvent* event);
QueueData* FE_ReadQueue(MstpQueue* q);
int FE_EmptyQueue(MstpQueue* q);
int FE_DisplayQueue(MstpQueue* q);
// Deletes the queue's lock once it is empty.
void FE_TermQueue(MstpQueue* q);
// The release function of "MstpQ": the event, not its data.
void FE_Mstp_EmptyQueue(int32_t kind, MstpEvent* event);

extern MstpQueue VG_MstpQ;
