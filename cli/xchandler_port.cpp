// Port commands: configure-mode "port-all" and "radius-server", the
// interface-mode "admin-mode", "auto-negotiate", "speed", "flow-control",
// "port-security", "rate-limit" and "storm-control", with their
// running-configuration generators. Ports are driven through the
// logical-port API; the configured speed, duplex and flow control also go
// to the port configuration tables. Nothing is saved before "save".
#include <cstdio>
#include <cstring>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xc_port.h"
#include "cli/xcmd_tree.h"
#include "core/board_info.h"
#include "core/log.h"
#include "lport/bcmx_auth_cosq.h"
#include "lport/bcmx_port_prop.h"
#include "lport/bcmx_stg_rate.h"
#include "managers/lockport.h"
#include "managers/portconf.h"
#include "managers/system_name.h"
#include "managers/uport_map.h"
#include "netservices/net_util.h"
#include "protocols/dot1x/dot1x.h"
#include "rmon/rmon.h"

namespace {

using namespace xcport;


// The low six bits of the advertisement word hold the speeds, and 0xc00 covers two pause bits.
// advert_update replaces either set without touching the rest of the word.
constexpr uint32_t kAdvertSpeeds = 0x3f;
constexpr uint32_t kAdvertPause = 0xc00;
constexpr int kCopper = 1, kFibre = 2;

// The last two ports are the gigabit ones. With 26 ports these are 25 and 26.
bool is_gig(int p) { return p >= nports() - 1; }
// Turns the port number into the number after the "g". With 26 ports, 25 gives 1 and 26 gives 2.
// It is meant for ports that is_gig accepts, since lower ones give 0 or less.
int gig_number(int p) { return p - nports() + 2; }

// Builds the printable name once and keeps it in the object's own buffer, so text can be used for
// as long as the object is in scope.
struct port_name {
    char text[8] = {};
    explicit port_name(int p) { xc_uport_to_string(p, text); }
};

const char* duplex_text(int d) { return d == 1 ? "Full-Duplex" : "Half-Duplex"; }

// The six-bit advertisement of one speed and duplex (each mode includes the
// slower ones).
uint32_t speed_mask(int speed, int duplex) {
    // A duplex other than 0 counts as full. 1000 full is the 100 full mask 0x0f plus 0x20. 1000
    // half and unlisted speeds give 0, an empty set of speeds.
    if (speed == 10) return duplex ? 0x03 : 0x01;
    if (speed == 100) return duplex ? 0x0f : 0x07;
    if (speed == 1000 && duplex) return 0x2f;
    return 0;
}

// Replaces the speed bits of the port's advertisement (and the pause bits
// when `pause` is 0 or 1). False when a read or write failed (logged).
bool advert_update(int p, bcmx_lport_t l, uint32_t mask, int pause) {
    port_name name(p);
    uint32_t adv = 0;
    if (bcmx_port_advert_get(l, &adv) != 0) {
        log_printf(LOG_LEVEL_ERROR, LOG_PORT, "Set Port #%s: port advert get failed.\n", name.text);
        return false;
    }
    // 1 sets both pause bits and 0 clears both. Another value, such as the -1 from port_speed_set,
    // leaves them as they were read.
    if (pause == 1) adv |= kAdvertPause;
    if (pause == 0) adv &= ~kAdvertPause;
    // Clears the six speed bits before adding the new ones, so faster modes do not linger. From
    // 0xc3f, mask 0x03 gives 0xc03.
    adv = (adv & ~kAdvertSpeeds) | mask;
    if (bcmx_port_advert_set(l, adv) != 0) {
        log_printf(LOG_LEVEL_ERROR, LOG_PORT, "Set Port #%s: port advert set failed.\n", name.text);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- per-port operations

// Speed and duplex; false when the command must end (advertisement failure).
bool port_speed_set(int p, int speed, int duplex) {
    bcmx_lport_t l{};
    // An unmapped port answers true, so the port-all loop carries on with the next one.
    if (uport_to_ulpm(p, &l) != 0) return true;
    int an = 0;
    // 10/100 ports are written directly and recorded in the portconf tables, which count ports
    // from 0. A gigabit port keeps its forced speed in the copper settings. xcgen_interface_speed
    // reads from the same two places, so both sides must change together.
    if (!is_gig(p)) {
        if (bcmx_port_speed_set(l, speed) != 0)
            log_printf(LOG_LEVEL_ERROR, LOG_PORT, "Set Port #%d: Set speed failed.\n", p);
        if (bcmx_port_duplex_set(l, duplex) != 0)
            log_printf(LOG_LEVEL_ERROR, LOG_PORT, "Set Port #%d: Set duplex failed.\n", p);
        log_printf(LOG_LEVEL_INFO, LOG_PORT, "Set Port #%d %dMbps %s\n", p, speed, duplex_text(duplex));
        portconf_speed_duplex_set(p - 1, speed, duplex);
        // Autonegotiation is read here and not changed. When the read fails, an stays 0 and the
        // advertisement below is left alone.
        if (bcmx_port_autoneg_get(l, &an) == 0)
            log_printf(LOG_LEVEL_INFO, LOG_PORT, "Set Port #%d auto-nego %s\n", p, an ? "on" : "off");
        else
            log_printf(LOG_LEVEL_ERROR, LOG_PORT, "Set Port #%d: Set auto negotiatio failed.\n", p);
    } else {
        bcm_phy_config_t c{};
        if (bcmx_port_medium_config_get(l, kCopper, &c) == 0) {
            c.force_speed = speed;
            c.force_duplex = duplex;
            bcmx_port_medium_config_set(l, kCopper, &c);
            an = c.autoneg_enable;
        }
    }
    // On a negotiating port the choice also has to narrow what it offers to the other end: 100
    // full advertises 0x0f. The -1 keeps the pause bits.
    if (an) return advert_update(p, l, speed_mask(speed, duplex), -1);
    return true;
}

// Switches autonegotiation while keeping the configured speed and duplex, and when switching on
// also renews the advertised speeds and pause bits. Port-all and the interface command share it.
// all_ports changes only the order of the writes on 10/100 ports.
void port_autoneg_set(int p, int on, bool all_ports) {
    bcmx_lport_t l{};
    if (uport_to_ulpm(p, &l) != 0) return;
    port_name name(p);
    // The MDIX mode is 0 with autonegotiation on and 1 with it off. A result of -16 is passed over
    // without a log line, and another failure is logged but does not stop the command.
    int r = bcmx_port_mdix_set(l, on ? 0 : 1);
    if (r != 0 && r != -16) log_printf(LOG_LEVEL_ERROR, LOG_PORT, "Set Port #%s: Set mdix failed.\n", name.text);
    int speed = 0, duplex = 0;
    uint32_t mask = 0;
    if (!is_gig(p)) {
        // Read before autonegotiation is written, so that the values written back below are those
        // the port had at the start.
        bcmx_port_speed_get(l, &speed);
        bcmx_port_duplex_get(l, &duplex);
        // A lambda because the same write is needed at one of two points: before speed and duplex
        // for port-all, after them for a single port.
        auto write_an = [&] {
            if (bcmx_port_autoneg_set(l, on) == 0)
                log_printf(LOG_LEVEL_INFO, LOG_PORT, "Set Port #%d auto-nego %s\n", p, on ? "on" : "off");
            else
                log_printf(LOG_LEVEL_ERROR, LOG_PORT, "Set Port #%d: Set auto negotiatio failed.\n", p);
        };
        if (all_ports) write_an();
        bcmx_port_speed_set(l, speed);
        bcmx_port_duplex_set(l, duplex);
        if (!all_ports) write_an();
        mask = speed_mask(speed, duplex);
    } else {
        bcm_phy_config_t c{};
        bcmx_port_medium_config_get(l, kCopper, &c);
        speed = c.force_speed;
        duplex = c.force_duplex;
        // A port that negotiates already keeps the speeds it advertises: the
        // mask of its forced speed would turn an automatic gigabit port into
        // one at "speed 1000fd" and renegotiate its link.
        mask = c.autoneg_enable && on ? c.autoneg_advert & kAdvertSpeeds : speed_mask(speed, duplex);
        c.autoneg_enable = on;
        bcmx_port_medium_config_set(l, kCopper, &c);
        log_printf(LOG_LEVEL_INFO, LOG_PORT, "Set Port #g%d %dMbps %s\n", gig_number(p), speed, duplex_text(duplex));
    }
    // The pause argument is 0 or 1 here, never -1, so the pause bits follow the flow control that
    // port_flow_set recorded. Switching off leaves the advertisement as it is.
    if (on) advert_update(p, l, mask, portconf_flowctrl_get(p - 1) == 1 ? 1 : 0);
}

// Applies flow control in up to three places: the portconf table, the advertisement of a
// negotiating port, and the port's pause setting. The table is what port_autoneg_set and
// xcgen_interface_flowcontrol read later, so it has to be updated even though the port is written
// directly.
void port_flow_set(int p, int on) {
    bcmx_lport_t l{};
    if (uport_to_ulpm(p, &l) != 0) return;
    port_name name(p);
    int an = 0;
    bcmx_port_autoneg_get(l, &an);
    portconf_flowctrl_set(p - 1, on);
    log_printf(LOG_LEVEL_INFO, LOG_PORT, "Set Port #%s flow control %s\n", name.text, on ? "Enabled" : "Disabled");
    // A negotiating port tells the other end about pause through its advertisement. When the
    // autonegotiation read fails, an stays 0 and this step is skipped.
    if (an) {
        int speed = 0, duplex = 0;
        bcmx_port_speed_get(l, &speed);
        bcmx_port_duplex_get(l, &duplex);
        advert_update(p, l, speed_mask(speed, duplex), on);
    }
    if (bcmx_port_pause_set(l, on, on) != 0)
        log_printf(LOG_LEVEL_ERROR, LOG_PORT, "Set Port #%s: Set pause failed.\n", name.text);
}

// ---------------------------------------------------------------- rate limits and storm control

bool rate_valid(uint32_t v) {
    // Three ranges with growing steps: 64 up to 1792, 1024 from 2048 to 102400, and 8192 from
    // 106496 to 1024000. The gaps between them are refused, so 1920 fails although it is a
    // multiple of 64. 0 passes and stands for no limit.
    if (v <= 1792) return v % 64 == 0;
    if (v >= 2048 && v <= 102400) return v % 1024 == 0;
    if (v >= 106496 && v <= 1024000) return v % 8192 == 0;
    return false;
}

// Storm rates come from a short fixed list and not from steps: 128 is a valid rate limit but not a
// valid storm rate. 1024000 is accepted only when gig is set.
bool storm_rate_valid(uint32_t v, bool gig) {
    for (uint32_t ok : {0u, 64u, 256u, 1024u, 10240u, 65536u, 102400u})
        if (v == ok) return true;
    return gig && v == 1024000;
}

constexpr const char* kStormList = "Choose a correct value from the list below:\n\t\t0, 64, 256, 1024, 10240, 65536, 102400";
constexpr const char* kStormListGig =
    "Choose a correct value from the list below:\n\t\t0, 64, 256, 1024, 10240, 65536, 102400, 1024000";

// The rate-limit value list: the gigabit form has a third line; the 10/100
// form ends after 102400. Each of the first lines is padded by twelve blanks
// and `tabs` tabs.
void rate_list_print(bool gig, int tabs) {
    // Room for twelve blanks, up to 32 tabs and the closing zero. tabs must therefore stay between
    // 0 and 32; the callers pass 19, 21 and 23.
    char pad[12 + 32 + 1];
    std::memset(pad, ' ', 12);
    std::memset(pad + 12, '\t', size_t(tabs));
    pad[12 + tabs] = 0;
    if (gig)
        cons_printf("Choose a correct value from the list below:\n\t\t0, 64, 128, 192, 256,...960, 1024, 1088,...1792,%s"
                    "\n\t\t2048, 3072, 4096,...10240,...65536,...101376, 102400,%s"
                    "\n\t\t106496, 114688, 122880, 131072,...1015808, 1024000\n",
                    pad, pad);
    else
        cons_printf("Choose a correct value from the list below:\n\t\t0, 64, 128, 192, 256,...960, 1024, 1088,...1792,%s"
                    "\n\t\t2048, 3072, 4096,...10240,...65536,...101376, 102400\n",
                    pad);
}

// One row ties together the three views of a storm control kind: the two command ids that set it,
// the flags written to the switch, and the number by which the generators recognise it when it is
// read back.
struct storm_kind {
    int id;           // interface action id
    int portall_id;   // configure action id
    int flags;
    const char* label;
    // A generator writes its line only when storm_port_get reports this number, so at most one
    // kind matches a port.
    int read_kind;    // kind number of storm_port_get
    // -1 marks the kind that takes no rate. Port-all adds 7 to the others, so its rates are in
    // slots 7 to 10.
    int arg;          // interface rate argument
};
// The flags add up from the labels: 0x4 is BC, 0x2 is MC and 0x1 is DLF, so BC+DLF is 0x5. The
// first row has no flags and no rate and serves the commands that remove the limit.
constexpr storm_kind kStormKinds[] = {
    {0, 31, 0, "", 1, -1},
    {23, 142, 0x4, "BC", 2, 0},
    {1, 6, 0x6, "BC+MC", 3, 1},
    {50, 15, 0x5, "BC+DLF", 4, 2},
    {22, 157, 0x7, "BC+MC+DLF", 5, 3},
};

// Sets one port's storm control. A failure after the first part took is
// undone, so the port keeps its previous setting. False on failure (logged).
bool storm_port_set(bcmx_lport_t l, int rate, int flags) {
    struct part {
        int (*set)(int, int, bcmx_lport_t);
        int (*get)(int*, int*, bcmx_lport_t);
        int limit, flags;
    } parts[3] = {{bcmx_rate_mcast_set, bcmx_rate_mcast_get, 0, 0},
                  {bcmx_rate_bcast_set, bcmx_rate_bcast_get, 0, 0},
                  {bcmx_rate_dlfbc_set, bcmx_rate_dlfbc_get, 0, 0}};
    bool saved = true;
    // Reads the settings of all three parts before the first write. After a failed read the
    // remaining ones are skipped and saved stays false.
    for (part& pt : parts) saved = saved && pt.get(&pt.limit, &pt.flags, l) == 0;
    int done = 0;
    // done ends as the index of the part that refused, or as 3 when all of them took the rate.
    for (; done < 3; ++done)
        if (parts[done].set(rate, flags, l) != 0) break;
    if (done == 3) return true;
    log_text(LOG_LEVEL_ERROR, LOG_RATE,
             done < 2 ? "Set Storm: bcmx_rate_mcast_set Failed.\n" : "Set Storm: bcmx_rate_dlfbc_set Failed.\n");
    // Undoing needs all three saved settings; after a failed read the unread parts would be
    // written back as zeros. With done at 2, part 1 is restored first and then part 0. The part
    // that refused is not written again.
    if (saved)
        for (int i = done - 1; i >= 0; --i) parts[i].set(parts[i].limit, parts[i].flags, l);
    return false;
}

// ---------------------------------------------------------------- port-all

int portall_ratelimit(xcmd_ctx* ctx) {
    // Sets one direction on all ports, with the direction in slot 4 and the rate in slot 5. Choice
    // 6 is egress and 7 is ingress. The first port that cannot be read or written ends the
    // command, and the ports before it keep the new rate.
    int dir = 0;
    uint32_t v = 0;
    if (int r = xcmd_arg_get(ctx, 4, &dir)) return r;
    if (int r = xcmd_arg_get(ctx, 5, &v)) return r;
    if (dir != 6 && dir != 7) return XCMD_E_CHOICE;
    if (!rate_valid(v)) {
        log_text(LOG_LEVEL_WARNING, LOG_RATE, "Set Rate: Invalid value for Rate Limit!\n");
        cons_puts("Choose a correct value from the list below:\n\t\t0, 64, 128, 192, 256,...960, 1024, 1088,...1792,"
                  "            \t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\n"
                  "\t\t2048, 3072, 4096,...10240,...65536,...101376, 102400");
        return 0;
    }
    const bool egress = dir == 6;
    const char* kind = egress ? "egress" : "ingress";
    for (int p = 1; p <= nports(); ++p) {
        bcmx_lport_t l{};
        if (uport_to_ulpm(p, &l) != 0) continue;
        uint32_t cur = 0, burst = 0;
        int r = egress ? bcmx_port_rate_egress_get(l, &cur, &burst) : bcmx_port_rate_ingress_get(l, &cur, &burst);
        if (r != 0) {
            log_printf(LOG_LEVEL_ERROR, LOG_RATE, "Set Rate: Get Port #%d %s rate Failed.\n", p, kind);
            return 0;
        }
        // Compares the rate alone; a different burst does not cause a write.
        if (cur == v) continue;
        // The rate is passed as the burst as well.
        r = egress ? bcmx_port_rate_egress_set(l, v, v) : bcmx_port_rate_ingress_set(l, v, v);
        if (r != 0) {
            log_printf(LOG_LEVEL_ERROR, LOG_RATE, "Set Rate: Set Port #%d %s rate Failed.\n", p, kind);
            return 0;
        }
    }
    if (v)
        log_printf(LOG_LEVEL_INFO, LOG_RATE, "Set All Port %s rate %dKbps.\n", kind, int(v));
    else
        log_printf(LOG_LEVEL_INFO, LOG_RATE, "Set All Port %s rate no limit.\n", kind);
    return 0;
}

// Gives all ports the same storm control. id must be one of the port-all ids in kStormKinds,
// because k is used without a null test; xchandler_configure_portall passes just those five.
int portall_storm(int id, xcmd_ctx* ctx) {
    const storm_kind* k = nullptr;
    for (const storm_kind& s : kStormKinds)
        if (s.portall_id == id) k = &s;
    uint32_t v = 0;
    // The row without flags has no rate argument, so v stays 0, which the check below accepts.
    if (k->flags) {
        if (int r = xcmd_arg_get(ctx, 7 + k->arg, &v)) return r;
    }
    // false keeps 1024000 out, since the rate also goes to the 10/100 ports.
    if (!storm_rate_valid(v, false)) {
        log_text(LOG_LEVEL_WARNING, LOG_RATE, "Set Storm Control: Invalid value for System!\n");
        cons_puts(kStormList);
        return 0;
    }
    // Marks storm control as set for the whole system. With this at 1 xcgen_configure_portall may
    // write the line and xcgen_interface_stormcontrol writes none, so the setting does not appear
    // twice in the running configuration.
    storm_mode_set(1);
    for (int p = 1; p <= nports(); ++p) {
        bcmx_lport_t l{};
        if (uport_to_ulpm(p, &l) != 0) continue;
        // storm_port_set has logged the failure already. The ports before this one keep the new
        // setting.
        if (!storm_port_set(l, int(v), k->flags)) return 0;
    }
    if (v && k->flags)
        log_printf(LOG_LEVEL_INFO, LOG_RATE, "Set storm control, %s %dKbps for System\n", k->label, int(v));
    else
        log_text(LOG_LEVEL_INFO, LOG_RATE, "Set storm control No Limit for System\n");
    return 0;
}

// 56 leaves mode and limit at 0, 23 selects the static mode, and 150 selects the dynamic limit
// with its count from slot 3.
int portall_lockmode(int id, xcmd_ctx* ctx) {
    int mode = 0;
    uint32_t limit = 0;
    if (id == 23) mode = LOCKPORT_MODE_STATIC_ACCEPT;
    if (id == 150) {
        if (int r = xcmd_arg_get(ctx, 3, &limit)) return r;
        mode = LOCKPORT_MODE_DYNAMIC_LIMIT;
    }
    for (int p = 1; p <= lockport_port_count(); ++p) {
        bcmx_lport_t l{};
        // An unmapped port counts as a failure here and ends the command, whereas the speed, rate
        // and storm loops pass over it.
        if (uport_to_ulpm(p, &l) != 0 || lockport_mode_set(l, mode, int(limit)) != 0) {
            log_printf(LOG_LEVEL_ERROR, LOG_LOCKPORT, "Set Port #%d: Set Security MAC Mode Failed.\n", p);
            return 0;
        }
    }
    return 0;
}

// A choice argument: 0 for the first value of the pair, 1 for the second.
int choice_of(xcmd_ctx* ctx, int arg, int first, int* second) {
    int v = 0;
    if (int r = xcmd_arg_get(ctx, arg, &v)) return r;
    // Port-all numbers its choices in consecutive pairs, so first tells which pair belongs to the
    // command. With first at 4, choice 4 stores 0 and 5 stores 1, while 3 is refused as another
    // command's value.
    if (v != first && v != first + 1) return XCMD_E_CHOICE;
    *second = v - first;
    return 0;
}

// Joins the two command ids of a speed with its values. Both handlers and xcgen_interface_speed
// search this table, so a new row reaches all three.
struct speed_row {
    int portall_id, iface_id;
    int speed, duplex;
    const char* keyword;
};
constexpr speed_row kSpeeds[] = {
    {78, 5, 10, 0, "10hd"}, {34, 39, 10, 1, "10fd"}, {84, 17, 100, 0, "100hd"}, {93, 2, 100, 1, "100fd"},
};

}  // namespace

// ---------------------------------------------------------------- shared with the interface check

bool xc_gig_copper_1000fd(bcmx_lport_t l) {
    // A failed read answers false, so xcgen_interface_speed writes no 1000fd line for a port it
    // cannot read.
    bcm_phy_config_t c{};
    return bcmx_port_medium_config_get(l, kCopper, &c) == 0 && portconf_copper_1000fd(c);
}

// ---------------------------------------------------------------- handlers

int xchandler_configure_portall(int id, xcmd_ctx* ctx) {
    // Routes the port-all ids. The first value of each on/off pair means on, so off is 1 for the
    // second. Port failures are logged by the code that meets them and the command still returns
    // 0; error codes are kept for bad arguments and unknown ids.
    int off = 0;
    switch (id) {
    case 69:
        if (int r = choice_of(ctx, 0, 0, &off)) return r;
        for (int p = 1; p <= nports(); ++p) {
            bcmx_lport_t l{};
            // A port that is unmapped or refuses is logged, and the loop goes on with the rest.
            if (uport_to_ulpm(p, &l) != 0 || bcmx_port_enable_set(l, off ? 0 : 1) != 0)
                log_printf(LOG_LEVEL_ERROR, LOG_PORT, "Set Port #%d: Enable port failed.\n", p);
        }
        return 0;
    case 62:
        if (int r = choice_of(ctx, 1, 2, &off)) return r;
        // true makes port_autoneg_set write autonegotiation before speed and duplex.
        for (int p = 1; p <= nports(); ++p) port_autoneg_set(p, !off, true);
        return 0;
    case 104:
        if (int r = choice_of(ctx, 2, 4, &off)) return r;
        for (int p = 1; p <= nports(); ++p) port_flow_set(p, off ? 0 : 1);
        return 0;
    case 56:
    case 23:
    case 150: return portall_lockmode(id, ctx);
    case 29: return portall_ratelimit(ctx);
    case 133:
        if (int r = choice_of(ctx, 6, 8, &off)) return r;
        for (int p = 1; p <= nports(); ++p) rmon_row_status_set(1, 1, uint32_t(p), off ? 4 : 1);
        return 0;
    case 31:
    case 142:
    case 6:
    case 15:
    case 157: return portall_storm(id, ctx);
    default: break;
    }
    // The speed ids are looked up in the table after the switch, and an id found in neither is
    // unknown.
    for (const speed_row& s : kSpeeds) {
        if (s.portall_id != id) continue;
        // port_speed_set answers false only when the advertisement could not be updated. The
        // remaining ports then keep their old speed.
        for (int p = 1; p <= nports(); ++p)
            if (!port_speed_set(p, s.speed, s.duplex)) break;
        return 0;
    }
    return XCMD_E_ACTION_ID;
}

// Enables or disables the port of the current interface mode. This handler reports a port failure
// to its caller with XCMD_E_NO_OP, where most of the handlers here only log it and return 0.
int xchandler_interface_adminmode(int id, xcmd_ctx* ctx) {
    if (id != 42) return XCMD_E_ACTION_ID;
    int off = 0;
    if (int r = choice_of(ctx, 0, 0, &off)) return r;
    int p = xc_iface_port(ctx);
    bcmx_lport_t l{};
    if (uport_to_ulpm(p, &l) != 0 || bcmx_port_enable_set(l, off ? 0 : 1) != 0) {
        if (is_gig(p))
            log_printf(LOG_LEVEL_ERROR, LOG_PORT, "Set Port #g%d: Enable port failed.\n", gig_number(p));
        else
            log_printf(LOG_LEVEL_ERROR, LOG_PORT, "Set Port #%d: Enable port failed.\n", p);
        return XCMD_E_NO_OP;
    }
    bcm_phy_config_t fibre{};
    // The fibre settings are written back exactly as they were read. When they cannot be read the
    // step is skipped, and the command still succeeds.
    if (bcmx_port_medium_config_get(l, kFibre, &fibre) == 0) bcmx_port_medium_config_set(l, kFibre, &fibre);
    return 0;
}

int xchandler_interface_autonegotiate(int id, xcmd_ctx* ctx) {
    if (id != 25) return XCMD_E_ACTION_ID;
    int off = 0;
    if (int r = choice_of(ctx, 0, 0, &off)) return r;
    // false selects the single-port order: speed and duplex first, then autonegotiation.
    port_autoneg_set(xc_iface_port(ctx), !off, false);
    return 0;
}

int xchandler_interface_flowcontrol(int id, xcmd_ctx* ctx) {
    if (id != 52) return XCMD_E_ACTION_ID;
    int off = 0;
    if (int r = choice_of(ctx, 0, 0, &off)) return r;
    port_flow_set(xc_iface_port(ctx), off ? 0 : 1);
    return 0;
}

int xchandler_interface_speed(int id, xcmd_ctx* ctx) {
    // The four 10 and 100 speeds come from kSpeeds and work on both port types. The three ids
    // after them are for gigabit ports only: 15 sets copper to 1000 full, while 31 and 35 force
    // the fibre side.
    const int p = xc_iface_port(ctx);
    for (const speed_row& s : kSpeeds)
        if (s.iface_id == id) {
            // The false answer matters only to the port-all loop; with one port there is nothing
            // left to stop.
            port_speed_set(p, s.speed, s.duplex);
            return 0;
        }
    if (id != 15 && id != 31 && id != 35) return XCMD_E_ACTION_ID;
    bcmx_lport_t l{};
    if (uport_to_ulpm(p, &l) != 0) return 0;
    if (id == 15) {
        if (!is_gig(p)) {
            cons_printf("Warning : The port %d can not be set to 1000M rate.\n", p);
            return 0;
        }
        bcm_phy_config_t c{};
        if (bcmx_port_medium_config_get(l, kCopper, &c) != 0) return 0;
        portconf_copper_1000fd_set(&c, true);
        bcmx_port_medium_config_set(l, kCopper, &c);
        return 0;
    }
    if (!is_gig(p)) {
        cons_puts("Warning : This port don't support Fiber!");
        return 0;
    }
    bcm_phy_config_t f{};
    bcmx_port_medium_config_get(l, kFibre, &f);
    // 31 selects 100 and 35 selects 1000, both full duplex without autonegotiation.
    // xcgen_interface_speed looks for these values when it chooses between the two lines.
    f.force_speed = id == 31 ? 100 : 1000;
    f.force_duplex = 1;
    f.autoneg_enable = 0;
    bcmx_port_medium_config_set(l, kFibre, &f);
    return 0;
}

// Five commands share this handler: 13 adds a static address, 11 deletes one, and 10, 18 and 53
// set the port's mode. The address commands need a mapped 10/100 port and return early; the mode
// commands run at the end and take gigabit ports too.
int xchandler_interface_portsecurity(int id, xcmd_ctx* ctx) {
    if (id != 10 && id != 11 && id != 13 && id != 18 && id != 53) return XCMD_E_ACTION_ID;
    const int p = xc_iface_port(ctx);
    bcmx_lport_t l{};
    const bool mapped = uport_to_ulpm(p, &l) == 0;
    if (id == 13 || id == 11) {
        uint8_t mac[6] = {};
        // The address is in slot 0 when adding and in slot 1 when deleting. It is fetched before
        // the port is checked, so an argument error is answered first.
        if (int r = xcmd_arg_get(ctx, id == 13 ? 0 : 1, mac)) return r;
        if (is_gig(p) || !mapped) {
            log_printf(LOG_LEVEL_WARNING, LOG_LOCKPORT, "Port Security : Port Security is only work on Port 1~%d!",
                       nports() - 2);
            return 0;
        }
        if (id == 13) {
            // The switch is written first because it can tell a full table or a duplicate apart:
            // -6 and -8 have their own messages. The list and the counter follow only after it has
            // accepted the address.
            int r = bcmx_auth_mac_add(l, mac);
            if (r != 0) {
                log_text(LOG_LEVEL_WARNING, LOG_LOCKPORT,
                         r == -6   ? "ADD Static Security MAC Address : ADD Static Security MAC Address Full!"
                         : r == -8 ? "ADD Static Security MAC Address : ADD Static Security MAC Address Exists!"
                                   : "ADD Static Security MAC Address :ADD Static Security MAC Address Failed!");
                return 0;
            }
            if (lockport_maclist_add(l, mac) != 0) {
                // The list refused it: take it out of the switch again, so
                // the switch and the list agree.
                bcmx_auth_mac_delete(l, mac);
                log_text(LOG_LEVEL_WARNING, LOG_LOCKPORT,
                         "ADD Static Security MAC Address :ADD Static Security MAC Address Failed!");
                return 0;
            }
            // Reached only when both the switch and the list took the address, so a refused or
            // duplicate one is not counted.
            lockport_static_count_add(1);
            log_printf(LOG_LEVEL_INFO, LOG_LOCKPORT,
                       "ADD Static Security MAC Address : MAC = %02x-%02x-%02x-%02x-%02x-%02x, uport = %d", mac[0],
                       mac[1], mac[2], mac[3], mac[4], mac[5], p);
            return 0;
        }
        // -7 means that the switch does not hold the address. The list and the counter are then
        // left as they are.
        int r = bcmx_auth_mac_delete(l, mac);
        if (r != 0) {
            log_text(LOG_LEVEL_WARNING, LOG_LOCKPORT,
                     r == -7 ? "Delete Static Security MAC Address : Delete Static Security MAC Address Not Found!"
                             : "Delete Static Security MAC Address : Delete Static Security MAC Address Failed!");
            return 0;
        }
        if (lockport_maclist_remove(l, mac) != 0) {
            log_text(LOG_LEVEL_WARNING, LOG_LOCKPORT,
                     "Delete Static Security MAC Address :Delete Static Security MAC Address Failed!");
            return 0;
        }
        lockport_static_count_add(-1);
        log_printf(LOG_LEVEL_INFO, LOG_LOCKPORT,
                   "Delete Static Security MAC Address : MAC = %02x-%02x-%02x-%02x-%02x-%02x lport = %d", mac[0], mac[1],
                   mac[2], mac[3], mac[4], mac[5], int(l));
        return 0;
    }
    // 18 selects the static mode and 10 the mode without security. 53 replaces the mode below,
    // once its limit has been read.
    int mode = id == 18 ? LOCKPORT_MODE_STATIC_ACCEPT : LOCKPORT_MODE_NONE;
    uint32_t limit = 0;
    if (id == 53) {
        if (int r = xcmd_arg_get(ctx, 2, &limit)) return r;
        mode = LOCKPORT_MODE_DYNAMIC_LIMIT;
    }
    // An unmapped port is logged like a refused mode, and in both cases the command returns 0.
    if (!mapped || lockport_mode_set(l, mode, int(limit)) != 0) {
        if (is_gig(p))
            log_printf(LOG_LEVEL_ERROR, LOG_LOCKPORT, "Set Port #g%d: Set Security MAC Mode Failed.\n", gig_number(p));
        else
            log_printf(LOG_LEVEL_ERROR, LOG_LOCKPORT, "Set Port #%d: Set Security MAC Mode Failed.\n", p);
    }
    return 0;
}

// 45 sets the egress rate from slot 0 and 54 the ingress rate from slot 1. A rate passes two
// checks, the general steps and then the ceiling of the port type, before the port is touched.
int xchandler_interface_ratelimit(int id, xcmd_ctx* ctx) {
    if (id != 45 && id != 54) return XCMD_E_ACTION_ID;
    const bool egress = id == 45;
    uint32_t v = 0;
    if (int r = xcmd_arg_get(ctx, egress ? 0 : 1, &v)) return r;
    const int p = xc_iface_port(ctx);
    const bool gig = is_gig(p);
    if (!rate_valid(v)) {
        log_text(LOG_LEVEL_WARNING, LOG_RATE, "Set Rate: Invalid value for Rate Limit!\n");
        rate_list_print(gig, 23);
        return 0;
    }
    // rate_valid knows nothing of the port type. 106496 gets through it and is accepted on a
    // gigabit port, but is refused here on a 10/100 port.
    if (!gig && v > 102400) {
        log_text(LOG_LEVEL_WARNING, LOG_RATE, "Set Rate: Invalid value for 10/100BaseTx Port!\n");
        rate_list_print(false, egress ? 21 : 19);
        return 0;
    }
    bcmx_lport_t l{};
    if (uport_to_ulpm(p, &l) != 0) return 0;
    port_name name(p);
    const char* kind = egress ? "egress" : "ingress";
    uint32_t cur = 0, burst = 0;
    if ((egress ? bcmx_port_rate_egress_get(l, &cur, &burst) : bcmx_port_rate_ingress_get(l, &cur, &burst)) != 0) {
        log_printf(LOG_LEVEL_ERROR, LOG_RATE, "Set Rate: Get Port #%s %s rate Failed.\n", name.text, kind);
        return 0;
    }
    // A repeated rate ends here, with no write and no log line.
    if (cur == v) return 0;
    if ((egress ? bcmx_port_rate_egress_set(l, v, v) : bcmx_port_rate_ingress_set(l, v, v)) != 0) {
        log_printf(LOG_LEVEL_ERROR, LOG_RATE, "Set Rate: Set Port #%d %s rate Failed.\n", p, kind);
        return 0;
    }
    if (v)
        log_printf(LOG_LEVEL_INFO, LOG_RATE, "Set Port #%s %s rate %dKbps.\n", name.text, kind, int(v));
    else
        log_printf(LOG_LEVEL_INFO, LOG_RATE, "Set Port #%s %s rate no limit.\n", name.text, kind);
    return 0;
}

// Sets storm control on one port. The command id picks the row of kStormKinds, and the row
// supplies the flags and the slot of the rate.
int xchandler_interface_stormcontrol(int id, xcmd_ctx* ctx) {
    const storm_kind* k = nullptr;
    for (const storm_kind& s : kStormKinds)
        if (s.id == id) k = &s;
    if (!k) return XCMD_E_ACTION_ID;
    uint32_t v = 0;
    // The kind without a rate keeps v at 0, which passes the checks below and removes the limit.
    if (k->arg >= 0) {
        if (int r = xcmd_arg_get(ctx, k->arg, &v)) return r;
    }
    const int p = xc_iface_port(ctx);
    const bool gig = is_gig(p);
    // Tests against the longer gigabit list for both port types; 1024000 on a 10/100 port is
    // caught separately below, with its own log text.
    if (!storm_rate_valid(v, true)) {
        log_text(LOG_LEVEL_WARNING, LOG_RATE, "Set Storm Control: Invalid value for System!\n");
        cons_puts(gig ? kStormListGig : kStormList);
        return 0;
    }
    if (!gig && v == 1024000) {
        log_text(LOG_LEVEL_WARNING, LOG_RATE, "Set Storm Control: Invalid value for 10/100BaseTx Port!\n");
        cons_puts(kStormList);
        return 0;
    }
    bcmx_lport_t l{};
    if (uport_to_ulpm(p, &l) != 0) return 0;
    // Marks storm control as set port by port, which also ends an earlier port-all scope. From
    // then on xcgen_interface_stormcontrol writes the lines and xcgen_configure_portall writes
    // none.
    storm_mode_set(0);
    if (!storm_port_set(l, int(v), k->flags)) return 0;
    port_name name(p);
    if (v)
        log_printf(LOG_LEVEL_INFO, LOG_RATE, "Set storm control, %s %dKbps for port %s\n", k->label, int(v), name.text);
    else
        log_printf(LOG_LEVEL_INFO, LOG_RATE, "Set storm control no limit for port %s\n", name.text);
    return 0;
}

// Replaces the RADIUS server at index 0. The key length and the address are checked before the old
// server is deleted, so input refused by these checks leaves the previous server in place.
int xchandler_configure_radiusserver(int id, xcmd_ctx* ctx) {
    if (id != 97) return XCMD_E_ACTION_ID;
    char ip[16] = {};
    char* key = nullptr;
    uint32_t udp = 0;
    if (int r = xcmd_arg_get(ctx, 0, ip)) return r;
    if (int r = xcmd_arg_get(ctx, 1, &key)) return r;
    if (int r = xcmd_arg_get(ctx, 2, &udp)) return r;
    // The engine's secret words may be longer; the server keeps 16 bytes.
    if (!key || std::strlen(key) > 16) return XCMD_E_LENGTH;
    uint32_t parsed = 0;
    if (net_util_ipaddr_parse(ip, &parsed) < 0) {
        cons_puts("Warning :Invalid IP address! ");
        return 0;
    }
    uint32_t old = 0;
    uint16_t old_port = 0;
    char old_secret[64] = {};
    // An answer of 1 means that index 0 holds a server. The old one is removed by its address
    // before the new one is added.
    if (FE_Dot1X_GetRadiusServer(0, &old, &old_port, old_secret) == 1) FE_Dot1X_DeleteRadiusServer(old);
    std::memset(old_secret, 0, sizeof old_secret);
    const uint32_t addr = parsed;  // first octet most significant
    FE_Dot1X_AddRadiusServer(addr, uint16_t(udp), key, 3, 10);
    return 0;
}

// ---------------------------------------------------------------- generators

int xcgen_configure_portall(int id, int, xcmd_ctx* ctx) {
    // Storm control is the one port-all setting written as a port-all line; the other ids answer
    // -2. A line needs the system scope that portall_storm sets and a kind that has flags.
    int scope = 0;
    storm_mode_get(&scope);
    const storm_kind* k = nullptr;
    for (const storm_kind& s : kStormKinds)
        if (s.portall_id == id && s.flags) k = &s;
    if (!k || scope == 0) return -2;
    int kind = 0, rate = 0;
    // Port 1 stands for all ports, because portall_storm gives them the same rate and flags. Rate
    // 0 is no limit and writes no line.
    if (storm_port_get(1, &kind, &rate) != 1 || rate == 0 || kind != k->read_kind) return -2;
    uint32_t v = uint32_t(rate);
    return xcmd_gen_arg_get(ctx, 7 + k->arg, &v);
}

int xcgen_configure_radiusserver(int id, int, xcmd_ctx* ctx) {
    if (id != 97) return XCMD_E_ACTION_ID;
    uint32_t addr = 0;
    uint16_t port = 0;
    char secret[64] = {};
    if (FE_Dot1X_GetRadiusServer(0, &addr, &port, secret) != 1) return -2;
    char ip[16];
    // The first octet is in the top byte, as in the handler, so shifting by 24 yields it. The
    // longest result has 15 characters and fits the buffer with its closing zero.
    std::snprintf(ip, sizeof ip, "%u.%u.%u.%u", addr >> 24, (addr >> 16) & 0xff, (addr >> 8) & 0xff, addr & 0xff);
    uint32_t udp = port;
    int r = xcmd_gen_arg_get(ctx, 0, ip);
    // A failed argument skips the ones after it but does not return, so the line that clears
    // secret is still reached.
    if (!r) r = xcmd_gen_arg_get(ctx, 1, secret);
    if (!r) r = xcmd_gen_arg_get(ctx, 2, &udp);
    std::memset(secret, 0, sizeof secret);
    return r;
}

int xcgen_interface_adminmode(int id, int, xcmd_ctx* ctx) {
    if (id != 42) return XCMD_E_ACTION_ID;
    bcmx_lport_t l{};
    int enable = 1;
    // An enabled port is the normal case and writes no line, nor does one that is unmapped or
    // cannot be read.
    if (uport_to_ulpm(xc_gen_port(ctx), &l) != 0 || bcmx_port_enable_get(l, &enable) != 0 || enable == 1) return -2;
    // Choice 1 is the value that choice_of turns into off in the handler. The two other interface
    // generators with an on/off pair use the same numbering.
    int disable = 1;
    return xcmd_gen_arg_get(ctx, 0, &disable);
}

// Writes a line only for a port with autonegotiation off, since on is taken as the default. A
// gigabit port is judged by its copper settings, a 10/100 port by the port itself.
int xcgen_interface_autonegotiate(int id, int, xcmd_ctx* ctx) {
    if (id != 25) return XCMD_E_ACTION_ID;
    const int p = xc_gen_port(ctx);
    bcmx_lport_t l{};
    if (uport_to_ulpm(p, &l) != 0) return -2;
    int an = 1;
    if (is_gig(p)) {
        bcm_phy_config_t c{};
        if (bcmx_port_medium_config_get(l, kCopper, &c) != 0) return -2;
        an = c.autoneg_enable;
    } else if (bcmx_port_autoneg_get(l, &an) != 0) {
        return -2;
    }
    if (an) return -2;
    int disable = 1;
    return xcmd_gen_arg_get(ctx, 0, &disable);
}

int xcgen_interface_speed(int id, int, xcmd_ctx* ctx) {
    const int p = xc_gen_port(ctx);
    bcmx_lport_t l{};
    if (uport_to_ulpm(p, &l) != 0) return -2;
    // Returning 0 writes the line with no argument, because the speed is part of the command's
    // keywords.
    if (id == 15) return is_gig(p) && xc_gig_copper_1000fd(l) ? 0 : -2;
    if (id == 31 || id == 35) {
        // The fibre side: 100FX, or 1000BASE-X forced without autonegotiation.
        bcm_phy_config_t f{};
        if (!is_gig(p) || bcmx_port_medium_config_get(l, kFibre, &f) != 0) return -2;
        // 100 on the fibre side is enough for this line. The 1000 line also wants autonegotiation
        // off, so a fibre side at 1000 that negotiates writes neither.
        if (id == 31) return f.force_speed == 100 ? 0 : -2;
        return f.force_speed == 1000 && !f.autoneg_enable ? 0 : -2;
    }
    for (const speed_row& s : kSpeeds) {
        if (s.iface_id != id) continue;
        int speed = 0, duplex = 0;
        if (!is_gig(p)) {
            // Id 2 is the 100fd row. On a 10/100 port that speed counts as the default and gets no
            // line; on a gigabit port it is written.
            if (id == 2) return -2;
            // Taken from the tables that port_speed_set fills, so the line shows the configured
            // speed and not one the link happened to negotiate.
            speed = portconf_speed_get(p - 1);
            duplex = portconf_duplex_get(p - 1);
        } else {
            bcm_phy_config_t c{};
            if (bcmx_port_medium_config_get(l, kCopper, &c) != 0) return -2;
            speed = c.force_speed;
            duplex = c.force_duplex;
        }
        // The generator is asked once for each speed id, and since the rows differ in speed or
        // duplex, at most one of them matches.
        return speed == s.speed && duplex == s.duplex ? 0 : -2;
    }
    return XCMD_E_ACTION_ID;
}

int xcgen_interface_flowcontrol(int id, int, xcmd_ctx* ctx) {
    if (id != 52) return XCMD_E_ACTION_ID;
    // Reads the recorded setting, not the port's pause state. Only a port with flow control on
    // gets a line.
    if (portconf_flowctrl_get(xc_gen_port(ctx) - 1) != 1) return -2;
    int enable = 0;
    return xcmd_gen_arg_get(ctx, 0, &enable);
}

// One generator for the five port-security ids. 13 can write several lines for a port, one address
// for each index; 18 and 53 write at most one, according to the mode; 10 and 11 are never written,
// as they undo settings.
int xcgen_interface_portsecurity(int id, int index, xcmd_ctx* ctx) {
    if (id != 10 && id != 11 && id != 13 && id != 18 && id != 53) return XCMD_E_ACTION_ID;
    const int p = xc_gen_port(ctx);
    bcmx_lport_t l{};
    if (uport_to_ulpm(p, &l) != 0) return -2;
    int mode = 0, limit = 0;
    lockport_mode_get(l, &mode, &limit);
    switch (id) {
    case 13: {
        // Static addresses are the 10/100 ports' only.
        if (is_gig(p)) return -2;
        const int count = lockport_maclist_count(l);
        // Ends the listing when the port has no address or the index is past the last one.
        if (count < 1 || index >= count) return -2;
        int entry_port = 0;
        uint8_t mac[6] = {};
        if (lockport_static_get(index, l, &entry_port, mac) != 1) return -2;
        if (int r = xcmd_gen_arg_get(ctx, 0, mac)) return r;
        // -1 says that a line was written and more follow, 0 that it was the last. With three
        // addresses, index 0 and 1 answer -1 and index 2 answers 0.
        return index < count - 1 ? -1 : 0;
    }
    case 18: return mode == LOCKPORT_MODE_STATIC_ACCEPT ? 0 : -2;
    case 53: {
        // The limit belongs to the dynamic mode only, so in the other modes it is not written.
        if (mode != LOCKPORT_MODE_DYNAMIC_LIMIT) return -2;
        uint32_t v = uint32_t(limit);
        return xcmd_gen_arg_get(ctx, 2, &v);
    }
    default: return -2;
    }
}

// Writes the rate that the switch reports, in the slot the handler reads: 0 for egress, 1 for
// ingress. Rate 0 means no limit and gets no line.
int xcgen_interface_ratelimit(int id, int, xcmd_ctx* ctx) {
    if (id != 45 && id != 54) return XCMD_E_ACTION_ID;
    bcmx_lport_t l{};
    if (uport_to_ulpm(xc_gen_port(ctx), &l) != 0) return -2;
    uint32_t rate = 0, burst = 0;
    int r = id == 45 ? bcmx_port_rate_egress_get(l, &rate, &burst) : bcmx_port_rate_ingress_get(l, &rate, &burst);
    if (r != 0 || rate == 0) return -2;
    return xcmd_gen_arg_get(ctx, id == 45 ? 0 : 1, &rate);
}

int xcgen_interface_stormcontrol(int id, int, xcmd_ctx* ctx) {
    const storm_kind* k = nullptr;
    for (const storm_kind& s : kStormKinds)
        if (s.id == id) k = &s;
    if (!k) return XCMD_E_ACTION_ID;
    int scope = 0;
    storm_mode_get(&scope);
    // Per-port lines are written only while the scope is 0, as xchandler_interface_stormcontrol
    // sets it. The kind without flags is the absence of a limit and has no line.
    if (scope != 0 || !k->flags) return -2;
    int kind = 0, rate = 0;
    // The kind read from the port must be the one of this command. A port limited for BC+MC
    // answers 3, so it gets a line from id 1 and none from 23, 50 or 22.
    if (storm_port_get(xc_gen_port(ctx), &kind, &rate) != 1 || kind != k->read_kind || rate == 0) return -2;
    uint32_t v = uint32_t(rate);
    return xcmd_gen_arg_get(ctx, k->arg, &v);
}
