// The "qos" commands of the configure and interface modes and their
// running-configuration generators. Scheduling and the 802.1p map go to
// the switch; the advanced mode and the port, DSCP and IP-precedence
// priorities go through the QoS manager. Queues are 1..4 on the command
// line and 0..3 inside.
#include <cstdio>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xc_port.h"
#include "cli/xcmd_tree.h"
#include "core/board_info.h"
#include "core/log.h"
#include "lport/bcmx_auth_cosq.h"
#include "managers/qosmgr.h"

namespace {

using namespace xcport;

// The mode values the switch driver takes and returns for scheduling. The command line's own
// choice numbers, 5 and 6, are translated to these in command 41.
constexpr int kStrict = 1, kWrr = 3;

// Factory queues (1..4) the generator compares against.
int factory_cos_queue(int priority) { return (priority + 2) / 2; }
// Not monotonic: DSCP 46 belongs to queue 4, but 48 and above fall back to queue 3, so this cannot
// be reduced to a formula like the one for 802.1p, where priorities 0 and 1 give 1 and 6 and 7
// give 4.
int factory_dscp_queue(int dscp) {
    if (dscp < 16) return 1;
    if (dscp < 24) return 2;
    if (dscp < 40) return 3;
    if (dscp < 48) return 4;
    return 3;
}

// One snapshot of the scheduler. The driver reads and writes mode, weights and delay together, so
// a command that changes one of them reads all three first and hands the others back as they were.
// Weights are indexed by the inside queue number, 0..3.
struct sched {
    int mode = 0;
    int weights[4] = {};
    int delay = 0;
};

bool sched_read(sched* s) { return bcmx_cosq_sched_get(&s->mode, s->weights, &s->delay) == 0; }

// 0 is disabled, 1 DSCP based, 2 TOS based.
int qos_mode() {
    int m = 0;
    qosmgr_mode_get(&m);
    return m;
}

// A map generator over indexes 0..last: -3 to skip an index equal to its
// factory queue, -2 at the last one; a differing one fills the two
// arguments and goes on (-1), or ends (0) at the last.
int map_line(xcmd_ctx* ctx, int index, int last, int queue, int factory, int arg_index, int arg_queue) {
    if (queue == factory) return index < last ? -3 : -2;
    uint32_t i = uint32_t(index), q = uint32_t(queue);
    // A nonzero result from storing an argument goes straight back to the caller in place of the
    // map codes.
    if (int r = xcmd_gen_arg_get(ctx, arg_index, &i)) return r;
    if (int r = xcmd_gen_arg_get(ctx, arg_queue, &q)) return r;
    return index < last ? -1 : 0;
}

}  // namespace

// Argument slots are fixed per command and shared with xcgen_configure_qos, so a slot changed here
// must change there too. A rejected setting is only logged and still returns 0; nonzero is kept
// for argument errors and unknown choices or ids.
int xchandler_configure_qos(int id, xcmd_ctx* ctx) {
    switch (id) {
    case 52: {
        int v = 0;
        if (int r = xcmd_arg_get(ctx, 0, &v)) return r;
        // Indexed by the choice on the command line, whose order differs from the manager's mode
        // numbers: choice 0 selects mode 1, choice 1 mode 2, and choice 2 mode 0.
        static constexpr struct {
            int mode;
            const char* text;
        } kModes[3] = {{1, "QoS Advanced Set : DSCP based QoS!"},
                       {2, "QoS Advanced Set : TOS based QoS!"},
                       {0, "QoS Advanced Set : Disabled!"}};
        // Must come before the table is indexed with v.
        if (v < 0 || v > 2) return XCMD_E_CHOICE;
        qosmgr_mode_set(kModes[v].mode);
        log_text(LOG_LEVEL_INFO, LOG_QOS, kModes[v].text);
        return 0;
    }
    case 54: {
        uint32_t prio = 0, queue = 0;
        if (int r = xcmd_arg_get(ctx, 1, &prio)) return r;
        if (int r = xcmd_arg_get(ctx, 2, &queue)) return r;
        // Only the driver gets the queue less one; the log keeps the number as typed, so queue 4
        // is sent as 3 and logged as 4.
        if (bcmx_cosq_mapping_set(int(prio), int(queue) - 1) != 0)
            log_text(LOG_LEVEL_WARNING, LOG_QOS, "QoS Map Set : Can't Set Cos Queue Map!");
        else
            log_printf(LOG_LEVEL_INFO, LOG_QOS, "CoS: Priority = %d map to Queue %d", int(prio), int(queue));
        return 0;
    }
    case 88: {
        uint32_t dscp = 0, queue = 0;
        if (int r = xcmd_arg_get(ctx, 3, &dscp)) return r;
        if (int r = xcmd_arg_get(ctx, 4, &queue)) return r;
        // The DSCP map can be edited only while DSCP mode is active, so when a configuration is
        // replayed command 52 has to run before these lines or they are refused.
        if (qos_mode() != 1) {
            log_text(LOG_LEVEL_WARNING, LOG_QOS, "QoS Advanced Mode now is not DSCP!");
            return 0;
        }
        qosmgr_dscp_base_set_by_index(int(dscp), int(queue) - 1);
        log_printf(LOG_LEVEL_INFO, LOG_QOS, "QoS: DSCP = %d set to Priority %d", int(dscp), int(queue));
        return 0;
    }
    case 65: {
        uint32_t prec = 0, queue = 0;
        if (int r = xcmd_arg_get(ctx, 8, &prec)) return r;
        if (int r = xcmd_arg_get(ctx, 9, &queue)) return r;
        if (qos_mode() != 2) {
            log_text(LOG_LEVEL_WARNING, LOG_QOS, "QoS: QoS Advanced Mode now is not TOS!");
            return 0;
        }
        qosmgr_tos_base_set_by_index(int(prec), int(queue) - 1);
        log_printf(LOG_LEVEL_INFO, LOG_QOS, "QoS: TOS = %d set to Priority %d", int(prec), int(queue));
        return 0;
    }
    case 85: {
        char* text = nullptr;
        int v = 0;
        if (int r = xcmd_arg_get(ctx, 5, &text)) return r;
        if (int r = xcmd_arg_get(ctx, 6, &v)) return r;
        if (v != 3 && v != 4) return XCMD_E_CHOICE;
        int port = xc_uport_from_string(text);
        // Port numbers start at 1, which leaves 0 free to mean that the text was not a port.
        if (port == 0) {
            // The last two ports go by g1 and g2, so with 26 ports the numeric range shown is
            // 1-24.
            cons_printf("Warning : Invalid input, please input 1-%d,g1-g2!\n", board_info.uport_count - 2);
            return 0;
        }
        // Choice 3 turns the priority on, 4 turns it off. The interface command 51 writes the same
        // per-port setting, so the later of the two wins.
        int prio = v == 3 ? 1 : 0;
        qos_port_mod_priority_by_index(port - 1, prio);
        log_printf(LOG_LEVEL_INFO, LOG_QOS, "QoS: Port = %s set to Priority %d", text, prio);
        return 0;
    }
    case 41: {
        int v = 0;
        if (int r = xcmd_arg_get(ctx, 7, &v)) return r;
        if (v != 5 && v != 6) return XCMD_E_CHOICE;
        sched s;
        // Read first so that changing the mode keeps the current weights and delay.
        if (!sched_read(&s)) {
            log_text(LOG_LEVEL_WARNING, LOG_QOS, "QoS Map Set : Can't Get Scheduling Mode!");
            return 0;
        }
        int mode = v == 5 ? kStrict : kWrr;
        if (bcmx_cosq_sched_set(mode, s.weights, s.delay) != 0)
            log_text(LOG_LEVEL_WARNING, LOG_QOS, "QoS Map Set : Can't Set Scheduling Mode!");
        else
            log_text(LOG_LEVEL_INFO, LOG_QOS,
                     mode == kStrict ? "QoS Map Set : Scheduling Mode = Strict Priority"
                                     : "QoS Map Set : Scheduling Mode = Weight Round-Robin");
        return 0;
    }
    case 19: {
        uint32_t weight = 0, queue = 0;
        if (int r = xcmd_arg_get(ctx, 10, &weight)) return r;
        if (int r = xcmd_arg_get(ctx, 11, &queue)) return r;
        sched s;
        if (!sched_read(&s)) {
            log_text(LOG_LEVEL_WARNING, LOG_QOS, "QoS Map Set : Can't Get Scheduling Mode!");
            return 0;
        }
        // Weights are accepted only in weighted round-robin, so command 41 with choice 6 has to
        // come first when the switch is in strict priority.
        if (s.mode != kWrr) {
            log_text(LOG_LEVEL_WARNING, LOG_QOS, "QoS: Scheduling Mode now is Strict Priority!");
            return 0;
        }
        s.weights[queue - 1] = int(weight);
        if (bcmx_cosq_sched_set(kWrr, s.weights, s.delay) != 0)
            log_text(LOG_LEVEL_WARNING, LOG_QOS, "QoS Map Set : Can't Set Scheduling Mode!");
        else
            log_printf(LOG_LEVEL_INFO, LOG_QOS, "WRR:  Weight = %d map to Queue %d", int(weight), int(queue));
        return 0;
    }
    default: return XCMD_E_ACTION_ID;
    }
}

int xchandler_interface_qos(int id, xcmd_ctx* ctx) {
    if (id != 51) return XCMD_E_ACTION_ID;
    int v = 0;
    if (int r = xcmd_arg_get(ctx, 0, &v)) return r;
    if (v != 0 && v != 1) return XCMD_E_CHOICE;
    // Here choice 0 means on and 1 means off, the reverse of the priority value stored.
    qos_port_mod_priority_by_index(xc_iface_port(ctx) - 1, v == 0 ? 1 : 0);
    log_text(LOG_LEVEL_INFO, LOG_QOS, "QoS Enhancement Set : Change port based qos map");
    return 0;
}

int xcgen_configure_qos(int id, int index, xcmd_ctx* ctx) {
    switch (id) {
    case 52: {
        int m = qos_mode();
        if (m != 1 && m != 2) return -2;
        // The inverse of kModes in the handler; disabled has no line, so choice 2 is never
        // generated.
        int choice = m == 1 ? 0 : 1;
        return xcmd_gen_arg_get(ctx, 0, &choice);
    }
    case 41: {
        sched s;
        // Only strict priority gets a line; weighted round-robin, like a failed read, yields none.
        if (!sched_read(&s) || s.mode != kStrict) return -2;
        int choice = 5;
        return xcmd_gen_arg_get(ctx, 7, &choice);
    }
    case 19: {
        sched s;
        // The index test comes first, so weights is never read past its fourth entry.
        if (index > 3 || !sched_read(&s) || s.mode != kWrr) return -2;
        const int w = s.weights[index];
        // Factory weights double per queue: 1, 2, 4, 8. A weight of 5 at index 2 differs from 4,
        // so it is written as weight 5, queue 3, and the walk goes on with -1.
        if (w == 1 << index) return index < 3 ? -3 : -2;
        uint32_t weight = uint32_t(w), queue = uint32_t(index + 1);
        if (int r = xcmd_gen_arg_get(ctx, 10, &weight)) return r;
        if (int r = xcmd_gen_arg_get(ctx, 11, &queue)) return r;
        return index < 3 ? -1 : 0;
    }
    case 54: {
        if (index > 7) return -2;
        int q = 0;
        bcmx_cosq_mapping_get(index, &q);
        // The driver's queue is raised by one to match the factory numbering: priority 5 on inside
        // queue 2 becomes 3, equals (5 + 2) / 2, and is skipped.
        return map_line(ctx, index, 7, q + 1, factory_cos_queue(index), 1, 2);
    }
    case 88: {
        // Outside DSCP mode the map gets no lines, matching the handler, which would refuse them.
        if (index > 63 || qos_mode() != 1) return -2;
        int r = 0;
        qosmgr_dscp_base_get_by_index(index, &r);
        return map_line(ctx, index, 63, r + 1, factory_dscp_queue(index), 3, 4);
    }
    case 65: {
        if (index > 7 || qos_mode() != 2) return -2;
        int r = 0;
        qosmgr_tos_base_get_by_index(index, &r);
        return map_line(ctx, index, 7, r + 1, factory_cos_queue(index), 8, 9);
    }
    case 85: {
        const int n = board_info.uport_count;
        if (index >= n) return -2;
        int prio = 0;
        qosmgr_port_priority_get_by_index(index, &prio);
        // Ports without priority are skipped, and the last port must end the walk instead of
        // asking for another index.
        if (prio == 0) return index < n - 1 ? -3 : -2;
        char name[8];
        xc_uport_to_string(index + 1, name);
        // The handler's choice for on; off is never written.
        int enable = 3;
        if (int r = xcmd_gen_arg_get(ctx, 5, name)) return r;
        if (int r = xcmd_gen_arg_get(ctx, 6, &enable)) return r;
        return index < n - 1 ? -1 : 0;
    }
    default: return XCMD_E_ACTION_ID;
    }
}

int xcgen_interface_qos(int id, int, xcmd_ctx* ctx) {
    if (id != 51) return XCMD_E_ACTION_ID;
    int prio = 0;
    qosmgr_port_priority_get_by_index(xc_gen_port(ctx) - 1, &prio);
    // Only an enabled port gets a line, with choice 0, which xchandler_interface_qos turns back
    // into priority 1.
    if (prio != 1) return -2;
    int enable = 0;
    return xcmd_gen_arg_get(ctx, 0, &enable);
}
