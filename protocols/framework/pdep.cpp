// The platform-dependent layer of the protocol engines.
#include "protocols/framework/pdep.h"

#include <atomic>
#include <cstring>

#include "chip/cm.h"
#include "core/cursor.h"
#include "core/helpers.h"
#include "core/nvram.h"
#include "core/sal_appl.h"
#include "lport/bcmx_stg_rate.h"
#include "lport/bcmx_port_prop.h"
#include "lport/bcmx_tx.h"
#include "managers/uport_map.h"
#include "netservices/net_util.h"
#include "protocols/framework/proto_sup.h"
#include "protocols/framework/xbcmx.h"
#include "switchapi/stg.h"
#include "switchapi/vlan.h"

namespace {

// The address handed out while NVRAM has given no usable one, and the value the reset puts back.
constexpr uint8_t kStartMac[6] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
// The last address read from NVRAM; every writer writes the same bytes, in
// one go under the cache's own small lock.
uint8_t g_switch_mac[6] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
// Created on the first call and kept for the life of the process; C++ runs the initialiser of a
// local static once even when two threads arrive together.
sal_mutex_t mac_mutex() {
    static sal_mutex_t m = sal_mutex_create("pdep mac");
    return m;
}

// The port information of a user port; false when it has none.
bool port_info(int uport, bcm_port_info_t* info) {
    *info = bcm_port_info_t{};
    // The record is zeroed first, so after a failed lookup no field holds a leftover value.
    return bcmx_port_info_get(uport_lport(uport), info) >= 0;
}

}  // namespace

// Up needs both the enable and the link status. A port without information counts as down and the
// result is still 0, so the answer is in *up alone.
int FE_PdepGetPortLinkUp(int uport, int* up) {
    bcm_port_info_t info;
    *up = port_info(uport, &info) && info.enable && info.link_status ? 1 : 0;
    return 0;
}

int FE_PdepIsPortUp(int, int uport) {
    int up = 0;
    FE_PdepGetPortLinkUp(uport, &up);
    return up;
}

// A port without information counts as half duplex.
int FE_PdepIsPortFullDuplex(int, int uport) {
    bcm_port_info_t info;
    return port_info(uport, &info) && info.duplex ? 1 : 0;
}

// The group and the port change places in the call below; the per-port form passes -1 as its
// group.
int FE_PdepSetStgPortState(int uport, int stg, int state) { return FE_ProtoSupSetStpState(stg, uport, state); }
int FE_PdepSetPortStpState(int, int uport, int state) { return FE_PdepSetStgPortState(uport, -1, state); }

// RSTP calls these on its state changes; the switch state itself follows
// FE_PdepSetPortStpState, so they have nothing to do.
int FE_PdepDisableLearning(int, int) { return 0; }
int FE_PdepEnableLearning(int, int) { return 0; }
int FE_PdepDisableForwarding(int, int) { return 0; }
int FE_PdepEnableForwarding(int, int) { return 0; }

int FE_PdepFlushPortFdb(int, int uport) { return bcmx_l2_addr_delete_by_port(uport_lport(uport), 0); }

// An unset or empty et1macaddr falls back to et0macaddr. The text is parsed into a local array, so
// a missing or malformed address leaves the cache as it was and the caller gets the last good
// address, or 00:00:00:00:00:01 if there was none.
int FE_PdepGetSwitchMac(int, uint8_t mac[6]) {
    const char* text = nvram_get("et1macaddr");
    if (text == nullptr || *text == '\0') text = nvram_get("et0macaddr");
    uint8_t parsed[6];
    sal_mutex_guard g(mac_mutex());
    if (text && net_util_macaddr_parse(text, parsed) == 0) std::memcpy(g_switch_mac, parsed, 6);
    std::memcpy(mac, g_switch_mac, 6);
    return 0;
}

void FE_PdepSwitchMacReset() {
    sal_mutex_guard g(mac_mutex());
    std::memcpy(g_switch_mac, kStartMac, 6);
}

// Adds from the last byte with carry: a last byte of 0xFE plus 3 gives 0x101, so 0x01 is stored
// and 1 goes on to byte 4. The loop ends once nothing is carried, and a carry out of byte 1 is
// dropped.
void FE_PdepMacAddOffset(uint8_t mac[6], int offset) {
    uint32_t carry = uint32_t(offset);
    for (int i = 5; i >= 1 && carry; --i) {
        const uint32_t sum = mac[i] + carry;
        mac[i] = uint8_t(sum);
        carry = sum >> 8;
    }
}

// The port's address is computed afresh from the switch address on each call; offset 0 yields the
// switch address itself.
int FE_PdepGetPortMac(int unit, int offset, uint8_t mac[6]) {
    FE_PdepGetSwitchMac(unit, mac);
    FE_PdepMacAddOffset(mac, offset);
    return 0;
}

int FE_PdepGetTime(uint32_t out[2]) {
    out[0] = sal_time();
    out[1] = sal_time_usecs() % 1000000;
    return 0;
}

// Returns a packet the caller owns until FE_PdepSendFrame takes it over, or null with nothing left
// allocated. Fills in the buffer fields of info, but not its addresses, which the caller must set
// before sending.
bcm_pkt_t* FE_PdepAllocFrame(FrameInfo* info, int uport, int payload_len, int kind) {
    const int hdr = kind == PDEP_FRAME_LLC || kind == PDEP_FRAME_LLC2 ? PDEP_LLC_HDR_LEN : PDEP_ETH_HDR_LEN;
    const int used = payload_len + hdr;
    // Short frames are padded to the minimum before the FCS room is added: an LLC payload of 35
    // uses 52 bytes, is raised to 60 and gets a 64-byte buffer.
    const int size = (used > PDEP_MIN_FRAME ? used : PDEP_MIN_FRAME) + PDEP_FCS_LEN;
    int unit = 0;
    bcm_port_t port = 0;
    // Looked up before anything is allocated, as the data buffer belongs to a unit and a bad port
    // then needs no cleanup.
    if (bcmx_lport_to_unit_port(uport_lport(uport), &unit, &port) != 0) return nullptr;
    auto* pkt = static_cast<bcm_pkt_t*>(sal_alloc(sizeof(bcm_pkt_t), "rx alloc pkt"));
    if (pkt == nullptr) return nullptr;
    std::memset(pkt, 0, sizeof *pkt);
    auto* buf = static_cast<uint8_t*>(soc_cm_salloc(unit, size, "rx alloc data"));
    if (buf == nullptr) {
        sal_free(pkt);
        return nullptr;
    }
    // Bytes past the payload go out as padding, so they must not carry old memory contents.
    std::memset(buf, 0, size_t(size));
    pkt->inline_blk = {buf, size};
    // The block list points into the packet itself; a bytewise copy of the packet would still
    // refer to the original.
    pkt->data_blocks = &pkt->inline_blk;
    pkt->block_count = 1;
    pkt->unit = uint8_t(unit);
    pkt->len = uint16_t(size);
    pkt->tx_pbmp = bcm_pbmp_t(1) << port;  // out of that one port, untagged
    pkt->tx_upbmp = pkt->tx_pbmp;
    pkt->tx_upbmp_alt = 0;
    info->buffer = buf;
    info->payload = buf + hdr;
    info->B_FrameLen = uint16_t(size);
    info->payload_len = uint16_t(payload_len);
    return pkt;
}

// Works backwards from the payload: with it at offset 17 the LLC bytes go to 14..16, the length to
// 12..13 and the addresses to 0..11. A payload that starts earlier, as in a plain Ethernet frame,
// is refused.
bool FE_PdepBuildLlcFrame(FrameInfo* info, uint8_t sap) {
    if (info->payload < info->buffer + PDEP_LLC_HDR_LEN) return false;
    frame_writer w(info->buffer, info->B_FrameLen);
    const size_t llc_at = size_t(info->payload - info->buffer) - 3;
    w.seek(llc_at - 2);
    // The 802.3 length counts the three LLC bytes, so 35 becomes 38. The sum is stored back in
    // info, so build a frame only once.
    info->payload_len = uint16_t(info->payload_len + 3);
    w.put_be16(info->payload_len);
    w.put_u8(sap);
    w.put_u8(sap);
    w.put_u8(0x03);
    w.seek(0);
    w.put_bytes(info->dst, 6);
    w.put_bytes(info->src, 6);
    return w.ok();
}

// Has the shape of the packet's completion callback. The data goes first because the block list is
// reached through the packet.
void FE_PdepFreeFrame(int unit, bcm_pkt_t* pkt, void*) {
    for (int i = 0; i < pkt->block_count; ++i)
        if (pkt->data_blocks[i].data) soc_cm_sfree(unit, pkt->data_blocks[i].data);
    sal_free(pkt);
}

// Takes ownership of the packet on each path: a failed build or send frees it here, a successful
// send leaves that to the callback.
void FE_PdepSendFrame(FrameInfo* info, uint8_t sap, bcm_pkt_t* pkt) {
    if (info->B_FrameLen > PDEP_MAX_FRAME_NO_FCS)
        sal_user_assert_fail("PF_FrameInfo->B_FrameLen <= (EN_MAX_ETH_FRAME_LEN - EN_ETH_FCS_LEN)", __FILE__, __LINE__);
    if (!FE_PdepBuildLlcFrame(info, sap)) {
        FE_PdepFreeFrame(pkt->unit, pkt, nullptr);
        return;
    }
    // Must be set before the send, since the packet may be finished and released by the time
    // bcmx_tx returns.
    pkt->call_back = FE_PdepFreeFrame;
    // The mask is applied before the OR, so a bit of PDEP_TX_FLAGS within 0xF0 stays set.
    pkt->flags = (pkt->flags & ~uint32_t(0xF0)) | PDEP_TX_FLAGS;
    if (bcmx_tx(pkt, 0) < 0) {
        sal_printf("bcmx_tx failed");
        FE_PdepFreeFrame(pkt->unit, pkt, nullptr);
    }
}

// Swapping is its own inverse, so both directions share it: 0x1234 becomes 0x3412. The swap is
// unconditional, which suits a little-endian host.
uint16_t FE_PdepNtohs(uint16_t v) { return util_swap16(v); }
uint16_t FE_PdepHtons(uint16_t v) { return util_swap16(v); }
uint32_t FE_PdepNtohl(uint32_t v) { return util_swap32(v); }
uint32_t FE_PdepHtonl(uint32_t v) { return util_swap32(v); }

int FE_PdepStgCountGet(int* count) { return bcmx_stg_count_get(count); }
int FE_PdepStgDefaultGet(int* stg) { return bcmx_stg_default_get(stg); }
int FE_PdepStgCreate(int stg) { return bcmx_stg_create_id(stg); }
int FE_PdepStgDestroy(int stg) { return bcmx_stg_destroy(stg); }

namespace {
// When the default group cannot be read, no group counts as the default and the VLAN calls below
// go ahead.
bool is_default_stg(int stg) {
    int def = -1;
    return FE_PdepStgDefaultGet(&def) >= 0 && def == stg;
}
}  // namespace

// A request for the default group is silently skipped, here and in the removal.
void FE_PdepStgVlanAdd(int stg, uint16_t vid) {
    if (!is_default_stg(stg)) bcmx_stg_vlan_add(stg, vid);
}
void FE_PdepStgVlanRemove(int stg, uint16_t vid) {
    if (!is_default_stg(stg)) bcmx_stg_vlan_remove(stg, vid);
}

// A failed VLAN query also returns 0, with the bitmap left all zero. The check against 4096 keeps
// each bit inside the 512 bytes.
int FE_PdepGetVlanBitmap(uint8_t bitmap[PDEP_VLAN_BITMAP_BYTES]) {
    std::memset(bitmap, 0, PDEP_VLAN_BITMAP_BYTES);
    bcm_vlan_data_t* list = nullptr;
    int count = 0;
    if (bcm_vlan_list(0, &list, &count) < 0) return 0;
    for (int i = 0; i < count; ++i)
        if (list[i].vlan_tag < 4096) bitmap_set(bitmap, list[i].vlan_tag);
    // The list was allocated by bcm_vlan_list and is released here on behalf of the caller.
    bcm_vlan_list_destroy(0, list, count);
    return 0;
}

int FE_PdepAddNewGroup(uint16_t vid, const uint8_t mac[6]) { return xbcmx_mcast_addr_add(vid, mac); }
