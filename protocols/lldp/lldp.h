// The LLDP agent (IEEE 802.1AB with the LLDP-MED extensions) as its callers
// see it: start and stop, the global and per-port settings, the local data
// the switch advertises, what the neighbours sent, the two change callbacks
// and the settings item "LLDP".
//
// Ports are 0-based port indexes (user port - 1). Results are 0 or a switch
// API code: -2 no memory or not queued, -4 invalid argument, -7 no such
// neighbour or data, -8 a callback already registered, -17 the agent is not
// started, -18 no logical port; FE_LLDP_Init and FE_LLDP_Start answer 1
// (done) or 0.
#pragma once
#include <cstdint>

#include "core/settings.h"

// Remote-table statistics.
struct LldpRemTableStats {
    // The remote change callback receives the next four counters in this order, copied together
    // under DataLock so that they belong to one moment. Ageouts has 16 bits here and in the
    // callback, so it wraps after 65535.
    uint32_t LastChangeTime;  // not maintained: reads 0
    uint32_t Inserts;
    uint32_t Deletes;
    uint32_t Drops;
    uint16_t Ageouts;
};

// Receive statistics of one port.
struct LldpRxStats {
    // The engine keeps one record for each port in a table that is allocated and zeroed at every
    // start, so these counts begin again after a stop and start.
    uint32_t FramesDiscardedTotal;
    uint32_t FramesErrors;
    uint32_t FramesInTotal;
    uint32_t TLVsDiscardedTotal;
    uint32_t TLVsUnrecognizedTotal;
    uint32_t AgeoutsTotal;
};

// Ids are binary and the structures below carry no length beside them. The engine copies the whole
// 255 bytes when it hands a chassis id to the topology callback.
constexpr int LLDP_ID_LEN = 255;
constexpr int LLDP_TEXT_LEN = 256;  // 255 characters and the terminator
constexpr int LLDP_OID_LEN = 128;
constexpr int LLDP_INV_LEN = 32;

// Identity and capabilities of the switch as a whole, which is why its getter takes no port. How
// ChassisId is to be read depends on ChassisIdSubtype, so keep the two together.
struct LldpLocalSystemData {
    uint8_t ChassisIdSubtype;
    uint8_t ChassisId[LLDP_ID_LEN];
    char SysName[LLDP_TEXT_LEN];
    char SysDesc[LLDP_TEXT_LEN];
    uint16_t SysCapSupported;
    uint16_t SysCapEnabled;
};

// The part of the local identity that differs by port. PortId has no meaning without
// PortIdSubtype.
struct LldpLocalPortData {
    uint8_t PortIdSubtype;
    uint8_t PortId[LLDP_ID_LEN];
    char PortDesc[LLDP_TEXT_LEN];
};

// One management address (local, or of a neighbour).
struct LldpManAddrInfo {
    // In the 802.1AB TLV this length covers the subtype octet and the address, so an IPv4 address
    // gives 1 + 4 = 5.
    uint8_t AddrStrLen;
    uint32_t IfNumber;
    uint32_t IfSubtype;
    // Number of bytes of Oid in use. An OID may contain zero bytes, so the length has to be used
    // and not a terminator.
    uint8_t OidLen;
    uint8_t Oid[LLDP_OID_LEN];
};

// Id is binary and only its first Len bytes count. Len is 8 bits wide, so it can never point past
// the 255 bytes of Id.
struct LldpProtocolId {
    uint8_t Len;
    uint8_t Id[255];
};

// IEEE 802.3 data of a port (local) or of a neighbour.
struct Lldp8023Set {
    uint8_t Flags;  // received TLVs: bit 0 MAC/PHY, 1 power via MDI, 2 aggregation, 3 frame size
    // For a neighbour, a group of fields has content only if its Flags bit is set. The three
    // fields from here belong to bit 0, the next three to bit 1, the two Agg fields to bit 2 and
    // MaxFrameSize to bit 3. Flags of 0x09, for example, means that the MAC/PHY and frame size
    // values were received and the power and aggregation values were not.
    uint8_t AutoNeg;
    uint16_t PmdAutoNegAdvCap;
    uint16_t OperMauType;
    uint8_t MdiPowerSupport;
    uint8_t PsePowerPair;
    uint8_t PowerClass;
    uint8_t AggStatus;
    uint32_t AggPortId;
    uint16_t MaxFrameSize;
};

// In LLDP-MED a policy marked unknown gives no usable VLAN, priority or DSCP, and an untagged one
// leaves only the DSCP relevant. On the wire the VLAN id has 12 bits, the priority 3 (0 to 7) and
// the DSCP 6 (0 to 63).
struct LldpMedPolicyData {
    uint32_t Unknown;
    uint32_t Tagged;
    uint16_t VlanId;
    uint8_t L2Priority;
    uint8_t Dscp;
};

// The same layout serves the switch's own inventory and that received from a neighbour.
struct LldpMedInventory {
    char HwRev[LLDP_INV_LEN];
    char FwRev[LLDP_INV_LEN];
    char SwRev[LLDP_INV_LEN];
    char SerialNum[LLDP_INV_LEN];
    char MfgName[LLDP_INV_LEN];
    char ModelName[LLDP_INV_LEN];
    char AssetId[LLDP_INV_LEN];
};

// A neighbour's identity and basic data. Texts are as received (raw):
// whoever shows them escapes them.
struct LldpMsapSystemData {
    // Chassis id and port id, each with its subtype, identify a neighbour only together: two links
    // to the same device show the same chassis id with different port ids.
    uint8_t ChassisIdSubtype;
    uint8_t ChassisId[LLDP_ID_LEN];
    uint8_t PortIdSubtype;
    uint8_t PortId[LLDP_ID_LEN];
    // In seconds. In 802.1AB a received value of 0 announces that the sender is shutting down and
    // its data is to be dropped.
    uint32_t TTL;
    char PortDesc[LLDP_TEXT_LEN];
    char SysName[LLDP_TEXT_LEN];
    char SysDesc[LLDP_TEXT_LEN];
    uint16_t SysCapSupported;
    uint16_t SysCapEnabled;
};

// Called from the notification thread without DataLock held. The values are the table's counters
// as they stand, not the difference since the last call, and one call may cover several changes.
typedef void (*LldpRemChangeCallback)(uint32_t inserts, uint32_t deletes, uint32_t drops, uint16_t ageouts);
// Called from the notification thread, and only for a neighbour that has MED data. chassis_id
// points to a 255-byte buffer on that thread's stack, so copy it if it is needed after the call
// returns.
typedef void (*LldpTopoChangeCallback)(uint8_t chassis_subtype, const uint8_t* chassis_id, uint8_t device_class);

// ---- life cycle
// The start-up step: the tables with the default settings; the agent stays
// stopped (its result, 1 or 0, is not used by the start-up).
void FE_LLDP_Init();
int FE_LLDP_UnInit();
int FE_LLDP_Start();
int FE_LLDP_Stop();
uint32_t FE_LLDP_IsStarted();
int FE_LLDP_SetLocalInfoChanged();

// ---- global settings
int FE_LLDP_SetTTL(uint16_t interval, uint8_t hold);
// The two values form a pair because 802.1AB derives the advertised TTL from their product: the
// defaults of 30 and 4 give 120 seconds.
int FE_LLDP_GetTTL(uint16_t* interval, uint8_t* hold);
// 802.1AB recommends at most a quarter of the transmit interval, which is 7 whole seconds for an
// interval of 30. The default is 2.
int FE_LLDP_SetTxDelay(uint16_t delay);
int FE_LLDP_GetTxDelay(uint16_t* delay);
int FE_LLDP_SetReInitDelay(uint8_t delay);
int FE_LLDP_GetReInitDelay(uint8_t* delay);
// The shortest spacing of remote change reports. The engine reads the setting whenever it starts
// an interval; the default is 5.
int FE_LLDP_SetNotificationInterval(uint16_t interval);
int FE_LLDP_GetNotificationInterval(uint16_t* interval);
int FE_LLDP_SetPortMedFastStartConfig(uint8_t count);
int FE_LLDP_GetPortMedFastStartConfig(uint8_t* count);

// ---- per-port settings
int FE_LLDP_SetPortAdminState(uint16_t p, uint32_t state);
// The configured state is copied to the port's running state at start. On a running agent, an
// admin-state event brings a change to the state machines.
int FE_LLDP_GetPortAdminState(uint16_t p, uint32_t* state);
int FE_LLDP_SetPortNotifyEnable(uint16_t p, uint32_t value);
int FE_LLDP_GetPortNotifyEnable(uint16_t p, uint32_t* value);
int FE_LLDP_SetPortEnableTxTLVs(uint16_t p, uint8_t mask);
int FE_LLDP_GetPortEnableTxTLVs(uint16_t p, uint8_t* mask);
int FE_LLDP_SetPortEnable8021TxTLVs(uint16_t p, uint8_t mask);
int FE_LLDP_GetPortEnable8021TxTLVs(uint16_t p, uint8_t* mask);
int FE_LLDP_SetPortEnable8023TxTLVs(uint16_t p, uint8_t mask);
int FE_LLDP_GetPortEnable8023TxTLVs(uint16_t p, uint8_t* mask);
int FE_LLDP_SetPortMedNotifyEnable(uint16_t p, uint32_t value);
int FE_LLDP_GetPortMedNotifyEnable(uint16_t p, uint32_t* value);
int FE_LLDP_SetPortEnableMedTxTLVs(uint16_t p, uint8_t mask);
int FE_LLDP_GetPortEnableMedTxTLVs(uint16_t p, uint8_t* mask);
int FE_LLDP_SetPortEnableTxManAddr(uint16_t p, uint32_t value);
int FE_LLDP_GetPortEnableTxManAddr(uint16_t p, uint32_t* value);
// Takes no port in spite of its name: one device class holds for the switch.
int FE_LLDP_GetPortMedDeviceClass(uint32_t* device_class);

// ---- local data
int FE_LLDP_GetLocalSystemData(LldpLocalSystemData* out);
int FE_LLDP_GetLocalSystemPortData(uint16_t p, LldpLocalPortData* out);
// Local addresses are read in three steps: the count, then subtype and address by index, then the
// details with that subtype and address as the key.
int FE_LLDP_GetLocalManagementAddressCount(uint16_t p, uint16_t* count);
int FE_LLDP_GetLocalManagementAddressType(uint16_t p, uint16_t index, uint8_t* subtype, uint8_t* address);
int FE_LLDP_GetLocalManagementAddress(uint16_t p, uint8_t subtype, const uint8_t* address, LldpManAddrInfo* info);
int FE_LLDP_GetLocal8021PVID(uint16_t p, uint16_t* pvid);
int FE_LLDP_GetLocal8021PPVIDCount(uint16_t p, uint16_t* count);
// The index only finds the PPVID; its flags are then asked for by the PPVID itself. The VLAN calls
// below work the same way with the VLAN id.
int FE_LLDP_GetLocal8021PPVID(uint16_t p, uint16_t index, uint16_t* ppvid);
int FE_LLDP_GetLocal8021PPVIDData(uint16_t p, uint16_t ppvid, uint32_t* supported, uint32_t* enabled);
int FE_LLDP_GetLocal8021VlansCount(uint16_t p, uint16_t* count);
int FE_LLDP_GetLocal8021Vlans(uint16_t p, uint16_t n, uint16_t* vid);
int FE_LLDP_GetLocal8021VlanData(uint16_t p, uint16_t vid, char* name);
int FE_LLDP_GetLocal8021NumOfProtocols(uint16_t p, uint16_t* count);
int FE_LLDP_GetLocal8021ProtocolID(uint16_t p, uint16_t index, LldpProtocolId* out);
int FE_LLDP_GetLocal8023Data(uint16_t p, Lldp8023Set* out);
int FE_LLDP_GetLocalMEDCap(uint16_t* caps);
int FE_LLDP_GetLocalMedNetPolicyCount(uint16_t p, uint16_t* count);
// Gives the application type at an index, which is the key that FE_LLDP_GetLocalMEDPolicy expects.
int FE_LLDP_GetLocalMEDNetPolicyApplicationType(uint16_t p, uint16_t index, uint8_t* app_type);
int FE_LLDP_GetLocalMEDPolicy(uint16_t p, uint8_t app_type, LldpMedPolicyData* out);
int FE_LLDP_GetLocalMEDLocationSubType(uint16_t p, uint32_t* format);
// The buffer has no size argument. The remote counterpart declares 257 bytes for a location.
int FE_LLDP_GetLocalMEDLocation(uint16_t p, uint32_t format, uint8_t* buffer);
int FE_LLDP_GetLocalMEDInventory(LldpMedInventory* out);
int FE_LLDP_GetLocalMEDPoEDeviceType(uint32_t* type);
int FE_LLDP_GetLocalMEDPoEPSE(uint16_t p, uint16_t* power, uint32_t* priority);
int FE_LLDP_GetLocalMEDPoEPSEPowerSource(uint32_t* source);
int FE_LLDP_GetLocalMEDPoEPD(uint16_t* power, uint32_t* source, uint32_t* priority);

// ---- remote data
int FE_LLDP_GetRemoteTableStats(LldpRemTableStats* out);
// Both counts restart from 0 when the agent is started again, since their tables are allocated
// anew.
int FE_LLDP_GetPortStats(uint16_t p, uint32_t* tx, LldpRxStats* rx);
// As a parameter, ports[16] is only a pointer: the compiler does not check the size, and the
// caller must supply all 16 bytes. The same holds for address[31] and location[257] below.
int FE_LLDP_GetMSAPPorts(uint32_t mark, uint8_t ports[16]);
int FE_LLDP_GetMSAPEntries(uint32_t mark, uint16_t p, uint8_t* set);
int FE_LLDP_GetMSAPSystemData(uint32_t mark, uint16_t p, int32_t msap, LldpMsapSystemData* out);
int FE_LLDP_GetMSAPManagementAddressCount(uint32_t mark, uint16_t p, int32_t msap, uint16_t* count);
int FE_LLDP_GetMSAPManagementAddress(uint32_t mark, uint16_t p, int32_t msap, uint32_t n, uint8_t* subtype,
                                     uint8_t address[31], LldpManAddrInfo* info);
int FE_LLDP_GetMSAPUnknownTLVCount(uint32_t mark, uint16_t p, int32_t msap, uint16_t* count);
// An LLDP TLV length has 9 bits, so a value can reach 511 bytes, and no buffer size is passed.
int FE_LLDP_GetMSAPUnknownTLV(uint32_t mark, uint16_t p, int32_t msap, uint32_t n, uint8_t* type, uint8_t* value,
                              uint16_t* length);
int FE_LLDP_GetMSAP8021PVID(uint32_t mark, uint16_t p, int32_t msap, uint16_t* pvid);
// Returns the number of PPVIDs, not a PPVID; the entries come from the call below.
// FE_LLDP_GetMSAP8021Vlans is a count in the same way.
int FE_LLDP_GetMSAP8021PPVID(uint32_t mark, uint16_t p, int32_t msap, uint16_t* count);
int FE_LLDP_GetMSAP8021PPVIDData(uint32_t mark, uint16_t p, int32_t msap, uint16_t n, uint16_t* ppvid,
                                 uint32_t* supported, uint32_t* enabled);
int FE_LLDP_GetMSAP8021Vlans(uint32_t mark, uint16_t p, int32_t msap, uint16_t* count);
// The 802.1 VLAN name TLV carries up to 32 characters, and name has no size argument.
int FE_LLDP_GetMSAP8021VlanData(uint32_t mark, uint16_t p, int32_t msap, uint16_t n, uint16_t* vid, char* name);
int FE_LLDP_GetMSAP8021NumOfProtocols(uint32_t mark, uint16_t p, int32_t msap, uint16_t* count);
int FE_LLDP_GetMSAP8021Protocols(uint32_t mark, uint16_t p, int32_t msap, uint16_t n, LldpProtocolId* out);
int FE_LLDP_GetMSAP8023Data(uint32_t mark, uint16_t p, int32_t msap, Lldp8023Set* out);
int FE_LLDP_GetMSAPMEDData(uint32_t mark, uint16_t p, int32_t msap, uint32_t* device_class, uint16_t* supported,
                           uint16_t* current);
int FE_LLDP_GetRemoteMEDPolicyCount(uint32_t mark, uint16_t p, int32_t msap, uint16_t* count);
// Unlike the local calls, this returns application type and policy together for entry n.
int FE_LLDP_GetRemoteMEDPolicy(uint32_t mark, uint16_t p, int32_t msap, uint16_t n, uint32_t* app_type,
                               LldpMedPolicyData* out);
int FE_LLDP_GetMSAPMEDInventory(uint32_t mark, uint16_t p, int32_t msap, LldpMedInventory* out);
int FE_LLDP_GetMSAPMEDLocation(uint32_t mark, uint16_t p, int32_t msap, uint32_t* format, uint8_t location[257]);
int FE_LLDP_GetMSAPMEDPoEDeviceType(uint32_t mark, uint16_t p, int32_t msap, uint32_t* type);
int FE_LLDP_GetRemoteMEDPoEPSE(uint32_t mark, uint16_t p, int32_t msap, uint16_t* power, uint32_t* source,
                               uint32_t* priority);
int FE_LLDP_GetRemoteMEDPoEPD(uint32_t mark, uint16_t p, int32_t msap, uint16_t* power, uint32_t* source,
                              uint32_t* priority);

// There is one slot for each kind of callback. The notification thread loads the pointer first and
// calls it afterwards, so a call may still be under way while the slot is being changed.
int FE_LLDP_RegisterRemChangeCallback(LldpRemChangeCallback cb);
int FE_LLDP_UnRegisterRemChangeCallback(LldpRemChangeCallback cb);
int FE_LLDP_RegisterTopoChangeCallback(LldpTopoChangeCallback cb);
int FE_LLDP_UnRegisterTopoChangeCallback(LldpTopoChangeCallback cb);

// ---- settings item "LLDP"
int FE_LLDP_Serializer(int op, const serialize_access* access);
