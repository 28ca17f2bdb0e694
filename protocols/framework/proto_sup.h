// The protocol device database shared by the spanning-tree engines and
// 802.1X: the port count, the running spanning-tree mode and one record of
// link facts, RSTP settings and authorisation per user port; and the
// framework's start-up and port-state setting.
//
// Invariants: written only under the protocol lock "DeviceDB"; read without
// it one 32-bit word at a time. Lives from FE_ProtoSupInit to the restart.
// A port counts as up only when link_up and auth_applied are both non-zero.
#pragma once
#include <cstdint>

#include "protocols/framework/pdep_lock.h"
#include "switchapi/port.h"

// Running spanning-tree mode.
enum : uint32_t { PROTO_MODE_RSTP = 0, PROTO_MODE_MSTP = 1, PROTO_MODE_NONE = 2 };

struct DevicePortRec {
    int32_t port_index;  // user port - 1
    int32_t enabled;
    int32_t link_up;
    int32_t speed;  // Mbit/s
    int32_t duplex;  // 1 full
    int32_t rstp_enabled;
    int32_t rstp_path_cost;
    int32_t auth_applied;   // as the running engine last applied it
    int32_t auth_reported;  // as the 802.1X authenticator last reported it
};

struct DeviceConfig {
    int32_t num_ports;
};

struct DeviceDb {
    DeviceConfig config;
    uint32_t mode;
    DevicePortRec* ports;  // config.num_ports records, index = user port - 1
    FE_PdepLock lock;      // "DeviceDB"
};

extern DeviceDb cvar_switch;

constexpr int32_t PROTO_DEFAULT_PATH_COST = 10;

void FE_ProtoSupInit();
int FE_ProtoSupDeviceDbInit(int num_ports);
int FE_ProtoSupUpdatePortInfo(int uport, const bcm_port_info_t* info);
// A copy of a port's record, read under the "DeviceDB" lock that its writers
// hold (a zeroed record for a port out of range).
DevicePortRec FE_ProtoSupPortRec(int uport);
int FE_ProtoSupSetPortStpState(int stg, int uport, int state);
int FE_ProtoSupSetStpState(int stg, int uport, int state);
void FE_ProtoSupForwardAllPorts();
uint32_t FE_ProtoSupGetStpMode();

// Tests: release the database and its lock.
void FE_ProtoSupDeviceDbTerm();
