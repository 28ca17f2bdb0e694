// The MSTP engine's records and their start values.
#include "protocols/stp/mstp_data.h"

#include <cstring>

#include "core/sal.h"

// Holds the engine's shared state and gives it its start values. FG_MstpAllocPorts obtains three
// parallel per-port arrays, and FG_MstpBridgeDefaults and FG_MstpPortDefaults then fill the bridge
// and port records. The order matters: port defaults are copied from the bridge's trees and cover
// only the ports counted by a successful allocation. Trees are prepared for all 16 indexes,
// including those not in use.
MstpBridge VG_MstpBridge;
int32_t VG_MstpRunState;
uint32_t VG_MstpPortCount;
PortXstParam* PG_PortXstParam;
PortMstp* PG_PortMstp;
uint32_t* PG_PPState;
uint8_t VG_MstiCount;
uint16_t VG_MstpInstSet;
int32_t VG_MstpNextGroup;
uint32_t VG_MstpCistRecomputed;

namespace {

template <class T>
T* mstp_zalloc(uint32_t count) {
    void* p = sal_alloc(sizeof(T) * count, "Proto");
    if (p != nullptr) std::memset(p, 0, sizeof(T) * count);
    return static_cast<T*>(p);
}

// An MSTI's RootId stays zero, since only the CIST vector uses it; path costs and port ids start
// at zero for both.
void mstp_priority_of(MstpPriority* v, const MstpBridgeId& id, bool cist) {
    *v = MstpPriority{};
    v->RegionalRootId = id;
    v->DesignatedBridgeId = id;
    if (cist) v->RootId = id;
}

}  // namespace

const char* FG_MstpAllocPorts(uint32_t count) {
    // Releasing earlier arrays first keeps a repeated call from leaking them, and resets the count
    // to 0 before anything can fail.
    FG_MstpFreePorts();
    PG_PortXstParam = mstp_zalloc<PortXstParam>(count);
    PG_PortMstp = mstp_zalloc<PortMstp>(count);
    PG_PPState = mstp_zalloc<uint32_t>(count);
    const char* failed = PG_PortXstParam == nullptr ? "PortXstParam:MemoryAlloc Failed"
                         : PG_PortMstp == nullptr   ? "PortMstp:MemoryAlloc Failed"
                         : PG_PPState == nullptr    ? "VE_PPState:MemoryAlloc Failed"
                                                    : nullptr;
    // One failed array releases all three. The count is stored only on full success, so loops
    // bounded by it never index a null array.
    if (failed != nullptr) FG_MstpFreePorts();
    else VG_MstpPortCount = count;
    return failed;
}

void FG_MstpFreePorts() {
    sal_free(PG_PortXstParam);
    sal_free(PG_PortMstp);
    sal_free(PG_PPState);
    PG_PortXstParam = nullptr;
    PG_PortMstp = nullptr;
    PG_PPState = nullptr;
    VG_MstpPortCount = 0;
}

void FG_MstpBridgeDefaults(const uint8_t mac[6]) {
    MstpBridge& b = VG_MstpBridge;
    std::memset(&b, 0, sizeof b);
    b.cfgSelector = 0;
    // The name takes 10 bytes and strncpy fills the other 22 with NUL.
    std::strncpy(b.cfgName, "Region_One", sizeof b.cfgName);
    b.cfgRevision = 0;
    b.forceVersion = 3;
    b.maxHops = 7;
    b.migrateTime = 3;
    b.txHoldCount = 3;
    b.helloTime = 2;
    b.maxAge = 20;
    b.forwardDelay = 15;
    for (int k = 0; k < MSTP_TREES; ++k) {
        b.instTable[k].mstid = k == 0 ? 0 : MSTP_MSTID_UNUSED;
        MstpBridgeTree& t = b.tree[k];
        // An MSTI's extension is its instance index until it gets an MSTID.
        t.BridgeIdentifier.prio = k == 0 ? MSTP_CIST_PRIO_DEFAULT : uint16_t(0x1000 | k);
        std::memcpy(t.BridgeIdentifier.mac, mac, 6);
        mstp_priority_of(&t.BridgePriority, t.BridgeIdentifier, k == 0);
        t.BridgeTimes = MstpTimes{b.maxHops, 0, 0, 0, 0};
        if (k == 0) t.BridgeTimes = MstpTimes{b.maxHops, 0, b.maxAge, b.forwardDelay, b.helloTime};
        t.rootPriority = t.BridgePriority;
        t.rootTimes = t.BridgeTimes;
        t.rootPortId = 0;
    }
    VG_MstiCount = 0;
    // Bit 0 marks the CIST as present; FE_SetVidToMstId sets bit k for each MSTI it adds.
    VG_MstpInstSet = 1;
    VG_MstpCistRecomputed = 0;
}

void FG_MstpPortDefaults() {
    for (uint32_t p = 0; p < VG_MstpPortCount; ++p) {
        const uint16_t number = uint16_t(p + 1);
        for (int k = 0; k < MSTP_TREES; ++k) {
            const MstpBridgeTree& t = VG_MstpBridge.tree[k];
            XstPortRec& x = FG_MstpXst(int(p), k);
            x = XstPortRec{};
            x.pathCost = MSTP_PATH_COST_DEFAULT;
            if (k == 0) {
                x.portPrio = 128;
                x.extPathCost = MSTP_PATH_COST_DEFAULT;
                // For index 4 the port number is 5, so the CIST identifier is 0x8005 (priority 128
                // in the high byte) and the MSTI one 0x1005 (nibble 1 on top).
                x.portId = uint16_t(0x8000 | number);
            } else {
                x.portPrio = 1;
                x.mstid = uint16_t(k);
                x.portId = uint16_t(0x1000 | number);
            }
            x.portPriority = t.BridgePriority;
            x.designatedPriority = t.BridgePriority;
            x.designatedTimes = t.BridgeTimes;
            x.portTimes = t.BridgeTimes;
        }
        PortMstp& m = PG_PortMstp[p];
        m = PortMstp{};
        m.operPointToPointMAC = 1;
        m.portHelloTime = VG_MstpBridge.helloTime;
        m.helloWhen = VG_MstpBridge.helloTime;
        m.portNumber = uint16_t(p);
        // Starts as forced, so link duplex is not consulted until set_port_param selects the
        // automatic setting.
        PG_PPState[p] = 0;
    }
}
