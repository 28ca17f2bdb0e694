// The port manager: the last link state of every user port (kept from the
// link-change registry, which it joins first of all services) and each
// port's default VLAN id as the management interfaces set it.
#pragma once
#include <cstdint>

#include "lport/bcmx.h"

void portmgr_init();
void portmgr_linkscan_cb(bcmx_lport_t lport, bcm_port_info_t* info);
// 0 with the port's link entry; -11 before portmgr_init or outside 1..N.
int portmgr_link_status_get(int uport, int* link);
int portmgr_pvid_init();
// By port index (user port - 1); 1 for an index outside the ports.
int portmgr_pvid_get(int port_index);
// 1, or 0 when the address table refused the management entry's change.
int portmgr_pvid_set(int port_index, int pvid);

// The IEEE 802.3 MAU type (the dot3MauType numbering of RFC 3636) of the
// port running at `speed` Mb/s and `duplex` (1 full): at 1000 Mb/s the
// medium the port really runs (a combo port's active side, as its PHY
// reports it) tells 1000BASE-T from 1000BASE-X. 0 for another speed. SNMP's
// ifMauType and LLDP's MAC/PHY TLV both answer this.
uint16_t portmgr_mau_type(bcmx_lport_t lport, int speed, int duplex);

// The management device's own address as a static entry in VLAN vid on the
// CPU port: true when filled, false while the device has not started. The
// device lives above this layer and hands its filler in when it starts;
// until then PVID changes touch no address entry.
typedef bool (*portmgr_cpu_addr_fill_fn)(bcmx_l2_addr_t* record, int vid);
void portmgr_cpu_addr_fill_set(portmgr_cpu_addr_fill_fn fill);
