// The QoS manager: a two-level priority per port, a priority per DSCP code
// point and per IP precedence, up to 128 source-address entries, and the
// mode that selects DSCP classification; each written into the chip.
// Setters and by-index getters answer 1 (true) or 0 (false) unless said
// otherwise.
#pragma once
#include <cstdint>

constexpr int QOSMGR_PORTS = 128;
constexpr int QOSMGR_DSCP_POINTS = 64;
constexpr int QOSMGR_PRECEDENCES = 8;
constexpr int QOSMGR_IP_ENTRIES = 128;

// Modes: 0 port-based priority only, 1 DSCP-based, 2 TOS-based; 3 is taken
// and touches nothing in the chip.
enum : int { QOSMGR_MODE_OFF = 0, QOSMGR_MODE_DSCP = 1, QOSMGR_MODE_TOS = 2, QOSMGR_MODE_NONE = 3 };

void qosmgr_init();
int qosmgr_ip_base_init();
int qosmgr_ip_base_filter_init(int* group);
int qosmgr_mode_get(int* mode);
int qosmgr_mode_set(int mode);
int qosmgr_mode_apply(int mode);
// 1; 0 for an index not below N, a port without a logical port or a
// negative priority; -18 for an invalid logical port; a failing register
// service's error.
int qos_port_mod_priority_by_index(int port_index, int priority);
int qosmgr_port_priority_get_by_index(int port_index, int* priority);
int qosmgr_dscp_base_set_by_index(int dscp, int priority);
int qosmgr_dscp_base_get_by_index(int dscp, int* level);
int qosmgr_tos_base_set_by_index(int tos, int priority);
int qosmgr_tos_base_get_by_index(int tos, int* level);
// Source-address entries; address and mask with the first byte most
// significant. Add answers the new entry's index, -1 when a field call
// failed, 0 when 128 entries exist or the action was refused.
int qosmgr_ip_base_cnt_get();
int qosmgr_ip_base_add(uint32_t addr, uint32_t mask, int priority);
int qosmgr_ip_base_delete_by_index(int index);
int qosmgr_ip_base_set_by_index(int index, int priority);
int qosmgr_ip_base_get_by_index(int index, uint32_t* addr, uint32_t* mask, int* priority);
int qosmgr_ip_base_find(uint32_t addr, uint32_t mask);
int qosmgr_ip_base_full();
