// The agent's spine: the global record, the start and stop of the engine
// (tables, queues, the two threads), the default settings, the receive and
// link-change registrations, the port clean-up, and the two threads with
// the throttled remote-table notifications.
#include <cstring>

#include "lport/bcmx_notify.h"
#include "lport/bcmx_port_prop.h"
#include "lport/bcmx_rx.h"
#include "managers/uport_map.h"
#include "protocols/lldp/lldp_internal.h"

// Runs the agent as two threads around one global record that DataLock guards. Link changes, admin
// changes, received frames and timer expiries become events in EventQueue, and the event thread
// alone takes them out and feeds the receive and transmit state machines, one at a time. Changes
// in the neighbour table go through NotifyQueue to the second thread, which calls the registered
// callbacks without holding the lock. A start builds tables and queues before the threads exist,
// and a stop ends both threads before it frees them. ThreadSync counts the threads in and out.
LldpGlobal lldp;

namespace {

constexpr int kThreadStack = 16384;
// Registration and removal of the receive handler must name the same handler and priority, so both
// use this constant.
constexpr int kRxPriority = 103;
// Each thread has its own copy, false by default. Both engine threads set theirs to true on entry.
thread_local bool t_engine_thread = false;

// Allocates count zeroed elements, and room for one when count is 0, so that a null result means
// only that memory ran out. No constructor runs, so T must be valid as all-zero bytes.
template <class T>
T* lldp_table(uint32_t count) {
    void* p = FG_LLDP_Alloc(sizeof(T) * (count ? count : 1));
    if (p) std::memset(p, 0, sizeof(T) * (count ? count : 1));
    return static_cast<T*>(p);
}

// Frees the four tables that live from start to stop. PortConfig is not among them, so the
// settings survive a stop. The pointers must become null, because the link handler, the
// notification thread and the next start test them.
void free_tables() {
    for (void** t : {reinterpret_cast<void**>(&lldp.MsapTable), reinterpret_cast<void**>(&lldp.PortState),
                     reinterpret_cast<void**>(&lldp.RxStats), reinterpret_cast<void**>(&lldp.TxFrames)}) {
        if (*t) FG_LLDP_Free(*t);
        *t = nullptr;
    }
}

// Clears the caller's pointer too, so a second call does nothing and a null NotifyTimer can mean
// that no interval is running.
void delete_timer(TimerApiRec** t) {
    if (*t) FE_TimerDelete(*t);
    *t = nullptr;
}

// Undo of a start that did not complete; the threads are not running.
int init_failed(bool thread_sync) {
    // Takes DataLock itself, so the caller must not hold it. FG_LLDP_Init calls this only outside
    // its own guarded blocks.
    lldp_sem_guard g(lldp.DataLock);
    FG_LLDP_QueueDestroy(&lldp.EventQueue);
    FG_LLDP_QueueDestroy(&lldp.NotifyQueue);
    // thread_sync is false where the semaphore was not created or is already destroyed.
    if (thread_sync && lldp.ThreadSync) sal_sem_destroy(lldp.ThreadSync);
    lldp.ThreadSync = nullptr;
    free_tables();
    return -17;
}

// Supplies records for both queues. Since everything starts at 0, a stop or table-change message
// needs only its kind filled in.
LldpEvent* zeroed_event() {
    auto* e = static_cast<LldpEvent*>(FG_LLDP_Alloc(sizeof(LldpEvent)));
    if (e) std::memset(e, 0, sizeof *e);
    return e;
}

}  // namespace

// Also true inside the registered callbacks, since they run on the notification thread.
bool FL_LLDP_InEngineThread() { return t_engine_thread; }

// Returns -1 if the event could not be allocated and -2 if the queue refused it. After success the
// queue owns the event and, for LLDP_EV_RXFRAME, the frame in data3. After a failure only the
// event record is freed, so the frame still belongs to the caller. Takes no lock, which lets
// callers use it while they hold DataLock.
int FL_LLDP_QueueEvent(uint32_t kind, uint16_t p, uint32_t data2, uintptr_t data3) {
    LldpEvent* e = zeroed_event();
    if (e == nullptr) return -1;
    e->kind = kind;
    e->port = p;
    e->Data2 = data2;
    e->Data3 = data3;
    if (FG_LLDP_Enqueue(&lldp.EventQueue, e) != 0) {
        FG_LLDP_Free(e);
        return -2;
    }
    return 0;
}

// Starts the engine for ports 0 to count - 1 and returns 0 only once both threads have reported
// in. PortConfig must already hold at least count entries, since the admin states are read from it
// without a test.
int FG_LLDP_Init(uint16_t count) {
    FG_LLDP_DebugPrint(3, "%s: Initializing 802.1AB for %d Ports\n", __func__, count);
    if (lldp.Started.load() == 1) {
        FG_LLDP_DebugPrint(1, "%s: 802.1AB already initialized\n", __func__);
        return -17;
    }
    // Created at the first start and kept through every stop, because the link handler may still
    // take it while the agent is stopped.
    if (lldp.DataLock == nullptr) {
        lldp.DataLock = sal_sem_create("LLDP_LOCK", sal_sem_BINARY, 1);
        if (lldp.DataLock == nullptr) return -17;
    }
    {
        lldp_sem_guard g(lldp.DataLock);
        // Each table is attempted only if the one before it succeeded, so the single test of
        // TxFrames covers all four. This relies on the pointers being null on entry, which
        // free_tables ensures: if MsapTable fails, PortState is still null and the chain ends
        // there.
        lldp.MsapTable = lldp_table<LldpMsapSlot>(count);
        if (lldp.MsapTable) lldp.PortState = lldp_table<LldpPortState>(count);
        if (lldp.PortState) lldp.RxStats = lldp_table<LldpRxStats>(count);
        if (lldp.RxStats) lldp.TxFrames = lldp_table<uint32_t>(count);
        if (lldp.TxFrames == nullptr) {
            FG_LLDP_DebugPrint(1, "%s: Unable to allocate memory\n", __func__);
            free_tables();
            return -2;
        }
        lldp.NotifyTimer = nullptr;
        lldp.NotifyPending = 0;
        // The queue receives the function that destroys its items. For events that is
        // FL_LLDP_DestroyEvent, which also knows about the attached frame.
        if (FG_LLDP_QueueInit(&lldp.EventQueue, FL_LLDP_DestroyEvent, nullptr, FG_LLDP_Alloc, FG_LLDP_Free) != 0) {
            FG_LLDP_DebugPrint(1, "%s: Failed to initialize Event Queue\n", __func__);
            free_tables();
            return -17;
        }
        if (FG_LLDP_QueueInit(&lldp.NotifyQueue, FL_LLDP_DestroyNotify, nullptr, FG_LLDP_Alloc, FG_LLDP_Free) != 0) {
            FG_LLDP_DebugPrint(1, "%s: Failed to Notification Queue\n", __func__);
            free_tables();
            // The event queue already exists at this point and has to be undone together with the
            // tables.
            FG_LLDP_QueueDestroy(&lldp.EventQueue);
            return -17;
        }
        lldp.NumPorts = count;
        // The machines start from the configured admin states.
        for (uint16_t p = 0; p < count; ++p) lldp.PortState[p].AdminStatus = lldp.PortConfig[p].AdminStatus;
    }
    // Starts at 0, so a take blocks until a thread gives.
    lldp.ThreadSync = sal_sem_create("LLDP_COUNT_LOCK", sal_sem_COUNTING, 0);
    if (lldp.ThreadSync == nullptr) return init_failed(false);
    // The threads do not exist yet, so events queued in this loop wait until the event thread
    // starts. A port that cannot be mapped or read is logged and skipped, and the start goes on.
    for (uint16_t p = 0; p < count; ++p) {
        FG_LLDP_WaitForPortOperational(p);
        FG_LLDP_TxInitialize(p);
        bcmx_lport_t lport = -1;
        // User ports count from 1: index 0 is user port 1.
        if (uport_to_ulpm(p + 1, &lport) != 0) {
            FG_LLDP_DebugPrint(1, "%s: Failed to Convert UserPort(%d) to BCM Logical Port\n", __func__, p + 1);
            continue;
        }
        bcm_port_info_t info{};
        info.action_mask = BCM_PORT_ATTR_LINKSTAT_MASK;
        if (bcmx_port_selective_get(lport, &info) != 0) {
            FG_LLDP_DebugPrint(1, "%s: Failed to retreive Port status for Port(%d)\n", __func__, p);
            continue;
        }
        // The link handler is told of changes only, so a port whose link is already up needs an
        // event made here. A port that is down gets its event when its link comes up.
        if (info.link_status != 1) continue;
        lldp_sem_guard g(lldp.DataLock);
        const int rv = FL_LLDP_QueueEvent(LLDP_EV_PORTSTATE_CHANGE, p, 0, 1);
        if (rv == -1) FG_LLDP_DebugPrint(1, "%s: Failed to Allocate Port Event\n", __func__);
        if (rv == -2) FG_LLDP_DebugPrint(1, "%s: Enqueue PORTSTATE_CHANGE event failed on Port(%d)\n", __func__, p);
    }
    // The notification thread comes first. If the event thread then cannot be created, this one
    // can still be ended with a stop message.
    if (sal_thread_create("802.1AB Notifications", kThreadStack, 0, FL_LLDP_NotifyHandler, nullptr) ==
        SAL_THREAD_ERROR) {
        FG_LLDP_DebugPrint(1, "%s: Failed to create Notification Handler thread\n", __func__);
        return init_failed(true);
    }
    if (sal_thread_create("802.1AB Events", kThreadStack, 0, FL_LLDP_EventHandler, nullptr) == SAL_THREAD_ERROR) {
        FG_LLDP_DebugPrint(1, "%s: Failed to create EventHandler thread\n", __func__);
        // Waits for the notification thread's start signal, so that the next take can only be
        // answered by its stop signal.
        sal_sem_take(lldp.ThreadSync, sal_sem_FOREVER);
        LldpEvent* stop = zeroed_event();
        if (stop) {
            stop->kind = LLDP_NT_STOP;
            if (FG_LLDP_Enqueue(&lldp.NotifyQueue, stop) == 0) sal_sem_take(lldp.ThreadSync, sal_sem_FOREVER);
            else FG_LLDP_Free(stop);
        }
        return init_failed(true);
    }
    // One take for each thread, in whichever order they start. The event thread sets Started
    // before it gives, so the test below sees a settled value.
    sal_sem_take(lldp.ThreadSync, sal_sem_FOREVER);
    sal_sem_take(lldp.ThreadSync, sal_sem_FOREVER);
    sal_sem_destroy(lldp.ThreadSync);
    lldp.ThreadSync = nullptr;
    if (lldp.Started.load() != 1) {
        FG_LLDP_DebugPrint(1, "%s: Failed to Initialize EventHandler thread\n", __func__);
        return init_failed(false);
    }
    lldp_sem_guard g(lldp.DataLock);
    lldp.StartTime = sal_time();
    return 0;
}

// Stops the engine. Returns 1 when it is stopped and its memory freed, and 0 when it was not
// running or the stop was abandoned. It waits for both threads, so calling it from one of them
// would block forever.
int FG_LLDP_UnInit() {
    FG_LLDP_DebugPrint(3, "%s: Un-Initializing 802.1AB\n", __func__);
    if (lldp.Started.load() == 0) {
        FG_LLDP_DebugPrint(1, "%s: 802.1AB not initialized\n", __func__);
        return 0;
    }
    // Management calls see the agent stopped from here on.
    lldp.Started = 0;
    lldp.ThreadSync = sal_sem_create("LLDP_COUNT_LOCK", sal_sem_COUNTING, 0);
    // The semaphore and both stop messages are obtained before any thread is told to end, so
    // running out of memory here leaves both threads running.
    LldpEvent* note = zeroed_event();
    LldpEvent* stop = zeroed_event();
    const auto undo = [&] {
        sal_sem_destroy(lldp.ThreadSync);
        lldp.ThreadSync = nullptr;
        lldp.Started = 1;
        return 0;
    };
    if (lldp.ThreadSync == nullptr || note == nullptr || stop == nullptr) {
        FG_LLDP_DebugPrint(1, "%s: Failed to Allocate Port Event\n", __func__);
        if (note) FG_LLDP_Free(note);
        if (stop) FG_LLDP_Free(stop);
        // undo would destroy a semaphore that was never created, so only Started is put back.
        if (lldp.ThreadSync == nullptr) {
            lldp.Started = 1;
            return 0;
        }
        return undo();
    }
    note->kind = LLDP_NT_STOP;
    stop->kind = LLDP_EV_STOP;
    // If this first message is refused, neither thread has been told to stop, and undo restores
    // the running state completely.
    if (FG_LLDP_Enqueue(&lldp.NotifyQueue, note) != 0) {
        FG_LLDP_DebugPrint(1, "%s: Enqueue STOP Notification failed\n", __func__);
        FG_LLDP_Free(note);
        FG_LLDP_Free(stop);
        return undo();
    }
    if (FG_LLDP_Enqueue(&lldp.EventQueue, stop) != 0) {
        // The notification thread is ending already: wait for it, then the
        // engine cannot go on; finish the stop without the event thread.
        FG_LLDP_DebugPrint(1, "%s: Enqueue STOP event failed\n", __func__);
        FG_LLDP_Free(stop);
        sal_sem_take(lldp.ThreadSync, sal_sem_FOREVER);
        return undo();
    }
    // One take for each thread. After both, no thread uses the queues or the tables any more, and
    // cleaning up can begin.
    sal_sem_take(lldp.ThreadSync, sal_sem_FOREVER);
    sal_sem_take(lldp.ThreadSync, sal_sem_FOREVER);
    sal_sem_destroy(lldp.ThreadSync);
    lldp.ThreadSync = nullptr;
    // Must come before free_tables, since it works through PortState and MsapTable, and before the
    // guard below, since it takes DataLock itself.
    for (uint16_t p = 0; p < lldp.NumPorts; ++p) FG_LLDP_DestroyPortInfo(p);
    lldp_sem_guard g(lldp.DataLock);
    delete_timer(&lldp.NotifyTimer);
    lldp.NotifyPending = 0;
    FG_LLDP_QueueDestroy(&lldp.NotifyQueue);
    FG_LLDP_QueueDestroy(&lldp.EventQueue);
    free_tables();
    return 1;
}

// Writes the configuration only; the running admin state in PortState is not touched. The global
// values are set even if the port table does not exist.
void FG_LLDP_SetDefaultConfig(uint16_t count) {
    FG_LLDP_DebugPrint(3, "%s: Setting Default Configuration\n", __func__);
    lldp.MsgTxInterval = 30;
    lldp.MsgTxHoldMultiplier = 4;
    lldp.ReInitDelay = 2;
    lldp.TxDelay = 2;
    lldp.NotificationInterval = 5;
    lldp.MedFastStartCount = 3;
    if (lldp.PortConfig == nullptr) return;
    for (uint16_t p = 0; p < count; ++p) {
        FG_LLDP_BitmapClear(lldp.TxEnablePorts, p);
        // Transmit and receive are on, and the other six listed fields are 0.
        lldp.PortConfig[p] = LldpPortConfig{LLDP_TX_AND_RX, 0, 0, 0, 0, 0, 0};
    }
}

// Returns the result of the registration; 0 means that frames now reach FL_LLDP_RxHandler.
int FG_LLDP_PacketStart() {
    FG_LLDP_DebugPrint(3, "%s: Registering for LLDP packet reception\n", __func__);
    bcmx_rx_start();
    const int rv = bcmx_rx_register("802.1AB", FL_LLDP_RxHandler, kRxPriority, nullptr, BCM_RCO_F_ALL_COS);
    if (rv != 0) FG_LLDP_DebugPrint(1, "%s: Failed to register 802.1AB Rx Handler\n", __func__);
    return rv;
}

int FG_LLDP_PacketStop() {
    FG_LLDP_DebugPrint(3, "%s: Un-Registering LLDP packet reception\n", __func__);
    const int rv = bcmx_rx_unregister(FL_LLDP_RxHandler, kRxPriority);
    if (rv != 0) FG_LLDP_DebugPrint(1, "%s: Failed to un-register 802.1AB Rx Handler\n", __func__);
    return rv;
}

// Only queues an event and leaves the work to the event thread, so the state machines never run in
// the link scan's context.
void FG_LLDP_LinkScanHandler(bcmx_lport_t lport, bcm_port_info_t* info) {
    FG_LLDP_DebugPrint(3, "%s: Received Linkscan notification\n", __func__);
    int uport = 0;
    if (ulpm_to_uport(lport, &uport) != 0 || uport < 1) {
        FG_LLDP_DebugPrint(1, "%s: Failed to convert BCM Lport(%d) to user port\n", __func__, lport);
        return;
    }
    // The lock does not exist before the first start. PortState is null while the agent is
    // stopped, and the notification is then dropped.
    if (lldp.DataLock == nullptr) return;
    lldp_sem_guard g(lldp.DataLock);
    // uport counts from 1, so the last valid one equals NumPorts. With 24 ports, user port 24
    // becomes index 23 and user port 25 is ignored.
    if (lldp.PortState == nullptr || uint32_t(uport) > lldp.NumPorts) return;
    const int rv = FL_LLDP_QueueEvent(LLDP_EV_PORTSTATE_CHANGE, uint16_t(uport - 1), 0,
                                      info && info->link_status == 1 ? 1 : 0);
    if (rv == -1) FG_LLDP_DebugPrint(1, "%s: Failed to allocate PORTSTATE_CHANGE event\n", __func__);
    if (rv == -2) FG_LLDP_DebugPrint(1, "%s: Failed to enqueue PORTSTATE_CHANGE event\n", __func__);
}

// Removes a port's timers and its neighbour. The tables must exist, as they are indexed without a
// test, and the caller must not hold DataLock.
void FG_LLDP_DestroyPortInfo(uint16_t p) {
    FG_LLDP_DebugPrint(3, "%s: Destroying Information for Port(%d)\n", __func__, p);
    {
        lldp_sem_guard g(lldp.DataLock);
        delete_timer(&lldp.PortState[p].MedFastStartTimer);
        lldp.PortState[p].MedTxActive = 0;
    }
    // Called between the two guarded parts, with DataLock released.
    FL_LLDP_DeleteTxTimers(p);
    lldp_sem_guard g(lldp.DataLock);
    LldpMsapSlot& slot = lldp.MsapTable[p];
    // The timer goes before its cookie, so that no running timer is left with a freed cookie.
    delete_timer(&slot.AgeoutTimer);
    if (slot.AgeoutCookie) FG_LLDP_Free(slot.AgeoutCookie);
    slot.AgeoutCookie = nullptr;
    FG_LLDP_FreeRemoteSystemData(slot.RemoteData);
    slot.RemoteData = nullptr;
    slot.TimeMark = 0;
}

// ---------------------------------------------------------------- threads

void FL_LLDP_DestroyEvent(void* e) {
    FG_LLDP_DebugPrint(3, "%s: Destroy Event\n", __func__);
    auto* ev = static_cast<LldpEvent*>(e);
    if (ev->kind == LLDP_EV_RXFRAME && ev->Data3) FG_LLDP_Free(reinterpret_cast<void*>(ev->Data3));
    FG_LLDP_Free(ev);
}

// Notifications own no further memory: their Data3 is only a number, so the record alone is freed.
void FL_LLDP_DestroyNotify(void* n) {
    FG_LLDP_DebugPrint(3, "%s: Destroy Notification\n", __func__);
    FG_LLDP_Free(n);
}

// The only consumer of EventQueue. Events are handled in turn and to their end, so the state
// machines of different ports never overlap in here.
void FL_LLDP_EventHandler(void*) {
    FG_LLDP_DebugPrint(3, "%s: Starting Event handler\n", __func__);
    t_engine_thread = true;
    // Set before the give, because FG_LLDP_Init reads it as soon as both threads have signalled.
    lldp.Started = 1;
    sal_sem_give(lldp.ThreadSync);
    for (;;) {
        auto* e = static_cast<LldpEvent*>(FG_LLDP_Dequeue(&lldp.EventQueue));
        if (e == nullptr) continue;
        const uint16_t p = e->port;
        // Keeps a port number outside the tables from reaching the state machines; such an event
        // is simply destroyed.
        const bool known_port = p < lldp.NumPorts;
        switch (e->kind) {
            case LLDP_EV_PORTSTATE_CHANGE:
                if (!known_port) break;
                FG_LLDP_RxStateMachine(p, e->kind, e->Data3, e->Data2);
                FG_LLDP_TxStateMachine(p, e->kind, e->Data3, e->Data2);
                break;
            case LLDP_EV_ADMIN_STATE: {
                if (!known_port) break;
                bool changed = false;
                {
                    // The new state is stored under the lock, and the machines run after it is
                    // released. An event that repeats the current state does nothing, so setting
                    // the same value twice does not disturb the port.
                    lldp_sem_guard g(lldp.DataLock);
                    changed = lldp.PortState[p].AdminStatus != uint32_t(e->Data3);
                    if (changed) lldp.PortState[p].AdminStatus = uint32_t(e->Data3);
                }
                if (changed) {
                    FG_LLDP_RxStateMachine(p, e->kind, e->Data3, e->Data2);
                    FG_LLDP_TxStateMachine(p, e->kind, e->Data3, e->Data2);
                }
                break;
            }
            case LLDP_EV_RXFRAME:
            case LLDP_EV_AGEOUT:
                if (known_port) FG_LLDP_RxStateMachine(p, e->kind, e->Data3, e->Data2);
                break;
            case LLDP_EV_TXFRAME:
            case LLDP_EV_SHUTDOWN:
                if (known_port) FG_LLDP_TxStateMachine(p, e->kind, e->Data3, e->Data2);
                break;
            case LLDP_EV_STOP:
                FG_LLDP_DebugPrint(3, "%s: Stoping Event handler\n", __func__);
                // The final transmit step runs for each port while tables and timers still exist.
                // Events queued behind the stop message are no longer handled.
                for (uint16_t q = 0; q < lldp.NumPorts; ++q) FL_LLDP_TxShutdownAtStop(q);
                FL_LLDP_DestroyEvent(e);
                t_engine_thread = false;
                // The last use of shared data by this thread. Once both signals are in,
                // FG_LLDP_UnInit destroys the semaphore and frees the queues and tables.
                sal_sem_give(lldp.ThreadSync);
                sal_thread_exit(0);
            default: break;
        }
        FL_LLDP_DestroyEvent(e);
    }
}

// Runs the callbacks on a thread of their own, so a slow one delays later notifications but not
// the state machines.
void FL_LLDP_NotifyHandler(void*) {
    FG_LLDP_DebugPrint(3, "%s: Starting Notification handler\n", __func__);
    t_engine_thread = true;
    sal_sem_give(lldp.ThreadSync);
    for (;;) {
        auto* n = static_cast<LldpNotification*>(FG_LLDP_Dequeue(&lldp.NotifyQueue));
        if (n == nullptr) continue;
        if (n->kind == LLDP_NT_REMTABLE_CHANGE) {
            FG_LLDP_DebugPrint(3, "%s: Received Remote Table Change Notification\n", __func__);
            LldpRemTableStats s;
            {
                lldp_sem_guard g(lldp.DataLock);
                // Cleared together with the copy of the counters: changes marked as pending up to
                // now are contained in s.
                lldp.NotifyPending = 0;
                s = lldp.RemTableStats;
            }
            // Without a registered callback no interval starts, and the notification is just
            // consumed.
            if (LldpRemChangeCallback cb = lldp.RemChangeCallback.load()) {
                // The interval starts before the report, so a change that
                // arrives while the callback runs waits for the interval's
                // end instead of making a second report at once.
                TimerApiRec* t = FE_TimerCreate(FL_LLDP_NotifyTimeoutHandler, nullptr);
                if (t == nullptr) {
                    FG_LLDP_DebugPrint(1, "%s: Create Notification timer failed\n", __func__);
                } else {
                    lldp_sem_guard g(lldp.DataLock);
                    // A report queued before the interval began replaces it.
                    delete_timer(&lldp.NotifyTimer);
                    lldp.NotifyTimer = t;
                    // The setting times 1000: the default of 5 gives 5000. If a change is reported
                    // at second 0, changes at seconds 1 and 3 only set NotifyPending, and one
                    // report for both follows at second 5.
                    FE_TimerStart(t, uint32_t(lldp.NotificationInterval) * 1000);
                }
                cb(s.Inserts, s.Deletes, s.Drops, s.Ageouts);
            }
        } else if (n->kind == LLDP_NT_TOPO_CHANGE) {
            FG_LLDP_DebugPrint(3, "%s: Received Topology Change Notification\n", __func__);
            uint8_t chassis[LLDP_ID_LEN];
            uint8_t subtype = 0, device = 0;
            bool med = false;
            {
                lldp_sem_guard g(lldp.DataLock);
                // The neighbour may have gone or changed since the notification was queued, so it
                // is looked up again. Its data is copied under the lock, as it can be freed once
                // the lock is released.
                if (lldp.MsapTable && n->port < lldp.NumPorts && n->Data3 == 0) {
                    const LldpRemoteSystemData* r = lldp.MsapTable[n->port].RemoteData;
                    if (r && r->MedInfo) {
                        std::memcpy(chassis, r->ChassisId, sizeof chassis);
                        subtype = r->ChassisIdSubtype;
                        device = r->MedInfo->DeviceType;
                        med = true;
                    }
                }
            }
            // chassis is filled only when med is true, so the callback must depend on it. It runs
            // after the lock is released.
            if (LldpTopoChangeCallback cb = lldp.TopoChangeCallback.load(); med && cb) cb(subtype, chassis, device);
        } else if (n->kind == LLDP_NT_STOP) {
            FG_LLDP_DebugPrint(3, "%s: Stoping Notification handler\n", __func__);
            FL_LLDP_DestroyNotify(n);
            sal_sem_give(lldp.ThreadSync);
            sal_thread_exit(0);
        }
        FL_LLDP_DestroyNotify(n);
    }
}

// Reports a change at once if no interval is running; otherwise it only marks it, and the timeout
// sends one report for everything marked. It takes no lock itself, while the two handlers use
// NotifyTimer and NotifyPending under DataLock.
void FL_LLDP_NotifyRemTableChange() {
    FG_LLDP_DebugPrint(3, "%s: Notify Remote Table change\n", __func__);
    if (lldp.NotifyTimer) {
        lldp.NotifyPending = 1;
        return;
    }
    LldpNotification* n = zeroed_event();
    if (n == nullptr) {
        FG_LLDP_DebugPrint(1, "%s: Allocation for Remote Table Change notification Failed\n", __func__);
        return;
    }
    n->kind = LLDP_NT_REMTABLE_CHANGE;
    if (FG_LLDP_Enqueue(&lldp.NotifyQueue, n) != 0) {
        FG_LLDP_DebugPrint(1, "%s: Enqueue Remote Table change notification failed\n", __func__);
        FG_LLDP_Free(n);
    }
}

void FL_LLDP_NotifyTimeoutHandler(TimerApiRec* timer, void*) {
    FG_LLDP_DebugPrint(3, "%s: Remote Table Change Notification timer expired\n", __func__);
    lldp_sem_guard g(lldp.DataLock);
    if (timer != lldp.NotifyTimer) {
        FG_LLDP_DebugPrint(1, "%s: Un-recognized Notification timer expired\n", __func__);
        FE_TimerDelete(timer);
        return;
    }
    // Ends the interval. With nothing pending, the next change is reported immediately.
    delete_timer(&lldp.NotifyTimer);
    if (lldp.NotifyPending == 0) return;
    lldp.NotifyPending = 0;
    LldpNotification* n = zeroed_event();
    if (n == nullptr) {
        FG_LLDP_DebugPrint(1, "%s: Allocation for Remote Table Change Notification Failed\n", __func__);
        return;
    }
    // Goes through the queue, so the callback runs on the notification thread and not in the
    // timer's context. Handling it starts the next interval.
    n->kind = LLDP_NT_REMTABLE_CHANGE;
    if (FG_LLDP_Enqueue(&lldp.NotifyQueue, n) != 0) {
        FG_LLDP_DebugPrint(1, "%s: Enqueue Remote Table Change Notification failed\n", __func__);
        FG_LLDP_Free(n);
    }
}
