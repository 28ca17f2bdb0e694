// 802.1X, IGMP snooping and static multicast commands, and the show forms of
// spanning tree, 802.1X, IGMP snooping and VLANs.
#pragma once
#include <cstdint>
#include <string>

#include "cli/xcmd.h"

// ---- commands (xchandler_dot1x_igmp.cpp)
int xchandler_configure_dot1x(int id, xcmd_ctx* ctx);
int xcgen_configure_dot1x(int id, int index, xcmd_ctx* ctx);
int xchandler_interface_dot1x(int id, xcmd_ctx* ctx);
int xcgen_interface_dot1x(int id, int index, xcmd_ctx* ctx);
int xchandler_interface_set(int id, xcmd_ctx* ctx);
int xcgen_interface_set(int id, int index, xcmd_ctx* ctx);
int xchandler_configure_set(int id, xcmd_ctx* ctx);
int xcgen_configure_set(int id, int index, xcmd_ctx* ctx);

// The port set that "dot1x port-control" hands to the 802.1X engine, in its
// byte bitmaps of `bytes` bytes (bit i for port index i, ports < nports):
// enable: the listed ports and those already enabled; disable: the listed
// ports and those not enabled (the ports that leave, or stay out of,
// 802.1X control).
void xc_dot1x_port_set(int enable, const uint8_t* listed, const uint8_t* enabled, int bytes, int nports,
                       uint8_t* out);

// The IGMP dynamic-router-port listing on the console `sock`, from its own
// thread; it signals `done` when it has finished.
struct xc_igmp_display_job {
    int sock;
    void* done;  // sal_sem_t
};
void xc_show_igmp_dynamic_router_port_thread(void* job);

// ---- show forms (xchandler_show_proto.cpp), by action id
int xc_show_stp_status(xcmd_ctx* ctx);          // 41
int xc_show_stp_interface_all(xcmd_ctx* ctx);   // 23
int xc_show_stp_interface_port(xcmd_ctx* ctx);  // 58
int xc_show_mst_summary(xcmd_ctx* ctx);         // 39
int xc_show_mst_detailed(xcmd_ctx* ctx);        // 50
int xc_show_mst_instance_all(xcmd_ctx* ctx);    // 27
int xc_show_mst_instance_port(xcmd_ctx* ctx);   // 74
int xc_show_dot1x_config(xcmd_ctx* ctx);        // 57
int xc_show_dot1x_radius(xcmd_ctx* ctx);        // 67
int xc_show_dot1x_statistics(xcmd_ctx* ctx);    // 71
int xc_show_igmp_groups(xcmd_ctx* ctx);         // 49
int xc_show_igmp_dynamic_router(xcmd_ctx* ctx); // 46
int xc_show_vlan_member(xcmd_ctx* ctx);         // 42
int xc_show_vlan_number(xcmd_ctx* ctx);         // 59

// The VLAN list of an MST instance as runs over VLANs 1..4094 ("a-b," and
// "a,"; a run that ends at 4094 has no comma after it).
std::string xc_vlan_runs_text(const uint8_t* bitmap);

// The short pager of the per-port show forms: a counter that starts at
// `start`; before a line, when it reaches `threshold`, the prompt is shown
// and a key awaited. next() is false when the user quit (the line end
// already printed).
struct xc_short_pager {
    int count;
    int threshold;
    bool next();
};
