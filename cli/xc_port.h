// The port, QoS and RADIUS commands of the configure and interface modes,
// their generators, and the show forms for ports, QoS and link aggregation.
#pragma once
#include <cstdint>

#include "cli/xcmd.h"
#include "core/board_info.h"
#include "core/log.h"
#include "lport/bcmx.h"

// Log modules and the port count these files share.
namespace xcport {
constexpr uint32_t LOG_PORT = LOG_MODULE_PORT;
constexpr uint32_t LOG_RATE = LOG_MODULE_RATE;
constexpr uint32_t LOG_QOS = LOG_MODULE_QOS;
constexpr uint32_t LOG_LOCKPORT = LOG_MODULE_LOCKPORT;
inline int nports() { return board_info.uport_count; }
}  // namespace xcport

// True when a gigabit port's copper side holds what "speed 1000fd" sets
// (the interface check and the speed generator).
bool xc_gig_copper_1000fd(bcmx_lport_t l);

int xchandler_configure_portall(int id, xcmd_ctx* ctx);
int xchandler_configure_radiusserver(int id, xcmd_ctx* ctx);
int xchandler_configure_qos(int id, xcmd_ctx* ctx);
int xchandler_interface_adminmode(int id, xcmd_ctx* ctx);
int xchandler_interface_autonegotiate(int id, xcmd_ctx* ctx);
int xchandler_interface_speed(int id, xcmd_ctx* ctx);
int xchandler_interface_flowcontrol(int id, xcmd_ctx* ctx);
int xchandler_interface_portsecurity(int id, xcmd_ctx* ctx);
int xchandler_interface_qos(int id, xcmd_ctx* ctx);
int xchandler_interface_ratelimit(int id, xcmd_ctx* ctx);
int xchandler_interface_stormcontrol(int id, xcmd_ctx* ctx);

int xcgen_configure_portall(int id, int index, xcmd_ctx* ctx);
int xcgen_configure_radiusserver(int id, int index, xcmd_ctx* ctx);
int xcgen_configure_qos(int id, int index, xcmd_ctx* ctx);
int xcgen_interface_adminmode(int id, int index, xcmd_ctx* ctx);
int xcgen_interface_autonegotiate(int id, int index, xcmd_ctx* ctx);
int xcgen_interface_speed(int id, int index, xcmd_ctx* ctx);
int xcgen_interface_flowcontrol(int id, int index, xcmd_ctx* ctx);
int xcgen_interface_portsecurity(int id, int index, xcmd_ctx* ctx);
int xcgen_interface_qos(int id, int index, xcmd_ctx* ctx);
int xcgen_interface_ratelimit(int id, int index, xcmd_ctx* ctx);
int xcgen_interface_stormcontrol(int id, int index, xcmd_ctx* ctx);

// Show forms (the show dispatch's rows name them by action id).
int xc_show_port_all(xcmd_ctx* ctx);
int xc_show_port_index(xcmd_ctx* ctx);
int xc_show_portsec_port(xcmd_ctx* ctx);
int xc_show_portsec_all(xcmd_ctx* ctx);
int xc_show_rate_port(xcmd_ctx* ctx);
int xc_show_rate_all(xcmd_ctx* ctx);
int xc_show_storm(xcmd_ctx* ctx);
int xc_show_monitor(xcmd_ctx* ctx);
int xc_show_qos_cos(xcmd_ctx* ctx);
int xc_show_qos_queue(xcmd_ctx* ctx);
int xc_show_qos_mode(xcmd_ctx* ctx);
int xc_show_qos_dscp(xcmd_ctx* ctx);
int xc_show_qos_precedence(xcmd_ctx* ctx);
int xc_show_qos_port_all(xcmd_ctx* ctx);
int xc_show_qos_port(xcmd_ctx* ctx);
int xc_show_lag_all(xcmd_ctx* ctx);
int xc_show_lag_index(xcmd_ctx* ctx);
