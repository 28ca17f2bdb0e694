// LLDP: the configure-mode "lldp" commands (start and stop, the timers, the
// ports that send the management address) and the interface-mode ones (the
// port's admin state, notification and optional TLVs), with their
// running-configuration generators. The LLDP agent takes its own lock in
// every call.
#include <cstdint>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xcmd_tree.h"
#include "core/board_info.h"
#include "managers/uport_map.h"
#include "protocols/lldp/lldp.h"

namespace {

// The agent's defaults: a value equal to its default writes no line.
constexpr uint16_t kDefInterval = 30;
constexpr uint8_t kDefHold = 4;
constexpr uint8_t kDefFastStart = 3;
constexpr uint16_t kDefNotify = 5;
constexpr uint8_t kDefReinit = 2;
constexpr uint16_t kDefTxDelay = 2;
constexpr uint32_t kDefAdminState = 3;  // transmit and receive

constexpr const char* kNotRunning = "Warning : LLDP has disabled!";
constexpr const char* kTxDelayWarning = "Warning : Transmit delay should be less than (advertisement interval / 4) !";
constexpr const char* kProductWarning =
    "Warning : Advertisement Interval * Hold value) should be less or equal to 65535!";
constexpr const char* kSetTtlFailed = "Warning : FE_LLDP_SetTTL( adv_interval , char_val ) is failed!";

// Ports are numbered from 0 to lldp_ports() - 1 in the agent's calls and from 1 on the console and
// in port lists, so the callers convert with i + 1 or c - 1.
int lldp_ports() { return board_info.uport_count; }

// Argument ids of the configure-mode commands by action id.
struct timer_cmd {
    // arg is the slot of the command's value. The handler reads from it and the generator writes
    // to it, so one table keeps both on the same slot.
    int id, arg;
};
// Beside 48 and 66, these are the ids that the configure handler and generator accept. 38 is the
// one whose argument is a port list and not a number, and both leave it to the default branch of
// their switch.
constexpr timer_cmd kConfigArgs[] = {{148, 0}, {102, 1}, {76, 2}, {151, 3}, {8, 4}, {139, 5}, {38, 6}};

// Answers -1 for an unknown id. Slot 0 is a valid answer, so callers must test for less than zero.
int config_arg(int id) {
    for (const timer_cmd& c : kConfigArgs)
        if (c.id == id) return c.arg;
    return -1;
}

// Changes the advertisement interval and keeps the hold value. The new interval is checked against
// the stored settings first: the transmit delay may not exceed a quarter of it. With a delay of 2,
// interval 8 passes because 8 / 4 is 2, while 7 is refused because 7 / 4 rounds down to 1.
int adv_interval(uint32_t v) {
    uint16_t delay = 0;
    if (FE_LLDP_GetTxDelay(&delay) == 0 && delay > v / 4) {
        cons_printf("%s", kTxDelayWarning);
        return 0;
    }
    uint16_t interval = 0;
    uint8_t hold = 0;
    if (FE_LLDP_GetTTL(&interval, &hold) != 0) return 0;
    // The product must fit 16 bits. With hold 4, interval 16383 gives 65532 and passes, while
    // 16384 gives 65536 and is refused.
    if (v * hold > 65535) {
        cons_printf("%s", kProductWarning);
        return 0;
    }
    // Comes after the checks, so repeating the stored interval can still print a warning but
    // causes no write.
    if (v == interval) return 0;
    // The agent takes interval and hold as a pair, so the hold that was just read is passed back
    // unchanged.
    if (FE_LLDP_SetTTL(uint16_t(v), hold) != 0) cons_printf("%s", kSetTtlFailed);
    return 0;
}

// Counterpart of adv_interval: the interval stays and the hold changes. The delay rule does not
// involve the hold, so the product alone is checked. At interval 6553, hold 10 gives 65530 and
// passes, while 11 gives 72083 and is refused.
int hold_value(uint32_t h) {
    uint16_t interval = 0;
    uint8_t hold = 0;
    if (FE_LLDP_GetTTL(&interval, &hold) != 0) return 0;
    if (h * interval > 65535) {
        cons_printf("%s", kProductWarning);
        return 0;
    }
    if (h == hold) return 0;
    if (FE_LLDP_SetTTL(interval, uint8_t(h)) != 0) cons_printf("%s", kSetTtlFailed);
    return 0;
}

// A setting read, compared and written back: nothing when equal, the
// warning when the write fails.
template <class T>
int set_if_changed(uint32_t v, int (*get)(T*), int (*set)(T), const char* failed) {
    T now{};
    // Without the current value there is nothing to compare with, so a failed read ends the
    // command without a message.
    if (get(&now) != 0) return 0;
    if (now == v) return 0;
    if (set(T(v)) != 0) cons_printf("%s", failed);
    return 0;
}

// Guards the rule of adv_interval from the other side: at interval 30 the largest delay is 7. To
// go beyond that the interval has to be raised first, and to shorten the interval the delay has to
// be lowered first.
int tx_delay(uint32_t n) {
    uint16_t delay = 0, interval = 0;
    uint8_t hold = 0;
    if (FE_LLDP_GetTxDelay(&delay) != 0 || FE_LLDP_GetTTL(&interval, &hold) != 0) return 0;
    if (n > uint32_t(interval / 4)) {
        cons_printf("%s", kTxDelayWarning);
        return 0;
    }
    if (n == delay) return 0;
    if (FE_LLDP_SetTxDelay(uint16_t(n)) != 0) cons_printf("Warning : FE_LLDP_SetTxDelay(tx_delay ) is failed!");
    return 0;
}

// The list is the whole set: ports left out stop sending the address.
int mgmt_addr_ports(const upbmp* list) {
    for (int i = 0; i < lldp_ports(); ++i) {
        // A null list matches no port, so it turns the address off on all ports.
        const uint32_t wanted = list && upbmp_test(list, i + 1) ? 1 : 0;
        uint32_t now = 0;
        // A port that cannot be read is passed over like one that is already right, and the loop
        // goes on.
        if (FE_LLDP_GetPortEnableTxManAddr(uint16_t(i), &now) != 0 || now == wanted) continue;
        if (FE_LLDP_SetPortEnableTxManAddr(uint16_t(i), wanted) != 0)
            cons_printf("Warning :FE_LLDP_SetPortEnableTxManAddr(idx, (buf[idx]=='1')  is failed!");
    }
    return 0;
}

// ---------------------------------------------------------------- interface mode

// The optional TLVs by action id: the group's mask calls, its bit, and the
// keywords of its line.
struct tlv_cmd {
    // Interface-mode ids are numbered apart from the configure-mode ones: 38 is a TLV here and the
    // port list in kConfigArgs.
    int id;
    int (*get)(uint16_t, uint8_t*);
    int (*set)(uint16_t, uint8_t);
    // Counts within the mask of its own group, so 0x01 appears once in each group and must be used
    // with get and set of the same row.
    uint8_t bit;
};
constexpr tlv_cmd kTlvs[] = {
    {43, FE_LLDP_GetPortEnableTxTLVs, FE_LLDP_SetPortEnableTxTLVs, 0x01},
    {16, FE_LLDP_GetPortEnableTxTLVs, FE_LLDP_SetPortEnableTxTLVs, 0x02},
    {32, FE_LLDP_GetPortEnableTxTLVs, FE_LLDP_SetPortEnableTxTLVs, 0x04},
    {36, FE_LLDP_GetPortEnableTxTLVs, FE_LLDP_SetPortEnableTxTLVs, 0x08},
    {6, FE_LLDP_GetPortEnable8021TxTLVs, FE_LLDP_SetPortEnable8021TxTLVs, 0x01},
    {33, FE_LLDP_GetPortEnable8021TxTLVs, FE_LLDP_SetPortEnable8021TxTLVs, 0x02},
    {24, FE_LLDP_GetPortEnable8023TxTLVs, FE_LLDP_SetPortEnable8023TxTLVs, 0x01},
    {29, FE_LLDP_GetPortEnable8023TxTLVs, FE_LLDP_SetPortEnable8023TxTLVs, 0x02},
    {38, FE_LLDP_GetPortEnable8023TxTLVs, FE_LLDP_SetPortEnable8023TxTLVs, 0x04},
    {19, FE_LLDP_GetPortEnable8023TxTLVs, FE_LLDP_SetPortEnable8023TxTLVs, 0x08},
};
// Null for 27 and 9 as well, which are commands of their own and not TLVs; callers test those two
// ids before they treat null as an error.
const tlv_cmd* tlv_of(int id) {
    for (const tlv_cmd& t : kTlvs)
        if (t.id == id) return &t;
    return nullptr;
}

// Choice values of the interface commands.
enum : int {
    // The numbering runs on through the groups, so a choice that belongs to another command fails
    // the range check of each function below.
    STATE_TX = 0, STATE_RX = 1, STATE_TX_RX = 2, STATE_DISABLE = 3,  // admin states 1..4
    NOTIFY_ENABLE = 4, NOTIFY_DISABLE = 5,
    TLV_ENABLE = 6, TLV_DISABLE = 7,
};

// The agent's state is the choice plus one: STATE_DISABLE is 3 and is stored as 4.
// xcgen_interface_lldp subtracts the one again.
int port_state(uint16_t i, int choice) {
    if (choice < STATE_TX || choice > STATE_DISABLE) return XCMD_E_CHOICE;
    const uint32_t state = uint32_t(choice) + 1;
    uint32_t now = 0;
    if (FE_LLDP_GetPortAdminState(i, &now) != 0) return 0;
    if (now == state) {
        cons_printf("Warning : int_val == index ! ");
        return 0;
    }
    // Set whatever the port's link: a line restored while the port had no
    // link must not be lost. A change that took says nothing, as every
    // other command: a restore lists what a line printed as a warning.
    FE_LLDP_SetPortAdminState(i, state);
    return 0;
}

int port_notify(uint16_t i, int choice) {
    if (choice != NOTIFY_ENABLE && choice != NOTIFY_DISABLE) return XCMD_E_CHOICE;
    const uint32_t v = choice == NOTIFY_ENABLE ? 1 : 0;
    uint32_t now = 0;
    // The write is skipped only when the read worked and the value already matches. After a failed
    // read it still goes ahead, unlike in port_state.
    if (FE_LLDP_GetPortNotifyEnable(i, &now) == 0 && now == v) return 0;
    FE_LLDP_SetPortNotifyEnable(i, v);
    return 0;
}

// Changes one bit in a mask that the group's TLVs share. With mask 0x05, enabling bit 0x02 writes
// 0x07, and disabling bit 0x04 writes 0x01.
int port_tlv(uint16_t i, const tlv_cmd& t, int choice) {
    if (choice != TLV_ENABLE && choice != TLV_DISABLE) return XCMD_E_CHOICE;
    uint8_t mask = 0;
    // The mask starts at 0, so writing after a failed read would switch off the group's other
    // TLVs.
    if (t.get(i, &mask) != 0) return 0;
    mask = choice == TLV_ENABLE ? uint8_t(mask | t.bit) : uint8_t(mask & ~t.bit);
    t.set(i, mask);
    return 0;
}

}  // namespace

// Start and stop are handled first, as they take no argument and test the running state
// themselves. The other ids fetch their argument, require a running agent and then go to the
// function for their setting. Refusals that print a warning return 0; an unknown id or a bad
// argument returns its error code.
int xchandler_configure_lldp(int id, xcmd_ctx* ctx) {
    if (id == 48) {
        if (FE_LLDP_IsStarted() == 1)
            cons_printf("Warning : LLDP has enabled!");
        else if (FE_LLDP_Start() == 0)
            cons_printf("Warning : LLDP enable failed!");
        return 0;
    }
    if (id == 66) {
        if (FE_LLDP_IsStarted() == 1)
            FE_LLDP_Stop();
        else
            cons_printf("%s", kNotRunning);
        return 0;
    }
    const int arg = config_arg(id);
    if (arg < 0) return XCMD_E_ACTION_ID;
    uint32_t v = 0;
    upbmp* list = nullptr;
    // Fetched before the running test, so an argument error is reported even while LLDP is
    // stopped.
    if (int r = id == 38 ? xcmd_arg_get(ctx, arg, &list) : xcmd_arg_get(ctx, arg, &v)) return r;
    if (FE_LLDP_IsStarted() != 1) {
        cons_printf("%s", kNotRunning);
        return 0;
    }
    switch (id) {
    case 148: return adv_interval(v);
    case 76: return hold_value(v);
    case 102:
        return set_if_changed<uint8_t>(v, FE_LLDP_GetPortMedFastStartConfig, FE_LLDP_SetPortMedFastStartConfig,
                                       "Warning : FE_LLDP_SetPortMedFastStartConfig( fast_start_cnt) is failed!");
    case 151:
        return set_if_changed<uint16_t>(v, FE_LLDP_GetNotificationInterval, FE_LLDP_SetNotificationInterval,
                                        "Warning :FE_LLDP_SetNotificationInterval(notify_interval) is failed!");
    case 8:
        return set_if_changed<uint8_t>(v, FE_LLDP_GetReInitDelay, FE_LLDP_SetReInitDelay,
                                       "Warning :FE_LLDP_SetReInitDelay( reinit_delay) is failed!");
    case 139: return tx_delay(v);
    // Only 38 gets here: config_arg has refused ids outside its table, and the other six have
    // their own case.
    default: return mgmt_addr_ports(list);
    }
}

int xchandler_interface_lldp(int id, xcmd_ctx* ctx) {
    const tlv_cmd* tlv = tlv_of(id);
    if (id != 27 && id != 9 && !tlv) return XCMD_E_ACTION_ID;
    int choice = 0;
    // Slot 0 holds the admin state, slot 1 the notification, and slot 2 is shared by the TLV
    // commands.
    if (int r = xcmd_arg_get(ctx, id == 27 ? 0 : id == 9 ? 1 : 2, &choice)) return r;
    if (FE_LLDP_IsStarted() != 1) {
        cons_printf("Warning : LLDP don't enable!");
        return 0;
    }
    const int c = xc_iface_port(ctx);
    // xc_iface_port answers 0 when no port is recorded, so that case ends here too, before c - 1
    // is cast to an unsigned number.
    if (c < 1 || c > lldp_ports()) return 0;
    const auto i = uint16_t(c - 1);
    if (id == 27) return port_state(i, choice);
    if (id == 9) return port_notify(i, choice);
    return port_tlv(i, *tlv, choice);
}

// "lldp enable" first (the timer lines need LLDP running when restored),
// then each timer that differs from its default, then the ports that send
// the management address.
int xcgen_configure_lldp(int id, int, xcmd_ctx* ctx) {
    // Answering 0 writes the line as it stands, -2 writes no line.
    if (id == 48) return FE_LLDP_IsStarted() == 1 ? 0 : -2;
    if (id == 66) return -2;
    const int arg = config_arg(id);
    if (arg < 0) return XCMD_E_ACTION_ID;
    // The value and its default; a failed read writes nothing.
    uint32_t v = 0, def = 0;
    uint16_t interval = 0, word = 0;
    uint8_t hold = 0, w8 = 0;
    int r = 0;
    switch (id) {
    // The comma operator runs from left to right, so v is copied after the call has filled
    // interval. The error stays in r and suppresses the line after the switch.
    case 148: r = FE_LLDP_GetTTL(&interval, &hold), v = interval, def = kDefInterval; break;
    case 76: r = FE_LLDP_GetTTL(&interval, &hold), v = hold, def = kDefHold; break;
    case 102: r = FE_LLDP_GetPortMedFastStartConfig(&w8), v = w8, def = kDefFastStart; break;
    case 151: r = FE_LLDP_GetNotificationInterval(&word), v = word, def = kDefNotify; break;
    case 8: r = FE_LLDP_GetReInitDelay(&w8), v = w8, def = kDefReinit; break;
    case 139: r = FE_LLDP_GetTxDelay(&word), v = word, def = kDefTxDelay; break;
    default: {
        upbmp list{};
        // After this succeeds there is one way out of the branch, so the list is freed whether or
        // not a line was written.
        if (upbmp_alloc(&list, lldp_ports()) != 0) return XCMD_E_MEMORY;
        bool any = false;
        for (int i = 0; i < lldp_ports(); ++i) {
            uint32_t on = 0;
            if (FE_LLDP_GetPortEnableTxManAddr(uint16_t(i), &on) != 0 || !on) continue;
            upbmp_add(&list, i + 1);
            any = true;
        }
        r = any ? xcmd_gen_arg_get(ctx, arg, &list) : -2;
        upbmp_free(&list);
        return r;
    }
    }
    if (r != 0 || v == def) return -2;
    return xcmd_gen_arg_get(ctx, arg, &v);
}

int xcgen_interface_lldp(int id, int, xcmd_ctx* ctx) {
    const tlv_cmd* tlv = tlv_of(id);
    if (id != 27 && id != 9 && !tlv) return XCMD_E_ACTION_ID;
    const int p = xc_gen_port(ctx);
    if (p < 1 || p > lldp_ports()) return -2;
    const auto i = uint16_t(p - 1);
    // Means that no line is due. It has to be negative, since 0 is the choice STATE_TX.
    int choice = -1;
    if (id == 27) {
        uint32_t state = kDefAdminState;
        // Undoes the plus one of port_state, so a stored 4 is written as choice 3. The default
        // state, and a value outside 1 to 4, write no line.
        if (FE_LLDP_GetPortAdminState(i, &state) == 0 && state != kDefAdminState && state >= 1 && state <= 4)
            choice = int(state) - 1;
    } else if (id == 9) {
        uint32_t on = 0;
        if (FE_LLDP_GetPortNotifyEnable(i, &on) == 0 && on) choice = NOTIFY_ENABLE;
    } else {
        uint8_t mask = 0;
        if (tlv->get(i, &mask) == 0 && (mask & tlv->bit)) choice = TLV_ENABLE;
    }
    if (choice < 0) return -2;
    return xcmd_gen_arg_get(ctx, id == 27 ? 0 : id == 9 ? 1 : 2, &choice);
}
