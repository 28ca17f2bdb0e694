// IGMP snooping's two one-second ticks: the main tick ages pending leaves,
// dynamic router ports and group memberships and drives the querier; the
// proxy tick answers a General Query with one report per group.
#include "managers/vlanmgr.h"
#include "protocols/igmpsnoop/igmpsnoop_internal.h"

namespace {

constexpr wpTime ONE_SECOND = {1000, 0, 0};

// Creates and starts one periodic timer; null (logged) when it cannot.
TimerApiRec* second_timer(wpTimerHandler handler) {
    TimerApiRec* t = wpTimerCreate(WP_TIMER_PERIODIC, handler);
    if (!t) {
        log_printf(LOG_LEVEL_ERROR, LOG_IGMPSNOOP, "Fail to create timer");
        return nullptr;
    }
    if (wpTimerSetTime(t, &ONE_SECOND, 0, nullptr) < 0) {
        log_printf(LOG_LEVEL_ERROR, LOG_IGMPSNOOP, "Fail to set timer param");
        // The timer exists but was not set, so it is deleted here; the caller gets only null and
        // could not free it.
        wpTimerDelete(t);
        return nullptr;
    }
    return t;
}

// querier is the setting, querierActive whether this switch does the querying now. With the
// defaults 125 and 130, queryTimer reaches 0 first but nothing is sent; five ticks later
// otherQuerierTimer runs out, makes the switch active and forces queryTimer to 0, so the first
// query leaves in that same tick.
void querier_tick() {
    igmp.queryTimer = uint16_t(igmp.queryTimer - 1);
    if (igmp.querier) {
        igmp.otherQuerierTimer = uint16_t(igmp.otherQuerierTimer - 1);
        if (igmp.otherQuerierTimer == 0) {
            igmp.querierActive = 1;
            igmp.queryTimer = 0;
        }
    }
    if (igmp.queryTimer != 0) return;
    if (igmp.querier && igmp.querierActive) {
        igmpsnoop_query_send();
        igmp.queryTimer = igmp.query_interval;
        // Five seconds longer than the query interval, so while this switch keeps querying, the
        // timer is reloaded before it can run out.
        igmp.otherQuerierTimer = uint16_t(igmp.query_interval + 5);
    } else if (!igmp.querier) {
        igmp.queryTimer = igmp.query_interval;
    }
}

// A pending leave that ran out: the port leaves the group (and the chip
// entry, unless another group of that entry still has its reports), and
// the routers hear a Leave Group when it was the entry's last use of it.
void leave_expire(const igmp_leave& l) {
    const int i = igmpDB_group_find(l.vid, l.group);
    // The group may have gone before the leave ran out; nothing is left to do then.
    if (i < 0) return;
    // Starts as i itself. If i lacks the owner bit, one of its sharers has it, and the loop finds
    // that one.
    int owner = i;
    int reported_elsewhere = 0;
    for (int j = 0; j < IGMP_GROUPS; ++j) {
        if (j == i || !igmp_shares_entry(i, j)) continue;
        if (igmp_is_owner(j)) owner = j;
        if (upbmp_test(&igmp.groups[i].reportPorts, l.port) && upbmp_test(&igmp.groups[j].reportPorts, l.port))
            ++reported_elsewhere;
    }
    if (reported_elsewhere == 0) {
        // Both calls must come before the table changes below: the Leave Group needs the group's
        // address, which is lost once an emptied group is removed.
        igmpsnoop_hw_port_leave(uint8_t(owner), l.port);
        igmpsnoop_group_frame_send(igmp.groups[i].group, IGMP_LEAVE);
    }
    upbmp_remove(&igmp.groups[i].memberPorts, l.port);
    upbmp_remove(&igmp.groups[i].reportPorts, l.port);
    if (igmpsnoop_bmp_is_empty(&igmp.groups[i].memberPorts)) igmpDB_group_remove(uint8_t(i));
}

// Walks the linked list of pending leaves from leaveHead. IGMP_LEAVE_END equals IGMP_LEAVES, so
// the end mark stops the loop. prev is the last leave that stayed: in 5, 9, 2 with 9 expiring, 9
// is unlinked with prev 5, and prev is still 5 when 2 is handled.
void leaves_tick() {
    uint8_t prev = IGMP_LEAVE_END;
    for (uint8_t k = igmp.leaveHead; k < IGMP_LEAVES;) {
        igmp_leave& l = igmp.leaves[k];
        // Read before the unlink, which frees the slot and its next field.
        const uint8_t next = l.next;
        l.countdown = uint16_t(l.countdown - 1);
        if (l.countdown != 0) {
            prev = k;
        } else {
            // l refers to the slot itself, so the expiry has to finish before the slot is
            // unlinked.
            leave_expire(l);
            igmpDB_leave_unlink(k, prev);
        }
        k = next;
    }
}

}  // namespace

// When the second timer fails, the result is -1 but the first one stays; igmpsnoop_timer_remove
// deletes whichever of the two exist.
int igmpsnoop_timer_add() {
    igmp.tick_timer = second_timer(igmpsnoop_tick);
    if (!igmp.tick_timer) return -1;
    log_printf(LOG_LEVEL_INFO, LOG_IGMPSNOOP, "Add one second timer");
    igmp.proxy_timer = second_timer(igmpsnoop_proxy_timer);
    return igmp.proxy_timer ? 0 : -1;
}

int igmpsnoop_timer_remove() {
    for (TimerApiRec** t : {&igmp.tick_timer, &igmp.proxy_timer}) {
        if (*t) wpTimerDelete(*t);
        *t = nullptr;
    }
    log_printf(LOG_LEVEL_INFO, LOG_IGMPSNOOP, "Remove one second timer");
    return 0;
}

void igmpsnoop_tick(void*, TimerApiRec*) {
    igmp_guard g;
    // A tick that was waiting for the lock while the engine was turned off ends here.
    if (!igmp.enabled) return;
    querier_tick();
    leaves_tick();
    // The countdowns are unsigned 16-bit and lowered before the test, so one that starts at 0
    // wraps to 65535. They have to be loaded before the first tick.
    igmp.routerAgeTimer = uint16_t(igmp.routerAgeTimer - 1);
    if (igmp.routerAgeTimer == 0) {
        igmpsnoop_router_port_age();
        igmp.routerAgeTimer = IGMP_ROUTER_AGE;
    }
    igmp.gmiTimer = uint16_t(igmp.gmiTimer - 1);
    if (igmp.gmiTimer == 0) {
        igmpsnoop_membership_age();
        // With the defaults this is 2 * 125 + 10 = 260 seconds, the time a member has to report
        // before it is aged out.
        igmp.gmiTimer = uint16_t(igmp.robustness * igmp.query_interval + igmp.query_response);
    }
}

// Two sets take turns: the ports gathered in queryPorts since the last pass become the dynamic
// router ports, and gathering starts afresh. A port thus stays through the following period and
// drops out if it is not gathered again. A slot with nothing gathered is freed.
void igmpsnoop_router_port_age() {
    const int n = vyx_vlanmgr_count_get();
    for (int s = 0; s < n && s < IGMP_VLAN_SLOTS; ++s) {
        igmp_vlan_slot& slot = igmp.vlans[s];
        if (slot.vid == 0) continue;
        if (igmpsnoop_bmp_is_empty(&slot.queryPorts)) slot.vid = 0;
        igmpsnoop_bmp_copy(&slot.dynRouterPorts, &slot.queryPorts);
        upbmp_clear(&slot.queryPorts);
    }
    // Runs once after the slots have changed, so the chip entries lose the router ports that aged
    // out.
    igmpsnoop_hw_resync_all();
}

// Ends one membership interval: ports that did not report leave the chip entry and the group, and
// a group without reports goes. An owner handles the chip entry for all its sharers, so its port
// set is gathered before anything is removed.
void igmpsnoop_membership_age() {
    for (int i = 0; i < IGMP_GROUPS; ++i) {
        if (!igmp_in_use(i)) continue;
        igmp_group& g = igmp.groups[i];
        const bool silent = igmpsnoop_bmp_is_empty(&g.reportPorts);
        int successor = -1;
        if (igmp_is_owner(i)) {
            igmpsnoop_summary_init();
            igmp_bmp_add(&igmp.summary_bmp, igmp_dyn_routers(g.vid));
            for (int j = 0; j < IGMP_GROUPS; ++j) {
                if (j == i || !igmp_shares_entry(i, j)) continue;
                // Entries before i were aged in this pass already.
                igmp_bmp_add(&igmp.summary_bmp, j < i ? &igmp.groups[j].memberPorts : &igmp.groups[j].reportPorts);
                if (silent && successor < 0) successor = j;
            }
            igmpsnoop_summary_add_reporters(uint8_t(i));
            // PRUNE only takes ports away; it joins none that the chip entry lacks.
            igmpsnoop_l2mc_update(uint8_t(i), nullptr, IGMP_L2MC_PRUNE);
        }
        if (silent && successor < 0) {
            // A silent group that is not the owner loses only its table entry, because the chip
            // entry still serves the others. A silent owner without a successor has no sharers, so
            // the chip entry goes with it.
            if (igmp_is_owner(i)) {
                igmpsnoop_group_mac(g.group);
                igmpsnoop_hw_remove(igmp.mac, g.vid);
            }
            igmpDB_group_zero(i);
            continue;
        }
        // g refers to entry i, so after the take-over the lines below work on the ports that came
        // from the successor.
        if (successor >= 0) igmpDB_group_take_over(i, successor);
        // Members are now those that reported during the interval.
        igmpsnoop_bmp_copy(&g.memberPorts, &g.reportPorts);
        upbmp_clear(&g.reportPorts);
    }
}

// The pending flag is cleared after one round, so a request is answered once and not every second.
void igmpsnoop_proxy_timer(void*, TimerApiRec*) {
    igmp_guard g;
    if (!igmp.enabled || !igmp.proxy || !igmp.proxyReportPending) return;
    for (int i = 0; i < IGMP_GROUPS; ++i)
        if (igmp_in_use(i)) igmpsnoop_group_frame_send(igmp.groups[i].group, IGMP_V2_REPORT);
    igmp.proxyReportPending = 0;
}
