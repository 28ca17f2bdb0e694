// The trunk manager. Invariants, under "TRUNKMGR": a trunk id has a member
// bitmap exactly when it has members; the port map names, for every member
// of every trunk, that trunk, and -1 for every other port; the trunk count
// is the number of trunk ids with members. A port belongs to one trunk at
// most: a set that would take a port from another trunk is refused, so the
// map never has to choose between two trunks.
#include "managers/trunkmgr.h"

#include <cstring>

#include "core/log.h"
#include "core/sal.h"
#include "core/sal_dpc.h"
#include "lport/bcmx.h"
#include "managers/mgr_log.h"
#include "switchapi/bcm_error.h"

namespace {

struct trunk_handler_node {
    trunk_handler_node* next;
    trunkmgr_handler_fn handler;
};

upbmp* g_members = nullptr;     // one per trunk id
int32_t* g_port_map = nullptr;  // user port p at index p - 1
int g_trunks = 0;
int g_ports = 0;
int32_t g_count = 0;
trunk_handler_node* g_handlers = nullptr;
sal_mutex_t g_lock = nullptr;     // "TRUNKMGR"
sal_mutex_t g_cb_lock = nullptr;  // "TRUNKMGR CB"

bool bmp_empty(const upbmp* m) {
    if (!m || !m->bits) return true;
    for (uint32_t i = 0; i < m->size; ++i)
        if (m->bits[i]) return false;
    return true;
}

bool bmp_same(const upbmp* a, const upbmp* b) {
    for (int u = 0; u <= g_ports; ++u)
        if (upbmp_test(a, u) != upbmp_test(b, u)) return false;
    return true;
}

// A new bitmap for every user port holding the ports of `from` (none when from
// is null); false when it cannot be allocated.
bool trunk_bmp_dup(upbmp* to, const upbmp* from) { return upbmp_dup(to, from, g_ports) == 0; }

void record_free(trunkmgr_cb* rec) {
    upbmp_free(&rec->members);
    upbmp_free(&rec->old_members);
    sal_free(rec);
}

// The change record of a set, or null when memory is short (the change is
// then applied unannounced).
trunkmgr_cb* record_make(uint32_t event, int tid, const upbmp* members, const upbmp* old_members) {
    auto* rec = static_cast<trunkmgr_cb*>(sal_alloc(sizeof(trunkmgr_cb), "trunkmgr cb"));
    if (!rec) return nullptr;
    *rec = trunkmgr_cb{event, tid, {}, {}};
    bool ok = trunk_bmp_dup(&rec->members, members);
    if (ok && event == TRUNKMGR_EVENT_MODIFY) ok = trunk_bmp_dup(&rec->old_members, old_members);
    if (ok) return rec;
    record_free(rec);
    return nullptr;
}

// On "bcmDPC": every handler in registration order, then the record goes.
void trunkmgr_notify(void* owner, void*, void*, void*, void*) {
    auto* rec = static_cast<trunkmgr_cb*>(owner);
    {
        sal_mutex_guard g(g_cb_lock);
        for (trunk_handler_node* n = g_handlers; n; n = n->next) n->handler(rec);
    }
    record_free(rec);
}

void state_free() {
    if (g_members) {
        for (int t = 0; t < g_trunks; ++t) upbmp_free(&g_members[t]);
        sal_free(g_members);
    }
    sal_free(g_port_map);
    g_members = nullptr;
    g_port_map = nullptr;
    g_trunks = 0;
}

}  // namespace

void trunkmgr_init() {
    state_free();
    g_ports = board_info.uport_count;
    int trunks = board_info.max_trunk_groups > 0 ? board_info.max_trunk_groups : 0;
    g_members = static_cast<upbmp*>(sal_alloc(sizeof(upbmp) * size_t(trunks > 0 ? trunks : 1), "TRUNK_MGR"));
    g_port_map = static_cast<int32_t*>(sal_alloc(sizeof(int32_t) * size_t(g_ports > 0 ? g_ports : 1), "TRUNK_MGR"));
    if (g_members && g_port_map) {
        g_trunks = trunks;
        for (int t = 0; t < g_trunks; ++t) g_members[t] = upbmp{};
        for (int p = 0; p < g_ports; ++p) g_port_map[p] = -1;
    } else {
        state_free();
    }
    g_count = 0;
    if (!g_lock) g_lock = sal_mutex_create("TRUNKMGR");
    if (!g_cb_lock) g_cb_lock = sal_mutex_create("TRUNKMGR CB");
    if (!g_lock || !g_cb_lock) log_text(LOG_LEVEL_ERROR, LOG_MODULE_TRUNKING, "Manager Mutex create failed!");
}

int trunkmgr_trunk_set(int tid, const upbmp* members) {
    if (tid < 0 || tid >= g_trunks) return BCM_E_BADID;
    sal_mutex_guard g(g_lock);
    upbmp& cur = g_members[tid];
    bool empty = bmp_empty(members);
    for (int u = 1; u <= g_ports && !empty; ++u)
        if (upbmp_test(members, u) && g_port_map[u - 1] != -1 && g_port_map[u - 1] != tid) return BCM_E_EXISTS;

    uint32_t event;
    if (!empty && !cur.bits) {
        event = TRUNKMGR_EVENT_CREATE;
    } else if (!empty) {
        if (bmp_same(members, &cur)) return BCM_E_NONE;
        event = TRUNKMGR_EVENT_MODIFY;
    } else if (cur.bits) {
        event = TRUNKMGR_EVENT_DELETE;
    } else {
        return BCM_E_NONE;
    }

    upbmp next{};
    if (event != TRUNKMGR_EVENT_DELETE && !trunk_bmp_dup(&next, members)) return BCM_E_MEMORY;
    trunkmgr_cb* rec = event == TRUNKMGR_EVENT_DELETE ? record_make(event, tid, &cur, nullptr)
                                                      : record_make(event, tid, members, &cur);

    for (int u = 1; u <= g_ports; ++u)
        if (upbmp_test(&cur, u)) g_port_map[u - 1] = -1;
    upbmp_free(&cur);
    if (event == TRUNKMGR_EVENT_CREATE) ++g_count;
    if (event == TRUNKMGR_EVENT_DELETE) --g_count;
    cur = next;
    for (int u = 1; u <= g_ports; ++u)
        if (upbmp_test(&cur, u)) g_port_map[u - 1] = tid;

    if (rec && sal_dpc(trunkmgr_notify, rec, nullptr, nullptr, nullptr, nullptr) != 0) record_free(rec);
    return BCM_E_NONE;
}

int trunkmgr_trunk_clear(int tid) {
    upbmp none{};
    return trunkmgr_trunk_set(tid, &none);
}

int trunkmgr_trunk_clear_all() {
    for (int t = 0; t < g_trunks; ++t) trunkmgr_trunk_clear(t);
    return BCM_E_NONE;
}

int trunkmgr_trunk_members_get(int tid, upbmp* members) {
    if (tid < 0 || tid >= g_trunks) return BCM_E_BADID;
    sal_mutex_guard g(g_lock);
    if (!g_members[tid].bits) return BCM_E_NOT_FOUND;
    return trunk_bmp_dup(members, &g_members[tid]) ? BCM_E_NONE : BCM_E_MEMORY;
}

int trunkmgr_trunk_ports_get(int tid, upbmp* members) { return trunkmgr_trunk_members_get(tid, members); }

int trunkmgr_port_trunk_get(int uport) {
    if (uport < 1 || uport > g_ports || !g_port_map) return -1;
    sal_mutex_guard g(g_lock);
    return g_port_map[uport - 1];
}

int trunkmgr_trunk_count_get() { return g_count; }

int trunkmgr_handler_register(trunkmgr_handler_fn handler) {
    sal_mutex_guard g(g_cb_lock);
    trunk_handler_node** tail = &g_handlers;
    for (; *tail; tail = &(*tail)->next)
        if ((*tail)->handler == handler) return BCM_E_NONE;
    auto* n = static_cast<trunk_handler_node*>(sal_alloc(sizeof(trunk_handler_node), "trunkmgr_handler"));
    if (!n) return BCM_E_MEMORY;
    *n = trunk_handler_node{nullptr, handler};
    *tail = n;
    return BCM_E_NONE;
}

int trunkmgr_handler_unregister(trunkmgr_handler_fn handler) {
    sal_mutex_guard g(g_cb_lock);
    for (trunk_handler_node** p = &g_handlers; *p; p = &(*p)->next) {
        if ((*p)->handler != handler) continue;
        trunk_handler_node* gone = *p;
        *p = gone->next;
        sal_free(gone);
        break;
    }
    return BCM_E_NONE;
}

int trunkcbk_del_l2_trunk_member_change(int tid, upbmp members) {
    upbmp cur{};
    if (trunkmgr_trunk_members_get(tid, &cur) != BCM_E_NONE && upbmp_alloc(&cur, g_ports) != 0) {
        log_text(LOG_LEVEL_ERROR, LOG_MODULE_TRUNKING, "Allocate user port bit map failed");
        return 0;
    }
    const char* failed = nullptr;
    bool trunk_flushed = false;
    for (int u = 1; u <= g_ports && !failed; ++u) {
        bool in_new = upbmp_test(&members, u), in_old = upbmp_test(&cur, u);
        if (in_new && !in_old) {
            bcmx_lport_t lp;
            if (uport_to_ulpm(u, &lp) != 0) failed = "Convert from user port to logical port failed";
            else if (bcmx_l2_addr_delete_by_port(lp, 0) < 0) failed = "Failed to delete l2 address by port";
        } else if (in_old && !in_new && !trunk_flushed) {
            // One flush covers every port that leaves.
            trunk_flushed = true;
            if (bcmx_l2_addr_delete_by_trunk(tid, 0) < 0) failed = "Failed to delete l2 address by trunk";
        }
    }
    if (failed) log_text(LOG_LEVEL_ERROR, LOG_MODULE_TRUNKING, failed);
    upbmp_free(&cur);
    return failed ? 0 : 1;
}
