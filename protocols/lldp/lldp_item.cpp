// The settings item "LLDP": whether the agent runs, its six global settings
// and six bytes per port, all read and applied through the management
// operations (which refuse while the agent is stopped, so a stopped agent
// saves zeros and returns to its defaults).
#include "core/board_info.h"
#include "core/settings_items.h"
#include "protocols/lldp/lldp_internal.h"

namespace {

constexpr unsigned kItemVersion = 1;
constexpr int kReserved = 18;

int item_ports() { return board_info.uport_count; }
int item_size() { return 6 * item_ports() + 32; }

void save_item(item_image& im) {
    const int n = item_ports();
    im.bytes("LLDP", 4);
    const bool on = FE_LLDP_IsStarted() != 0;
    im.u8(on ? 1 : 0);
    if (!on) {
        im.zeros(6 * n + 9);
        FG_LLDP_SetDefaultConfig(uint16_t(n));
        im.zeros(kReserved);
        return;
    }
    // A getter that refuses (the agent stopped meanwhile) leaves zeros.
    uint16_t interval = 0, delay = 0, notify = 0;
    uint8_t hold = 0, reinit = 0, fast = 0;
    FE_LLDP_GetTTL(&interval, &hold);
    FE_LLDP_GetTxDelay(&delay);
    FE_LLDP_GetReInitDelay(&reinit);
    FE_LLDP_GetNotificationInterval(&notify);
    FE_LLDP_GetPortMedFastStartConfig(&fast);
    im.u16(interval);
    im.u8(hold);
    im.u16(delay);
    im.u8(reinit);
    im.u16(notify);
    im.u8(fast);
    for (uint16_t p = 0; p < n; ++p) {
        uint32_t tx = 0, note = 0, med_note = 0, admin = 0;
        uint8_t tlvs = 0, dot1 = 0, dot3 = 0, med = 0;
        const bool tx_on = FE_LLDP_GetPortEnableTxManAddr(p, &tx) == 0 && tx == 1;
        const bool note_on = FE_LLDP_GetPortNotifyEnable(p, &note) == 0 && note == 1;
        const bool med_on = FE_LLDP_GetPortMedNotifyEnable(p, &med_note) == 0 && med_note == 1;
        im.u8(uint8_t((tx_on ? 1 : 0) | (note_on ? 2 : 0) | (med_on ? 4 : 0)));
        FE_LLDP_GetPortAdminState(p, &admin);
        FE_LLDP_GetPortEnableTxTLVs(p, &tlvs);
        FE_LLDP_GetPortEnable8021TxTLVs(p, &dot1);
        FE_LLDP_GetPortEnable8023TxTLVs(p, &dot3);
        FE_LLDP_GetPortEnableMedTxTLVs(p, &med);
        im.u8(uint8_t(admin));
        im.u8(tlvs);
        im.u8(dot1);
        im.u8(dot3);
        im.u8(med);
    }
    im.zeros(kReserved);
}

// The values go through the setters, whose refusals leave the value in
// force; the load goes on with the next field.
bool load_item(item_image& im) {
    char tag[4];
    im.get_bytes(tag, 4);
    if (!im.ok() || tag[0] != 'L' || tag[1] != 'L' || tag[2] != 'D' || tag[3] != 'P') return false;
    const int n = item_ports();
    if (im.get_u8() == 0) {
        if (FE_LLDP_IsStarted() == 1) FE_LLDP_Stop();
        FG_LLDP_SetDefaultConfig(uint16_t(n));
        return true;
    }
    if (FE_LLDP_IsStarted() == 0) FE_LLDP_Start();
    const uint16_t interval = im.get_u16();
    const uint8_t hold = im.get_u8();
    FE_LLDP_SetTTL(interval, hold);
    FE_LLDP_SetTxDelay(im.get_u16());
    FE_LLDP_SetReInitDelay(im.get_u8());
    FE_LLDP_SetNotificationInterval(im.get_u16());
    FE_LLDP_SetPortMedFastStartConfig(im.get_u8());
    for (uint16_t p = 0; p < n; ++p) {
        const uint8_t flags = im.get_u8();
        FE_LLDP_SetPortEnableTxManAddr(p, flags & 1);
        FE_LLDP_SetPortNotifyEnable(p, flags >> 1 & 1);
        FE_LLDP_SetPortMedNotifyEnable(p, flags >> 2 & 1);
        FE_LLDP_SetPortAdminState(p, im.get_u8());
        FE_LLDP_SetPortEnableTxTLVs(p, im.get_u8());
        FE_LLDP_SetPortEnable8021TxTLVs(p, im.get_u8());
        FE_LLDP_SetPortEnable8023TxTLVs(p, im.get_u8());
        FE_LLDP_SetPortEnableMedTxTLVs(p, im.get_u8());
    }
    return true;
}

}  // namespace

int FE_LLDP_Serializer(int op, const serialize_access* access) {
    FG_LLDP_DebugPrint(3, "%s: Configuration:%s\n", __func__,
                       op == SERIALIZE_OP_VERSION ? "Version" : op == SERIALIZE_OP_LOAD ? "Load" : "Save");
    return sized_item(op, access, kItemVersion, item_size(), save_item, load_item);
}
