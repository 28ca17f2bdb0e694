// The settings items "mstp" (running state, MST configuration, VLAN map,
// bridge priorities, port parameters per instance) and "mstp_extend" (max
// age, forward delay, max hops). Both read the engine through its API when
// saved and apply stored values through the same API when loaded, so every
// value passes the API's checks again. Multi-byte fields are little-endian.
#include <cstring>
#include <vector>

#include "core/board_info.h"
#include "core/cursor.h"
#include "protocols/stp/mstp.h"
#include "protocols/stp/mstp_data.h"

namespace {

constexpr int ITEM_VERSION = SERIALIZE_VERSION(1);
// Bytes that do not depend on the port count: run flag 1, revision 2, name 32, fifteen MSTIs of 2
// + 512, and sixteen bridge priorities of 2, so 35 + 7710 + 32 = 7777.
constexpr int MSTP_FIXED = 7777;
// One flag byte, a 4-byte external cost, and a 4-byte cost plus 1-byte priority for each of
// sixteen trees: 1 + 4 + 80 = 85.
constexpr int MSTP_PER_PORT = 85;
// Only the first five bytes carry values; the rest is written as zeros.
constexpr int EXTEND_SIZE = 1004;
constexpr int VLAN_BYTES = 512;

int port_count() { return board_info.uport_count; }
int mstp_size() { return MSTP_FIXED + MSTP_PER_PORT * port_count(); }

// Stopping or saving while stopped leaves no VLAN map behind.
void forget_map() {
    VG_MstiCount = 0;
    std::memset(VG_MstpBridge.instVlans, 0, sizeof VG_MstpBridge.instVlans);
}

int save_mstp(const serialize_access* a) {
    const int n = port_count();
    std::vector<uint8_t> buf(static_cast<size_t>(mstp_size()), 0);
    if (!FE_Mstp_IsEnabled()) {
        // The record stays all zeros, so its first byte reads back as stopped.
        forget_map();
        return a->put_bytes(buf.data(), int(buf.size())) ? int(buf.size()) : 0;
    }
    frame_writer w(buf.data(), buf.size());
    w.put_u8(1);
    // Static storage keeps the large VLAN maps off the stack, but makes this function unfit for
    // concurrent calls.
    static MstpConfigInfo cfg;
    FE_Mstp_GetMstConfig(&cfg);
    w.put_le16(uint16_t(cfg.revision));
    w.put_bytes(cfg.name, MSTP_NAME_MAX);
    // Tree 0 is not stored, as it holds whatever no MSTI claims. A missing instance is saved with
    // MSTID 0xFFFF, the low half of 0xFFFFFFFF.
    for (int k = 1; k < MSTP_TREES; ++k) {
        uint32_t mstid = 0;
        FE_Mstp_GetInstMstId(k, &mstid);
        w.put_le16(uint16_t(mstid));
        w.put_bytes(cfg.instVlans[k], VLAN_BYTES);
    }
    for (int k = 0; k < MSTP_TREES; ++k) {
        MstpBridgeInfo b{};
        FE_Mstp_GetBridgeParam(k, &b);
        // The priority is the top four bits of the bridge identifier: 0x8001 is stored as 0x8000,
        // or 32768. A missing instance leaves `b` zeroed and stores 0.
        w.put_le16(uint16_t((b.bridgeId[0] << 8 | b.bridgeId[1]) & 0xF000));
    }
    // Read once and kept, because the flags and the external costs are stored in two separate runs
    // over the ports.
    std::vector<MstpPortInfo> cist(static_cast<size_t>(n));
    for (int p = 0; p < n; ++p) {
        MstpPortInfo& i = cist[size_t(p)];
        i = MstpPortInfo{};
        FE_Mstp_GetPortInstParam(p, 0, &i);
        w.put_u8(uint8_t((i.adminEdge ? 0x1 : 0) | (i.adminP2P == 1 ? 0x2 : 0) | (i.adminP2P == 2 ? 0x4 : 0) |
                         (i.mcheck ? 0x8 : 0)));
    }
    for (int p = 0; p < n; ++p) w.put_le32(cist[size_t(p)].extPathCost);
    for (int k = 0; k < MSTP_TREES; ++k)
        for (int p = 0; p < n; ++p) {
            MstpPortInfo i{};
            FE_Mstp_GetPortInstParam(p, k, &i);
            w.put_le32(i.pathCost);
            // MSTI priorities are stored at full scale, as FE_Mstp_ConfigPortInstParam expects
            // them: 8 << 4 is 128.
            w.put_u8(uint8_t(k == 0 ? i.priority : i.priority << 4));
        }
    if (!w.ok()) return 0;
    return a->put_bytes(buf.data(), int(buf.size())) ? int(buf.size()) : 0;
}

// Fields must be read in exactly the order save_mstp writes them. Results of the API calls are
// ignored, so one refused value does not stop the rest.
int load_mstp(const serialize_access* a) {
    const int n = port_count();
    std::vector<uint8_t> buf(static_cast<size_t>(mstp_size()), 0);
    if (!a->get_bytes(buf.data(), int(buf.size()))) return 0;
    frame_reader r(buf.data(), buf.size());
    const bool run = r.get_u8() & 1;
    if (run != bool(FE_Mstp_IsEnabled())) {
        if (!run) {
            forget_map();
            FE_Mstp_Disable();
        } else {
            // Must come before any value is applied, since the setters refuse while the engine is
            // not running.
            FE_Mstp_Enable();
        }
    }
    if (!run) return int(buf.size());
    const int revision = r.get_le16();
    char name[MSTP_NAME_MAX + 1] = {};
    r.get_bytes(name, MSTP_NAME_MAX);
    FE_Mstp_ConfigRegion(name, revision);
    // Ascending order matters: the engine accepts only the next free instance number. The bitmap
    // is read even for an unused instance, to keep the reader in step.
    for (int k = 1; k < MSTP_TREES; ++k) {
        const uint16_t mstid = r.get_le16();
        uint8_t bitmap[VLAN_BYTES];
        r.get_bytes(bitmap, VLAN_BYTES);
        FE_Mstp_ConfigInstVlanBitmap(bitmap, k, mstid);
    }
    // Has to follow the VLAN maps, because a priority is refused for an instance that does not
    // exist yet.
    for (int k = 0; k < MSTP_TREES; ++k) FE_Mstp_ConfigBridgePriority(r.get_le16(), k);
    for (int p = 0; p < n; ++p) {
        const uint8_t f = r.get_u8();
        // Indexed by bits 1 and 2 of the flags: 0x4 gives index 2 and so the value 2. Both bits
        // set, which saving never produces, leaves the setting alone.
        static constexpr int p2p[4] = {0, 1, 2, MSTP_UNCHANGED};
        FE_Mstp_ConfigPortParam(p, MSTP_UNCHANGED, f & 0x1, MSTP_UNCHANGED, p2p[(f >> 1) & 0x3], (f >> 3) & 0x1);
    }
    for (int p = 0; p < n; ++p)
        FE_Mstp_ConfigPortInstParam(p, MSTP_UNCHANGED, MSTP_UNCHANGED, int(r.get_le32()), 0);
    for (int k = 0; k < MSTP_TREES; ++k)
        for (int p = 0; p < n; ++p) {
            const int cost = int(r.get_le32());
            const int prio = r.get_u8();
            // The external cost is passed as unchanged: an MSTI would be refused with one, and
            // tree 0 keeps the value applied just above. A missing instance was saved with cost 0,
            // which the range check rejects.
            FE_Mstp_ConfigPortInstParam(p, prio, cost, MSTP_UNCHANGED, k);
        }
    return int(buf.size());
}

int save_extend(const serialize_access* a) {
    uint8_t buf[EXTEND_SIZE] = {};
    MstpBridgeInfo b{};
    // If the engine is stopped the read fails and zeros are saved.
    FE_Mstp_GetBridgeParam(0, &b);
    frame_writer w(buf, sizeof buf);
    w.put_le16(b.maxAge);
    w.put_le16(b.forwardDelay);
    w.put_u8(b.maxHops);
    return a->put_bytes(buf, EXTEND_SIZE) ? EXTEND_SIZE : 0;
}

int load_extend(const serialize_access* a) {
    uint8_t buf[EXTEND_SIZE] = {};
    if (!a->get_bytes(buf, EXTEND_SIZE)) return 0;
    frame_reader r(buf, sizeof buf);
    const int maxAge = int16_t(r.get_le16());
    MstpBridgeInfo b{};
    // Only values that differ are applied. Zeros saved while stopped are refused by the adapter's
    // ranges, as max age must be 6 to 40.
    FE_Mstp_GetBridgeParam(0, &b);
    const int u = MSTP_UNCHANGED;
    // One value at a time, so each passes the adapter's checks on its own.
    if (maxAge != b.maxAge) FE_Mstp_ConfigBridgeParam(maxAge, u, u, u, u, u);
    const int forwardDelay = int16_t(r.get_le16());
    if (forwardDelay != b.forwardDelay) FE_Mstp_ConfigBridgeParam(u, u, forwardDelay, u, u, u);
    const int maxHops = r.get_u8();
    if (maxHops != b.maxHops) FE_Mstp_ConfigBridgeParam(u, u, u, u, maxHops, u);
    return EXTEND_SIZE;
}

}  // namespace

// Load and save return the record size, or 0 on failure. Any other operation gets the size, which
// grows with the port count: 28 ports need 7777 + 85 * 28 = 10157 bytes.
int FL_MstpConfigHandler(int op, const serialize_access* access) {
    switch (op) {
        case SERIALIZE_OP_VERSION: return ITEM_VERSION;
        case SERIALIZE_OP_LOAD: return load_mstp(access);
        case SERIALIZE_OP_SAVE: return save_mstp(access);
        default: return mstp_size();
    }
}

int FL_MstpExtendConfigHandler(int op, const serialize_access* access) {
    switch (op) {
        case SERIALIZE_OP_VERSION: return ITEM_VERSION;
        case SERIALIZE_OP_LOAD: return load_extend(access);
        case SERIALIZE_OP_SAVE: return save_extend(access);
        default: return EXTEND_SIZE;
    }
}
