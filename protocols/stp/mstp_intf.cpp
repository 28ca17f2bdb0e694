// The MSTP management API: engine setters that post configuration events
// under MSTPLOCK, readers that copy from the engine's records, and the
// adapters the pages, commands and settings items call with plain values.
#include <cstring>

#include "core/helpers.h"
#include "core/log.h"
#include "core/sal.h"
#include "protocols/framework/pdep.h"
#include "protocols/framework/proto_sup.h"
#include "protocols/framework/xbcmx.h"
#include "protocols/stp/mstp.h"
#include "protocols/stp/mstp_engine.h"
#include "protocols/stp/mstp_lock.h"
#include "protocols/stp/mstp_main.h"

namespace {

// Upper bound for both path costs, shared by the setter and the adapter so that the two agree.
constexpr const char* kModule = "mstp_intf";
constexpr int32_t PATH_COST_MAX = 200000000;

bool running() { return VG_MstpRunState == MSTP_RUNNING; }

// An instance is usable when it is in range, not above VG_MstiCount, and has its bit in
// VG_MstpInstSet. The range test comes first because the shift needs a small non-negative count.
// With VG_MstiCount at 2, instance 3 fails even if its bit is set.
int FL_ValidateInstNum(int inst) {
    if (inst < 0 || inst >= MSTP_TREES || inst > VG_MstiCount || !(VG_MstpInstSet & (1u << inst))) return MSTP_E_INST;
    return 0;
}

// Both bounds are inclusive, and MSTP_UNCHANGED passes whatever the range, so optional settings
// can go through the same test.
bool unchanged_or(int v, int lo, int hi) { return v == MSTP_UNCHANGED || (v >= lo && v <= hi); }

// Copies the record into a fresh block and posts it as configuration event
// `code`, with MSTPLOCK held by the caller; the handler has applied it when
// this returns.
template <class T>
int FL_EnqueueConfEvent(const T& record, int code) {
    auto* block = static_cast<T*>(sal_alloc(sizeof(T), "Proto"));
    if (block == nullptr) return MSTP_E_NO_MEMORY;
    // A byte copy, so T has to stay a plain record without owning members.
    std::memcpy(block, &record, sizeof(T));
    const int r = FG_MstpPost(MSTP_QUEUE_CONFIG, code, 0, 0, block, 0);
    return r == 0 ? 0 : r;
}

// Runs `check` and, when it passes, posts the record, all under MSTPLOCK.
template <class T, class Check>
int guarded_set(const T& record, int code, Check check) {
    // The pointer is tested before the guard because without a lock object there is nothing to
    // take.
    if (VG_MstpLock == nullptr) return MSTP_E_NOT_RUNNING;  // module not started
    MSTP_LOCK_GUARD(kModule);
    // The run state is read under the lock and the lock is kept through the post, so what `check`
    // compares against cannot be changed by another lock holder before the event is handled.
    if (!running()) return MSTP_E_NOT_RUNNING;
    if (int r = check()) return r;
    return FL_EnqueueConfEvent(record, code);
}

// The sign test must come first: the cast would turn a negative port into a huge unsigned number.
bool port_valid(int port) { return port >= 0 && uint32_t(port) < VG_MstpPortCount; }

// The VLANs first..last exist in the switch and belong to no MSTI but `own`.
int vlans_free(const VidParam& v, int own) {
    // Only MSTIs are searched, from 1 upwards, so a VLAN that still sits in tree 0 counts as free.
    // Passing -1 as `own` exempts no MSTI at all.
    if (v.first < 1 || v.last > MSTP_VID_LAST || v.first > v.last) return MSTP_E_VLAN;
    uint8_t exists[PDEP_VLAN_BITMAP_BYTES];
    FE_PdepGetVlanBitmap(exists);
    for (int vid = v.first; vid <= v.last; ++vid) {
        if (!bitmap_test(exists, vid)) return MSTP_E_VLAN;
        for (int k = 1; k <= VG_MstiCount; ++k)
            if (k != own && bitmap_test(VG_MstpBridge.instVlans[k], vid)) return MSTP_E_VLAN;
    }
    return 0;
}

// Range callback for the list parser: 0 accepts a VLAN range, -1 refuses it.
int FL_MstpVlanRangeCheck(int first, int last) { return first >= 1 && last <= 4095 ? 0 : -1; }

// The bitmap has one bit for each VLAN ID 0 to 4095, hence 512 bytes. It is cleared before the
// null test, so a missing list leaves it empty rather than uninitialised.
int parse_vlans(const char* list, uint8_t bitmap[512]) {
    std::memset(bitmap, 0, 512);
    if (list == nullptr) return MSTP_E_VLAN_LIST;
    return list_parse_to_bitmap(list, bitmap, 1, 4095, 1, FL_MstpVlanRangeCheck) == 0 ? 0 : MSTP_E_VLAN_LIST;
}

enum MapMode { MAP_ADD, MAP_REMOVE };

// `counter` is the number of VLANs already mapped in the current walk. While it is 0 the step
// tries to create the instance with this VLAN. MSTP_E_SAME_INST means the instance already exists
// with the same MSTID, so the VLAN is added to it instead. After the first success every later
// VLAN goes straight to the add. Removal ignores the counter.
int FL_MstpVlanMapStep(VidParam v, int counter, MapMode mode) {
    if (mode == MAP_REMOVE) return FE_Mstp_DeleteVlan(v);
    if (counter == 0) {
        const int r = FE_Mstp_SetVidToMstId(v);
        if (r != MSTP_E_SAME_INST) return r;
    }
    return FE_Mstp_AddVlanToInst(v);
}

// Maps every VLAN set in `bitmap` (bits from..to) one at a time: 479, 453
// and 468 end the walk at once; other failures are remembered.
struct MapResult {
    int stop = 0;  // the result that ended the walk, or 0
    // Also passed to FL_MstpVlanMapStep as its counter, so it decides whether the next VLAN may
    // still create the instance.
    int applied = 0;
    bool failed = false;
    // Stays 0 when no bit is set, so an empty bitmap reads as success to a caller that returns it.
    int last = 0;
};

MapResult map_bitmap(const uint8_t* bitmap, int from, int to, int inst, int mstid) {
    MapResult res;
    for (int v = from; v <= to; ++v) {
        if (!bitmap_test(bitmap, v)) continue;
        // Each VLAN is its own range of one, so a refused VLAN does not take its neighbours with
        // it. An `inst` of -1 becomes 255 in the cast and is refused by the setter with
        // MSTP_E_INST.
        const int r = FL_MstpVlanMapStep(VidParam{uint8_t(inst), uint16_t(mstid), uint16_t(v), uint16_t(v)},
                                         res.applied, MAP_ADD);
        res.last = r;
        // These results concern the engine, the instance or its group rather than this one VLAN,
        // so trying the rest is pointless. VLANs mapped earlier in the walk are not undone.
        if (r == MSTP_E_NOT_RUNNING || r == MSTP_E_INST || r == MSTP_E_STG) {
            res.stop = r;
            return res;
        }
        if (r == 0) ++res.applied;
        else res.failed = true;
    }
    return res;
}

}  // namespace

// ---------------------------------------------------------------- engine setters

int FE_Mstp_SetBridgePriority(BridgePrioParam param) {
    // Tree 0 takes the priority at full scale, in steps of 4096 up to 61440, while an MSTI takes
    // only the step number 0 to 15. The same level is therefore 32768 for tree 0 and 8 for an
    // MSTI.
    return guarded_set(param, 0, [&] {
        if (int r = FL_ValidateInstNum(param.inst)) return r;
        if (param.inst == 0) return param.priority >= 0 && param.priority <= 61440 && param.priority % 4096 == 0
                                       ? 0
                                       : int(MSTP_E_BRIDGE_PRIO);
        return param.priority >= 0 && param.priority <= 15 ? 0 : int(MSTP_E_BRIDGE_PRIO);
    });
}

int FE_Mstp_SetBridgeConfigId(const ConfParam* param) {
    // Has to precede guarded_set, whose argument already dereferences the pointer.
    if (param == nullptr) return MSTP_E_NAME;
    return guarded_set(*param, 1, [&] {
        // strnlen stops at the end of the field, so a name without a terminator is not read past
        // the array.
        if (strnlen(param->name, sizeof param->name) > MSTP_NAME_MAX) return int(MSTP_E_NAME);
        // The cast folds negative values into the refused range, leaving 0 to 65535 besides
        // MSTP_UNCHANGED.
        if (param->revision != MSTP_UNCHANGED && uint32_t(param->revision) >= 65536) return int(MSTP_E_REVISION);
        return 0;
    });
}

int FE_Mstp_SetBridgeParam(BridgeParam param) {
    return guarded_set(param, 2, [&] {
        if (param.txHoldCount != MSTP_UNCHANGED && param.txHoldCount < 1) return int(MSTP_E_HOLD_COUNT);
        if (!unchanged_or(param.helloTime, 1, 10)) return int(MSTP_E_HELLO_MAX_AGE);
        if (param.helloTime != MSTP_UNCHANGED) {
            // A new hello time is checked against the max age that will apply: the one in this
            // call, or the stored one if max age is left unchanged. Hello 10 needs a max age of at
            // least 2 * 10 + 2 = 22, so with a stored 20 it is refused.
            const int maxAge = param.maxAge != MSTP_UNCHANGED ? param.maxAge : VG_MstpBridge.maxAge;
            if (maxAge < 2 * param.helloTime + 2) return int(MSTP_E_HELLO_MAX_AGE);
        }
        if (!unchanged_or(param.maxHops, 1, 40)) return int(MSTP_E_MAX_HOPS);
        if (param.migrateTime != MSTP_UNCHANGED && param.migrateTime < 1) return int(MSTP_E_MIGRATE);
        // Version 1 is refused because the protocol has no such version; the adapter narrows the
        // choice further to 0, 2 and 3.
        if (param.forceVersion != MSTP_UNCHANGED && (param.forceVersion < 0 || param.forceVersion == 1))
            return int(MSTP_E_FORCE_VERSION);
        return 0;
    });
}

int FE_Mstp_SetPortParam(PortParam param) {
    // Only the port number is tested here; the flags and the hello time have their ranges checked
    // in FE_Mstp_ConfigPortParam.
    return guarded_set(param, 3, [&] { return port_valid(param.port) ? 0 : int(MSTP_E_PORT); });
}

int FE_Mstp_SetPortInstParam(PortInstParam param) {
    return guarded_set(param, 4, [&] {
        if (!port_valid(param.port)) return int(MSTP_E_PORT);
        if (int r = FL_ValidateInstNum(param.inst)) return r;
        if (!unchanged_or(param.pathCost, 1, PATH_COST_MAX)) return int(MSTP_E_PATH_COST);
        if (!unchanged_or(param.extPathCost, 1, PATH_COST_MAX)) return int(MSTP_E_PATH_COST);
        if (param.priority == MSTP_UNCHANGED) return 0;
        // As with bridge priorities, tree 0 uses full scale (0 to 240 in steps of 16) and an MSTI
        // the step number 0 to 15, so 128 for tree 0 matches 8 for an MSTI.
        const bool ok = param.inst == 0 ? param.priority >= 0 && param.priority <= 240 && param.priority % 16 == 0
                                        : param.priority >= 0 && param.priority <= 15;
        return ok ? 0 : int(MSTP_E_PORT_PRIO);
    });
}

// Creates an MSTI with its first VLANs. For an instance that exists it changes nothing and only
// reports whether the MSTID matches, which FL_MstpVlanMapStep uses to choose between creating and
// adding.
int FE_Mstp_SetVidToMstId(VidParam param) {
    return guarded_set(param, 6, [&] {
        if (param.mstid == 0 || param.mstid > MSTP_VID_LAST) return int(MSTP_E_INST);
        if (param.inst < 1 || param.inst > 15) return int(MSTP_E_INST);
        if (FL_ValidateInstNum(param.inst) == 0)
            return VG_MstpBridge.instTable[param.inst].mstid == param.mstid ? int(MSTP_E_SAME_INST) : int(MSTP_E_INST);
        // Instances are created in sequence without gaps: with VG_MstiCount at 2 only instance 3
        // can be new, and 4 is refused.
        if (param.inst > VG_MstiCount + 1) return int(MSTP_E_INST);
        if (int r = vlans_free(param, -1)) return r;
        // This check has a side effect, creating the group in the switch, so it comes after all
        // the others: a request refused for its VLANs or instance leaves no group behind.
        if (FE_PdepStgCreate(VG_MstpNextGroup) < 0) return int(MSTP_E_STG);
        return 0;
    });
}

int FE_Mstp_AddVlanToInst(VidParam param) {
    return guarded_set(param, 14, [&] {
        if (param.mstid == 0) return int(MSTP_E_INST);
        if (int r = FL_ValidateInstNum(param.inst)) return r;
        // The caller must name the MSTID the instance already has; adding VLANs cannot rename it.
        if (VG_MstpBridge.instTable[param.inst].mstid != param.mstid) return int(MSTP_E_INST);
        // The instance itself is exempt, so adding a VLAN it already holds is not an error.
        return vlans_free(param, param.inst);
    });
}

int FE_Mstp_DeleteVlan(VidParam param) {
    return guarded_set(param, 13, [&] {
        // The range test guards the table index that follows it. The MSTID in the request is not
        // compared, which is why FE_Mstp_RemoveInstVlans can pass 0.
        if (param.inst >= MSTP_TREES || VG_MstpBridge.instTable[param.inst].mstid == 0) return int(MSTP_E_INST);
        if (int r = FL_ValidateInstNum(param.inst)) return r;
        if (param.first < 1 || param.last > MSTP_VID_LAST || param.first > param.last) return int(MSTP_E_VLAN);
        // The whole range must belong to the instance; one foreign VLAN refuses the request before
        // any is removed.
        for (int v = param.first; v <= param.last; ++v)
            if (!bitmap_test(VG_MstpBridge.instVlans[param.inst], v)) return int(MSTP_E_VLAN);
        return 0;
    });
}

// Unlike the setters above, this edits the engine's records directly under the lock instead of
// posting an event.
int mstp_instance_destroy(int inst) {
    {
        if (VG_MstpLock == nullptr) return MSTP_E_NOT_RUNNING;
        MSTP_LOCK_GUARD(kModule);
        if (!running()) return MSTP_E_NOT_RUNNING;
        // Only the highest MSTI can go. Removing one from the middle would break the gapless
        // numbering that FL_ValidateInstNum and FE_Mstp_SetVidToMstId depend on.
        if (inst < 1 || inst != VG_MstiCount) return MSTP_E_INST;
        MstpBridge& b = VG_MstpBridge;
        // The instance's VLANs fall back to tree 0, so each stays mapped to some tree.
        for (int v = 0; v <= MSTP_VID_LAST; ++v) {
            if (!bitmap_test(b.instVlans[inst], v)) continue;
            bitmap_clear(b.instVlans[inst], v);
            bitmap_set(b.instVlans[0], v);
        }
        // Steps back with the instance count, so the next creation asks for a group number one
        // lower.
        VG_MstpNextGroup -= 1;
        VG_MstiCount = uint8_t(VG_MstiCount - 1);
        VG_MstpInstSet = uint16_t(VG_MstpInstSet & ~(1u << inst));
        // The digest covers the VLAN mapping, so it must be computed after the VLANs have moved.
        FE_SetConfigDigest(b.cfgDigest);
        FE_PdepStgDestroy(b.instTable[inst].stgId);
        b.instTable[inst].mstid = MSTP_MSTID_UNUSED;
    }
    // Runs after the inner block has closed, when the guard has already released the lock.
    FL_MstpRestartPorts();
    return 0;
}

// ---------------------------------------------------------------- readers

int FE_Mstp_GetBridgeParam(int inst, MstpBridgeInfo* info) {
    if (VG_MstpLock == nullptr) return MSTP_E_NOT_RUNNING;  // module not started
    MSTP_LOCK_GUARD(kModule);
    if (!running()) return MSTP_E_NOT_RUNNING;
    if (int r = FL_ValidateInstNum(inst)) return r;
    const MstpBridge& b = VG_MstpBridge;
    const MstpBridgeTree& t = b.tree[inst];
    *info = MstpBridgeInfo{};
    info->forceVersion = b.forceVersion;
    info->maxHops = b.maxHops;
    info->txHoldCount = b.txHoldCount;
    info->helloTime = b.helloTime;
    info->maxAge = b.maxAge;
    info->migrateTime = b.migrateTime;
    info->forwardDelay = b.forwardDelay;
    std::memcpy(info->name, b.cfgName, sizeof b.cfgName);
    info->revision = b.cfgRevision;
    info->formatSelector = b.cfgSelector;
    FG_MstpPutId(info->bridgeId, t.BridgeIdentifier);
    // For an MSTI this field keeps the zeros from the clearing above; only tree 0 has a CIST root.
    if (inst == 0) FG_MstpPutId(info->cistRootId, t.rootPriority.RootId);
    FG_MstpPutId(info->regionalRootId, t.rootPriority.RegionalRootId);
    info->intRootPathCost = t.rootPriority.IntRootPathCost;
    info->extRootPathCost = t.rootPriority.ExtRootPathCost;
    info->rootPortId = t.rootPortId;
    return 0;
}

int FE_Mstp_GetMstConfig(MstpConfigInfo* info) {
    if (VG_MstpLock == nullptr) return MSTP_E_NOT_RUNNING;  // module not started
    MSTP_LOCK_GUARD(kModule);
    if (!running()) return MSTP_E_NOT_RUNNING;
    const MstpBridge& b = VG_MstpBridge;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->name, b.cfgName, sizeof b.cfgName);
    info->revision = b.cfgRevision;
    info->formatSelector = b.cfgSelector;
    std::memcpy(info->digest, b.cfgDigest, 16);
    // Counts tree 0 as well, so three MSTIs give 4.
    info->treeCount = uint8_t(VG_MstiCount + 1);
    std::memcpy(info->instVlans, b.instVlans, sizeof b.instVlans);
    return 0;
}

// `info` carries the request in as well as the answer out: reqPort and reqInst must be set by the
// caller, which is why the record is not cleared here.
int FE_GetPortParam(MstpPortInfo* info) {
    if (VG_MstpLock == nullptr) return MSTP_E_NOT_RUNNING;  // module not started
    MSTP_LOCK_GUARD(kModule);
    if (!running()) return MSTP_E_NOT_RUNNING;
    const int p = info->reqPort;
    if (!port_valid(p)) return MSTP_E_PORT;
    if (int r = FL_ValidateInstNum(info->reqInst)) return r;
    const PortMstp& m = PG_PortMstp[p];
    const XstPortRec& x = FG_MstpXst(p, info->reqInst);
    info->macEnabled = m.portEnabled;
    info->operEdge = m.operEdge;
    // A stored state of 2 is reported as it is; for the others the operational value, 0 or 1, is
    // given instead.
    info->adminP2P = PG_PPState[p] == 2 ? 2 : m.operPointToPointMAC;
    info->operP2P = m.operPointToPointMAC;
    info->mcheck = m.mcheck;
    info->helloTime = m.portHelloTime;
    info->adminEdge = m.AdminEdge;
    info->priority = x.portPrio;
    info->pathCost = x.pathCost;
    info->extPathCost = info->reqInst == 0 ? x.extPathCost : 0;
    info->portId = x.portId;
    // 0 is reserved for a disabled port, so the engine's own states are shifted up by one:
    // portState 0 on an enabled port reads as 1.
    info->state = m.portEnabled ? uint32_t(1 + x.portState) : 0;
    info->role = uint32_t(x.role);
    const MstpPriority& v = x.portPriority;
    // Tree 0 reports the root of the whole network, an MSTI the root inside its region.
    FG_MstpPutId(info->designatedRoot, info->reqInst == 0 ? v.RootId : v.RegionalRootId);
    // The cost comes from the port's own designated priority when it has the designated role and
    // from the stored port priority otherwise. The root, bridge and port identifiers are taken
    // from the port priority in both cases.
    const MstpPriority& c = x.role == EN_ROLE_DESIGNATED ? x.designatedPriority : x.portPriority;
    info->designatedCost = info->reqInst == 0 ? c.ExtRootPathCost : c.IntRootPathCost;
    FG_MstpPutId(info->designatedBridge, v.DesignatedBridgeId);
    info->designatedPort = v.DesignatedPortId;
    return 0;
}

int FE_Mstp_RestoreDefaults() {
    VG_MstiCount = 0;
    int def = 1;
    // A failed query may have written to `def`, so the fallback group 1 is set again.
    if (FE_PdepStgDefaultGet(&def) < 0) def = 1;
    VG_MstpDefaultGroup = def;
    FL_SetDefaults();
    return 0;
}

// ---------------------------------------------------------------- adapters

int FE_Mstp_ConfigRegion(const char* name, int revision) {
    if (name == nullptr || std::strlen(name) > MSTP_NAME_MAX) return MSTP_E_NAME;
    ConfParam c{};
    // The terminator is not copied; the zero-initialised record supplies the bytes after the name.
    std::memcpy(c.name, name, std::strlen(name));
    // Only the low 16 bits count, so 65536 becomes 0 and the setter's range check cannot fail on
    // the revision.
    c.revision = revision & 0xFFFF;
    const int r = FE_Mstp_SetBridgeConfigId(&c);
    FL_MstpRestartPorts();
    return r;
}

int FE_Mstp_ConfigBridgePriority(int priority, int inst) {
    // -1 passes this test but is refused later by the setter's instance check.
    if (inst < -1 || inst > 15) return MSTP_E_INST;
    // Callers give full scale for every instance; the cast also rejects negative values.
    if (priority != MSTP_UNCHANGED && (uint32_t(priority) > 61440 || priority % 4096 != 0)) return MSTP_E_PARAM;
    // Converts to the step number the setter expects for an MSTI: 32768 >> 12 is 8.
    if (inst != 0) priority >>= 12;
    return FE_Mstp_SetBridgePriority(BridgePrioParam{int8_t(inst), priority});
}

// Forward delay and the 6 to 40 range of max age are checked only here, not in the setter. Hello
// time is tested in both places with different results: 11 gives MSTP_E_HELLO here. The setter
// still compares hello time with max age.
int FE_Mstp_ConfigBridgeParam(int maxAge, int helloTime, int forwardDelay, int forceVersion, int maxHops,
                              int txHoldCount) {
    if (!unchanged_or(forwardDelay, 4, 30)) return MSTP_E_FWD_DELAY;
    if (!unchanged_or(helloTime, 1, 10)) return MSTP_E_HELLO;
    if (!unchanged_or(maxAge, 6, 40)) return MSTP_E_MAX_AGE;
    if (forceVersion != MSTP_UNCHANGED && forceVersion != 0 && forceVersion != 2 && forceVersion != 3)
        return MSTP_E_FORCE_VERSION;
    if (!unchanged_or(maxHops, 1, 40)) return MSTP_E_MAX_HOPS;
    // The migrate time is not offered to callers, so it is passed as unchanged.
    return FE_Mstp_SetBridgeParam(BridgeParam{int8_t(forceVersion), int8_t(maxHops), int8_t(txHoldCount),
                                              int16_t(helloTime), int16_t(maxAge), int8_t(MSTP_UNCHANGED),
                                              int16_t(forwardDelay)});
}

namespace {
int FL_MstpSetPortParamRec(PortParam rec) { return FE_Mstp_SetPortParam(rec); }
int FL_MstpSetPortInstParamRec(PortInstParam rec) { return FE_Mstp_SetPortInstParam(rec); }
bool flag_or_unchanged(int v) { return v == 0 || v == 1 || v == MSTP_UNCHANGED; }
}  // namespace

int FE_Mstp_ConfigPortParam(int port, int helloTime, int adminEdge, int status, int adminP2P, int mcheck) {
    if (!flag_or_unchanged(adminEdge) || !flag_or_unchanged(status)) return MSTP_E_PARAM;
    // adminP2P has a third value, 2, besides the two flag values.
    if (!flag_or_unchanged(adminP2P) && adminP2P != 2) return MSTP_E_PARAM;
    if (!flag_or_unchanged(mcheck)) return MSTP_E_PARAM;
    if (!unchanged_or(helloTime, 1, 10)) return 0;
    return FL_MstpSetPortParamRec(
        PortParam{int16_t(port), status, adminP2P, mcheck, int16_t(helloTime), adminEdge});
}

int FE_Mstp_ConfigPortInstParam(int port, int priority, int pathCost, int extPathCost, int inst) {
    if (inst < -1 || inst > 15) return MSTP_E_INST;
    if (!unchanged_or(pathCost, 1, PATH_COST_MAX)) return MSTP_E_PATH_COST;
    // An external path cost exists only for tree 0, so for any other instance the caller must pass
    // MSTP_UNCHANGED.
    if (extPathCost != MSTP_UNCHANGED && (extPathCost < 1 || extPathCost > PATH_COST_MAX || inst != 0))
        return MSTP_E_PATH_COST;
    if (inst == -1) return MSTP_E_PARAM;
    if (priority != MSTP_UNCHANGED && (uint32_t(priority) > 240 || priority % 16 != 0)) return MSTP_E_PRIO_STEP;
    // MSTP_UNCHANGED must not be scaled, or it could stop being recognised; a real priority of 128
    // becomes 8.
    if (inst != 0 && priority != MSTP_UNCHANGED) priority /= 16;
    return FL_MstpSetPortInstParamRec(
        PortInstParam{int16_t(port), int16_t(inst), int16_t(priority), pathCost, extPathCost});
}

int FE_Mstp_GetPortInstParam(int port, int inst, MstpPortInfo* info) {
    const int master = xbcmx_trunk_master_port(&cvar_switch, port);
    // A trunk member is read through its master port, and info->port tells the caller which port
    // the values belong to.
    if (master >= 0) port = master;
    if (inst < -1 || inst > 15) return MSTP_E_INST;
    info->port = uint16_t(port);
    info->reqPort = uint16_t(port);
    info->reqInst = int16_t(inst);
    return FE_GetPortParam(info);
}

int FE_Mstp_ConfigInstVlans(const char* list, int inst, int mstid) {
    if (inst < 0 || inst > 15 || mstid < 1 || mstid > MSTP_VID_LAST) return MSTP_E_INST;
    // An MSTID may belong to one instance only. The instance itself is skipped, so VLANs can be
    // added under its present MSTID.
    for (int k = 0; k <= VG_MstiCount; ++k)
        if (k != inst && VG_MstpBridge.instTable[k].mstid == mstid) return MSTP_E_INST;
    uint8_t bitmap[512];
    if (int r = parse_vlans(list, bitmap)) return r;
    const MapResult res = map_bitmap(bitmap, 1, 4095, inst, mstid);
    if (res.stop) return res.stop;
    // A single refused VLAN, or a list that maps nothing, makes the whole call report MSTP_E_VLAN.
    if (res.applied == 0 || res.failed) return MSTP_E_VLAN;
    FL_MstpRestartPorts();
    return 0;
}

int FE_Mstp_RemoveInstVlans(int inst, const char* list) {
    if (inst < 0 || inst > 15) return MSTP_E_INST;
    uint8_t bitmap[512];
    if (int r = parse_vlans(list, bitmap)) return r;
    // Both counts are taken before anything is removed. An instance holding 10, 20 and 30 can lose
    // 10 and 20 (2 < 3), but a list of all three is refused. Listed VLANs count even when the
    // instance does not hold them.
    int held = 0, listed = 0;
    for (int v = 1; v <= 4095; ++v) {
        held += bitmap_test(VG_MstpBridge.instVlans[inst], v);
        listed += bitmap_test(bitmap, v);
    }
    // An instance always keeps at least one VLAN.
    if (held == 0 || listed >= held) return MSTP_E_VLAN;
    int processed = 0, last = 0;
    for (int v = 1; v <= 4095; ++v) {
        if (!bitmap_test(bitmap, v)) continue;
        // Neither the MSTID 0 nor the counter 0 matters here, since removal uses neither.
        last = FL_MstpVlanMapStep(VidParam{uint8_t(inst), 0, uint16_t(v), uint16_t(v)}, 0, MAP_REMOVE);
        if (last == MSTP_E_NOT_RUNNING || last == MSTP_E_INST) return last;
        ++processed;
    }
    if (processed > 0) FL_MstpRestartPorts();
    return last;
}

int FE_Mstp_ConfigInstVlanBitmap(const uint8_t bitmap[512], int inst, int mstid) {
    if (inst < -1 || inst > 15 || mstid > MSTP_VID_LAST || mstid < 0) return MSTP_E_INST;
    // The walk starts at bit 0, unlike the list form. VLAN 0 is outside the setter's range, so a
    // set bit 0 counts as a failure without ending the walk.
    const MapResult res = map_bitmap(bitmap, 0, 4095, inst, mstid);
    if (res.stop) return res.stop;
    if (res.applied > 0) FL_MstpRestartPorts();
    return res.failed ? int(MSTP_E_VLAN) : res.last;
}

// The result is 0 in every case; an instance that does not exist is shown by the value 0xFFFFFFFF
// instead.
int FE_Mstp_GetInstMstId(int inst, uint32_t* mstid) {
    if (inst == 0) *mstid = 0;
    else if (inst < 0 || inst > VG_MstiCount) *mstid = 0xFFFFFFFF;
    else *mstid = VG_MstpBridge.instTable[inst].mstid;
    return 0;
}

int FE_Mstp_GetInstTable(MstpInstTable* table) {
    if (VG_MstpLock == nullptr) return MSTP_E_NOT_RUNNING;  // module not started
    MSTP_LOCK_GUARD(kModule);
    if (!running()) return MSTP_E_NOT_RUNNING;
    std::memset(table, 0, sizeof *table);
    // Keeps the loop inside the tables even if the count were to reach MSTP_TREES.
    const int highest = VG_MstiCount < MSTP_TREES ? VG_MstiCount : MSTP_TREES - 1;
    table->highest = uint8_t(highest);
    for (int k = 0; k <= highest; ++k) {
        table->mstid[k] = k == 0 ? 0 : VG_MstpBridge.instTable[k].mstid;
        std::memcpy(table->vlans[k], VG_MstpBridge.instVlans[k], MSTP_VLAN_BYTES);
    }
    return 0;
}

int FE_Mstp_GetRegionName(char name[MSTP_NAME_MAX + 1]) {
    if (!running()) return MSTP_E_NOT_RUNNING;
    std::memcpy(name, VG_MstpBridge.cfgName, MSTP_NAME_MAX);
    // A name of full length leaves no terminator among the copied bytes, so the buffer needs the
    // one extra byte.
    name[MSTP_NAME_MAX] = '\0';
    return 0;
}

int FE_Mstp_GetRegionRevision(uint32_t* revision) {
    if (!running()) return MSTP_E_NOT_RUNNING;
    *revision = VG_MstpBridge.cfgRevision;
    return 0;
}
