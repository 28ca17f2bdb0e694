// The switch helper layer: the logical-port API in the protocol engines'
// 0-based port indexes (user port - 1), trunks kept in step with the trunk
// manager, frames out of one port, multicast, and the queries by which the
// spanning-tree engines run a trunk as one port. No state, no lock of its
// own.
#pragma once
#include <cstdint>

#include "lport/bcmx.h"
#include "managers/managers.h"
#include "protocols/framework/proto_sup.h"
#include "switchapi/pkt.h"

// The trunk manager and the switch's trunk family as this layer reaches
// them: one table, so tests can stand a recording trunk manager and switch
// in for the real ones. Members are user-port bitmaps; port_trunk_get
// answers the trunk id of a user port or -1.
struct xbcmx_trunk_ops {
    int (*port_trunk_get)(int uport);
    int (*members_get)(int tid, upbmp* members);
    int (*members_set)(int tid, const upbmp* members);
    int (*switch_create)(int tid);
    int (*switch_set)(int tid, bcmx_trunk_add_info_t* info);
    int (*switch_destroy)(int tid);
};
extern const xbcmx_trunk_ops xbcmx_trunk_ops_default;
extern const xbcmx_trunk_ops* xbcmx_trunks;

// Trunk ids of the board: 0 and 1 for the 10/100 ports, 2 for the gigabit
// ports.
constexpr int XBCMX_TRUNK_GIG = 2;
constexpr int XBCMX_E_PARAM = -4;
constexpr int XBCMX_E_FULL = -13;
constexpr int XBCMX_E_MEMORY = -2;

bcmx_lport_t xbcmx_port_to_lport(int index);
// The trunk's members, ascending user ports, into out (at most max); the
// count, or -1 when the members cannot be read.
int xbcmx_trunk_member_uports(int tid, int* out, int max);

int xbcmx_trunk_max_get(int* count);
int xbcmx_trunk_max_ports_get(int* count);
int xbcmx_trunk_set(int tid, int psc, const int* ports, int count);
int xbcmx_trunk_update(const int* ports, int count, int psc, int* tid, int create);
int xbcmx_trunk_destroy(int tid);
int xbcmx_l2_addr_delete_by_port(int index);
int xbcmx_l2_addr_delete_by_trunk(int tid);

int xbcmx_port_selective_get(int index, bcm_port_info_t* info);
int xbcmx_port_selective_set(int index, bcm_port_info_t* info);
typedef void (*xbcmx_tx_cb)(uint8_t* buffer, bcm_pkt_t* pkt, void* a, void* b);
int xbcmx_packet_send_port(int index, uint8_t* buffer, int length, int tagged, xbcmx_tx_cb done);
void xbcmx_tx_done(int unit, bcm_pkt_t* pkt, void* cookie);
int xbcmx_mcast_addr_add(uint16_t vid, const uint8_t mac[6]);
int xbcmx_mcast_addr_remove(uint16_t vid, const uint8_t mac[6]);
int xbcmx_mcast_join(const uint8_t mac[6], uint16_t vid, int index);
int xbcmx_mcast_leave(const uint8_t mac[6], uint16_t vid, int index);

int xbcmx_trunk_master_port(const DeviceDb* db, int index);
int xbcmx_trunk_active_port(const DeviceDb* db, int index);
int xbcmx_trunk_active_count(const DeviceDb* db, int index);
int xbcmx_trunk_speed_get(const DeviceDb* db, int index);
// Mask bits of the status check.
enum : int { XBCMX_ST_LINK = 1, XBCMX_ST_ENABLED = 2, XBCMX_ST_AUTH = 4 };
int xbcmx_port_status_check(const DeviceDb* db, int index, int mask, int* result);
