// The agent's control surface: the boot-time tables, start and stop, and
// the checked getters and setters of the global and per-port settings.
#include <cstring>

#include "core/board_info.h"
#include "lport/bcmx_notify.h"
#include "protocols/lldp/lldp_internal.h"

// Sets up the per-port tables and the API lock at boot, brings the LLDP engine up and down, and
// reads or changes its settings in the shared `lldp` object. Setup must succeed before a start
// can, and the final teardown stops a running engine before it frees the tables. The checked
// getters and setters trace, take the API guard, let lldp_refuse test state, port and pointer, and
// then take DataLock where they touch shared settings. They answer 0 for success, -17 when the
// engine is not running and -4 for a bad argument, whereas a start answers 1 for success.
int lldp_refuse(const lldp_refusals& r, const char* fn, int p, bool pointers_given) {
    // The engine's own threads run while the tables live, also through the
    // stop (its shutdown LLDPDUs read the local data after Started is 0).
    if (lldp.Started.load() != 1 && !FL_LLDP_InEngineThread()) {
        FG_LLDP_DebugPrint(2, r.not_started, fn, p);
        return -17;
    }
    // A negative p stands for a setting without a port, so the global members pass -1 and skip
    // this test. Ports count from 0: with NumPorts at 26, port 25 passes and 26 is refused.
    if (p >= 0 && uint32_t(p) >= lldp.NumPorts) {
        FG_LLDP_DebugPrint(2, r.bad_port, fn, p);
        return -4;
    }
    if (!pointers_given) {
        FG_LLDP_DebugPrint(2, r.bad_pointer, fn, p);
        return -4;
    }
    return 0;
}

namespace {

// Setup sizes the tables from this count and a start hands the same count to FG_LLDP_Init, so both
// must keep using it or port indexes could run past the tables.
uint16_t board_ports() { return uint16_t(board_info.uport_count); }

// One global setting copied out under DataLock after the common checks.
template <class T>
int get_global(const char* fn, const char* trace, T* out, T LldpGlobal::*field) {
    FG_LLDP_DebugPrint(3, trace, fn);
    lldp_api_guard api;
    // Checked before DataLock is taken, because that semaphore need not exist while the agent is
    // down: FE_LLDP_UnInit destroys it and leaves a null pointer.
    if (const int rv = lldp_refuse(LLDP_REFUSE_GLOBAL, fn, -1, out != nullptr)) return rv;
    lldp_sem_guard g(lldp.DataLock);
    *out = lldp.*field;
    return 0;
}

// One global setting stored under DataLock when `ok` accepts it; refused
// with `invalid` otherwise.
template <class T>
int set_global(const char* fn, const char* trace, T value, T LldpGlobal::*field, bool ok, const char* invalid) {
    FG_LLDP_DebugPrint(3, trace, fn);
    lldp_api_guard api;
    if (const int rv = lldp_refuse(LLDP_REFUSE_GLOBAL, fn, -1, true)) return rv;
    lldp_sem_guard g(lldp.DataLock);
    // The caller worked out `ok` from the value alone, and it is looked at only after the state
    // check, so a bad value on a stopped agent gives -17 and not -4. A limit that depends on
    // another setting can't use this helper, since it would be computed outside DataLock; SetTTL
    // and SetTxDelay do their own tests for that reason.
    if (!ok) {
        FG_LLDP_DebugPrint(2, invalid, fn);
        return -4;
    }
    lldp.*field = value;
    return 0;
}

// The refusal texts of the AdminStatus and NotifyEnable members.
constexpr lldp_refusals kRefuseAdmin = {"%s: 802.1AB not Started\n", "%s: Invalid Port Number passed (%d)\n",
                                        "%s: Invalid parameter passed\n"};

// Per-port counterpart of get_global. lldp_refuse has bounded p before PortConfig is indexed, and
// the refusal texts come from the caller.
template <class T>
int get_port(const char* fn, const char* trace, const lldp_refusals& r, uint16_t p, T* out,
             T LldpPortConfig::*field) {
    FG_LLDP_DebugPrint(3, trace, fn, p);
    lldp_api_guard api;
    if (const int rv = lldp_refuse(r, fn, p, out != nullptr)) return rv;
    lldp_sem_guard g(lldp.DataLock);
    *out = lldp.PortConfig[p].*field;
    return 0;
}

// Stores the value as it comes, so a caller that needs a mask or a range applies it first. T is
// deduced from both the value and the field, and the two must agree exactly: that is why the mask
// setters cast, as `mask & 0x0F` is an int and would not compile against a uint8_t field.
template <class T>
int set_port(const char* fn, const char* trace, const lldp_refusals& r, uint16_t p, T value,
             T LldpPortConfig::*field) {
    FG_LLDP_DebugPrint(3, trace, fn, p);
    lldp_api_guard api;
    if (const int rv = lldp_refuse(r, fn, p, true)) return rv;
    lldp_sem_guard g(lldp.DataLock);
    lldp.PortConfig[p].*field = value;
    return 0;
}

}  // namespace

// Returns 1 when both tables and the lock have been set up, 0 when an allocation fails. The old
// pointers are overwritten unseen, so a second call needs FE_LLDP_UnInit before it.
int FL_LLDP_Setup() {
    FG_LLDP_DebugPrint(3, "%s: Initializing 802.1AB\n", "FE_LLDP_Init");
    const uint16_t n = board_ports();
    lldp.NumPorts = 0;
    lldp.Started = 0;
    lldp.PortConfig = static_cast<LldpPortConfig*>(FG_LLDP_Alloc(sizeof(LldpPortConfig) * n));
    if (lldp.PortConfig == nullptr) {
        FG_LLDP_DebugPrint(0, "%s: Failed to allocate memory for Port configuration\n", "FE_LLDP_Init");
        return 0;
    }
    std::memset(lldp.PortConfig, 0, sizeof(LldpPortConfig) * n);
    // One bit per port, rounded up to whole octets: 24 ports take 3 octets, 26 take 4.
    lldp.TxEnablePorts = static_cast<uint8_t*>(FG_LLDP_Alloc((n + 7) / 8));
    if (lldp.TxEnablePorts == nullptr) {
        FG_LLDP_DebugPrint(0, "%s: Failed to allocate memory for ManagementAdress configuration\n", "FE_LLDP_Init");
        // The port table is given back and its pointer cleared, so that FE_LLDP_Start sees the
        // failed setup and refuses to run.
        FG_LLDP_Free(lldp.PortConfig);
        lldp.PortConfig = nullptr;
        return 0;
    }
    std::memset(lldp.TxEnablePorts, 0, (n + 7) / 8);
    lldp.ApiLock = sal_sem_create("LLDP_LOCK", sal_sem_BINARY, 1);
    FG_LLDP_SetDefaultConfig(n);
    return 1;
}

// Drops the result of the setup; a failed allocation shows later, when FE_LLDP_Start finds no
// table and returns 0.
void FE_LLDP_Init() { FL_LLDP_Setup(); }

// Holds ApiLock for the whole start, so a start and a stop can't interleave. Each step that fails
// undoes the ones before it in reverse order and returns 0.
int FE_LLDP_Start() {
    FG_LLDP_DebugPrint(3, "%s: Starting 802.1AB\n", __func__);
    // Without the boot-time tables there is nothing to start.
    if (lldp.ApiLock == nullptr || lldp.PortConfig == nullptr) return 0;
    lldp_sem_guard api(lldp.ApiLock);
    if (FG_LLDP_Init(board_ports()) != 0) {
        FG_LLDP_DebugPrint(2, "%s: Failed to Initialize 802.1AB\n", __func__);
        return 0;
    }
    // Reception is opened after FG_LLDP_Init, so that an arriving frame finds the engine
    // initialised.
    if (FG_LLDP_PacketStart() != 0) {
        FG_LLDP_DebugPrint(2, "%s: Failed to register for 802.1AB packet reception\n", __func__);
        FG_LLDP_UnInit();
        return 0;
    }
    if (bcmx_linkscan_register(FG_LLDP_LinkScanHandler) != 0) {
        FG_LLDP_DebugPrint(2, "%s: Failed to register for Port status change notification\n", __func__);
        FG_LLDP_PacketStop();
        FG_LLDP_UnInit();
        return 0;
    }
    return 1;
}

// Undoes the start in reverse: link notices and packets are cut off before the engine goes. A
// failed step is traced and the rest still run, and the result is 0 on every path, so a caller
// can't learn of a failure from it.
int FE_LLDP_Stop() {
    FG_LLDP_DebugPrint(3, "%s: Stopping 802.1AB\n", __func__);
    if (lldp.ApiLock == nullptr) return 0;
    lldp_sem_guard api(lldp.ApiLock);
    if (bcmx_linkscan_unregister(FG_LLDP_LinkScanHandler) != 0)
        FG_LLDP_DebugPrint(2, "%s: Failed to un-register for Port status change notification\n", __func__);
    if (FG_LLDP_PacketStop() != 0)
        FG_LLDP_DebugPrint(2, "%s: Failed to un-register 802.1AB from packet reception\n", __func__);
    // Here 0 means failure, the opposite of the two calls above.
    if (FG_LLDP_UnInit() == 0) FG_LLDP_DebugPrint(2, "%s: Failed to Un-Initialize 802.1AB\n", __func__);
    return 0;
}

int FE_LLDP_UnInit() {
    FG_LLDP_DebugPrint(3, "%s: Un-Initializing 802.1AB\n", __func__);
    // Must come before the tables and semaphores go. The stop takes and releases ApiLock within
    // its own call, so this method must not hold that lock around it.
    if (FE_LLDP_IsStarted()) FE_LLDP_Stop();
    if (lldp.PortConfig) FG_LLDP_Free(lldp.PortConfig);
    if (lldp.TxEnablePorts) FG_LLDP_Free(lldp.TxEnablePorts);
    lldp.PortConfig = nullptr;
    lldp.TxEnablePorts = nullptr;
    if (lldp.ApiLock) sal_sem_destroy(lldp.ApiLock);
    lldp.ApiLock = nullptr;
    // DataLock outlives every start so that a late timer handler finds it;
    // it goes with the agent.
    if (lldp.DataLock) sal_sem_destroy(lldp.DataLock);
    lldp.DataLock = nullptr;
    lldp.NumPorts = 0;
    lldp.LocalChanged = 0;
    lldp.RemTableStats = LldpRemTableStats{};
    lldp.RemChangeCallback = nullptr;
    lldp.TopoChangeCallback = nullptr;
    return 1;
}

// Reads the flag without a lock, so the answer can be out of date by the time the caller acts on
// it.
uint32_t FE_LLDP_IsStarted() { return lldp.Started.load(); }

// Only raises the flag under DataLock; nothing is sent from here.
int FE_LLDP_SetLocalInfoChanged() {
    FG_LLDP_DebugPrint(3, "%s: Setting Local Info Changed\n", __func__);
    lldp_api_guard api;
    if (const int rv = lldp_refuse(LLDP_REFUSE_GLOBAL, __func__, -1, true)) return rv;
    lldp_sem_guard g(lldp.DataLock);
    lldp.LocalChanged = 1;
    return 0;
}

// ---------------------------------------------------------------- global settings

int FE_LLDP_SetTTL(uint16_t interval, uint8_t hold) {
    FG_LLDP_DebugPrint(3, "%s: Setting TTL\n", __func__);
    lldp_api_guard api;
    if (const int rv = lldp_refuse(LLDP_REFUSE_GLOBAL, __func__, -1, true)) return rv;
    // The limits involve TxDelay, so the tests and the two stores share one hold of DataLock.
    // Otherwise a concurrent FE_LLDP_SetTxDelay could slip in between and leave a delay above a
    // quarter of the interval.
    lldp_sem_guard g(lldp.DataLock);
    const char* invalid = nullptr;
    // Interval and multiplier each have a range, and their product must also fit 16 bits: 32768
    // with 2 passes both ranges but gives 65536 and is refused. An interval of 30 is accepted
    // while TxDelay is at most 7 (30 / 4, rounded down).
    if (interval < 5 || interval > 32768) invalid = "%s: Invalid MsgTxInterval\n";
    else if (hold < 2 || hold > 10) invalid = "%s: Invalid MsgTxHoldMultiplier\n";
    else if (uint32_t(interval) * hold > 65535 || interval / 4 < lldp.TxDelay)
        invalid = "%s: Invalid Parameters passed\n";
    if (invalid) {
        FG_LLDP_DebugPrint(2, invalid, __func__);
        return -4;
    }
    lldp.MsgTxInterval = interval;
    lldp.MsgTxHoldMultiplier = hold;
    return 0;
}

int FE_LLDP_GetTTL(uint16_t* interval, uint8_t* hold) {
    FG_LLDP_DebugPrint(3, "%s: Getting TTL\n", __func__);
    lldp_api_guard api;
    // Both pointers are folded into one flag, so neither value is written when either pointer is
    // null.
    if (const int rv = lldp_refuse(LLDP_REFUSE_GLOBAL, __func__, -1, interval && hold)) return rv;
    lldp_sem_guard g(lldp.DataLock);
    *interval = lldp.MsgTxInterval;
    *hold = lldp.MsgTxHoldMultiplier;
    return 0;
}

int FE_LLDP_SetTxDelay(uint16_t delay) {
    FG_LLDP_DebugPrint(3, "%s: Setting Tx Delay\n", __func__);
    lldp_api_guard api;
    if (const int rv = lldp_refuse(LLDP_REFUSE_GLOBAL, __func__, -1, true)) return rv;
    lldp_sem_guard g(lldp.DataLock);
    const char* invalid = nullptr;
    // Keeps the same rule as FE_LLDP_SetTTL from the other side. The upper bound 8192 is a quarter
    // of the longest interval, 32768; to raise the delay beyond the present quarter, the interval
    // has to be raised first.
    if (delay < 1 || delay > 8192) invalid = "%s: Invalid Tx Delay\n";
    else if (delay > lldp.MsgTxInterval / 4) invalid = "%s: Invalid Tx Delay parameter passed\n";
    if (invalid) {
        FG_LLDP_DebugPrint(2, invalid, __func__);
        return -4;
    }
    lldp.TxDelay = delay;
    return 0;
}

int FE_LLDP_GetTxDelay(uint16_t* delay) {
    return get_global(__func__, "%s: Getting Tx Delay\n", delay, &LldpGlobal::TxDelay);
}

int FE_LLDP_SetReInitDelay(uint8_t delay) {
    return set_global(__func__, "%s: Setting Re-Init Delay\n", delay, &LldpGlobal::ReInitDelay,
                      delay >= 1 && delay <= 10, "%s: Invalid ReInit Delay\n");
}

int FE_LLDP_GetReInitDelay(uint8_t* delay) {
    return get_global(__func__, "%s: Getting Re-Init Delay\n", delay, &LldpGlobal::ReInitDelay);
}

int FE_LLDP_SetNotificationInterval(uint16_t interval) {
    return set_global(__func__, "%s: Setting Notification Interval\n", interval, &LldpGlobal::NotificationInterval,
                      interval >= 5 && interval <= 3600, "%s: Invalid Notification Interval\n");
}

int FE_LLDP_GetNotificationInterval(uint16_t* interval) {
    return get_global(__func__, "%s: Getting Notification Interval\n", interval, &LldpGlobal::NotificationInterval);
}

// Takes no port in spite of its name: the count is one value for the whole agent.
int FE_LLDP_SetPortMedFastStartConfig(uint8_t count) {
    return set_global(__func__, "%s: Configuring MED Fast Start Count\n", count, &LldpGlobal::MedFastStartCount,
                      count >= 1 && count <= 10, "%s: Invalid Parameter passed\n");
}

int FE_LLDP_GetPortMedFastStartConfig(uint8_t* count) {
    return get_global(__func__, "%s: Getting MED Fast Start Configuring\n", count, &LldpGlobal::MedFastStartCount);
}

// ---------------------------------------------------------------- per-port settings

int FE_LLDP_SetPortAdminState(uint16_t p, uint32_t state) {
    FG_LLDP_DebugPrint(3, "%s: Setting Port Admin State\n", __func__);
    lldp_api_guard api;
    if (const int rv = lldp_refuse(kRefuseAdmin, __func__, p, true)) return rv;
    // Only the four states of the LLDP MIB reach the machines.
    if (state < LLDP_TX_ONLY || state > LLDP_DISABLED) {
        FG_LLDP_DebugPrint(2, "%s: Invalid parameter passed\n", __func__);
        return -4;
    }
    lldp_sem_guard g(lldp.DataLock);
    // Queued before the state is stored, so when the queue refuses the event PortConfig keeps the
    // old state and the getter doesn't report a change that the machines were never told of.
    const int rv = FL_LLDP_QueueEvent(LLDP_EV_ADMIN_STATE, p, 0, state);
    if (rv == -1) FG_LLDP_DebugPrint(1, "%s: Memory Allocation Failed\n", __func__);
    if (rv == -2) FG_LLDP_DebugPrint(1, "%s: Failed to Enqueue Admin Port State Event\n", __func__);
    // Both kinds of queue failure reach the caller as -2; only the trace tells them apart.
    if (rv != 0) return -2;
    // Stored here, not by the event thread, so that the getter and a save
    // made right after this call have it; the machines act on it when the
    // event is handled.
    lldp.PortConfig[p].AdminStatus = state;
    return 0;
}

int FE_LLDP_GetPortAdminState(uint16_t p, uint32_t* state) {
    return get_port(__func__, "%s: Getting Port Admin State for port (%d)\n", kRefuseAdmin, p, state,
                    &LldpPortConfig::AdminStatus);
}

int FE_LLDP_SetPortNotifyEnable(uint16_t p, uint32_t value) {
    return set_port(__func__, "%s: Enabling Port Notification\n", kRefuseAdmin, p, value,
                    &LldpPortConfig::NotifyEnable);
}

int FE_LLDP_GetPortNotifyEnable(uint16_t p, uint32_t* value) {
    return get_port(__func__, "%s: Getting Port Notification Status for port (%d)\n", kRefuseAdmin, p, value,
                    &LldpPortConfig::NotifyEnable);
}

// Keeps the low four bits without refusing the others: 0xFF is stored and read back as 0x0F.
int FE_LLDP_SetPortEnableTxTLVs(uint16_t p, uint8_t mask) {
    return set_port(__func__, "%s: Configuring Port Enable Tx TLVs for port (%d)\n", LLDP_REFUSE_PORT, p,
                    uint8_t(mask & 0x0F), &LldpPortConfig::TxTLVs);
}

int FE_LLDP_GetPortEnableTxTLVs(uint16_t p, uint8_t* mask) {
    return get_port(__func__, "%s: Getting Tx TLV Info for port (%d)\n", LLDP_REFUSE_PORT, p, mask,
                    &LldpPortConfig::TxTLVs);
}

// FG_LLDP_Set8021TLV reads these bits as 1 PVID, 2 VLAN name, 4 PPVID and 8 protocol identity,
// which is not the order of the subtypes.
int FE_LLDP_SetPortEnable8021TxTLVs(uint16_t p, uint8_t mask) {
    return set_port(__func__, "%s: Configuring 802.1 TLVs for port (%d)\n", LLDP_REFUSE_PORT, p,
                    uint8_t(mask & 0x0F), &LldpPortConfig::Tx8021TLVs);
}

int FE_LLDP_GetPortEnable8021TxTLVs(uint16_t p, uint8_t* mask) {
    return get_port(__func__, "%s: Getting 802.1 TLVs for port (%d)\n", LLDP_REFUSE_PORT, p, mask,
                    &LldpPortConfig::Tx8021TLVs);
}

// These bits do follow the subtypes: bit 0 is subtype 1 (MAC/PHY) and bit 3 is subtype 4 (maximum
// frame size).
int FE_LLDP_SetPortEnable8023TxTLVs(uint16_t p, uint8_t mask) {
    return set_port(__func__, "%s: Setting Port Enable for 802.3 TLVs, for port (%d)\n", LLDP_REFUSE_PORT, p,
                    uint8_t(mask & 0x0F), &LldpPortConfig::Tx8023TLVs);
}

int FE_LLDP_GetPortEnable8023TxTLVs(uint16_t p, uint8_t* mask) {
    return get_port(__func__, "%s: Getting 802.3 TLVs for port (%d)\n", LLDP_REFUSE_PORT, p, mask,
                    &LldpPortConfig::Tx8023TLVs);
}

int FE_LLDP_SetPortMedNotifyEnable(uint16_t p, uint32_t value) {
    return set_port(__func__, "%s: Setting MED Port Notification State for port (%d)\n", LLDP_REFUSE_PORT, p, value,
                    &LldpPortConfig::MedNotifyEnable);
}

int FE_LLDP_GetPortMedNotifyEnable(uint16_t p, uint32_t* value) {
    return get_port(__func__, "%s: Getting MED Notification State for port (%d)\n", LLDP_REFUSE_PORT, p, value,
                    &LldpPortConfig::MedNotifyEnable);
}

// Five bits here, one more than the other masks: capabilities, network policy, location, power and
// inventory, from bit 0 up.
int FE_LLDP_SetPortEnableMedTxTLVs(uint16_t p, uint8_t mask) {
    return set_port(__func__, "%s: Setting MED Tx TLV for port (%d)\n", LLDP_REFUSE_PORT, p, uint8_t(mask & 0x1F),
                    &LldpPortConfig::TxMedTLVs);
}

int FE_LLDP_GetPortEnableMedTxTLVs(uint16_t p, uint8_t* mask) {
    return get_port(__func__, "%s: Getting MED Tx TLV Info for port (%d)\n", LLDP_REFUSE_PORT, p, mask,
                    &LldpPortConfig::TxMedTLVs);
}

int FE_LLDP_SetPortEnableTxManAddr(uint16_t p, uint32_t value) {
    FG_LLDP_DebugPrint(3, "%s: Setting Tx Port Enable State for port (%d)\n", __func__, p);
    lldp_api_guard api;
    if (const int rv = lldp_refuse(LLDP_REFUSE_PORT, __func__, p, true)) return rv;
    lldp_sem_guard g(lldp.DataLock);
    // Only 1 sets the port's bit; any other value, 2 included, clears it.
    if (value == 1) FG_LLDP_BitmapSet(lldp.TxEnablePorts, p);
    else FG_LLDP_BitmapClear(lldp.TxEnablePorts, p);
    return 0;
}

int FE_LLDP_GetPortEnableTxManAddr(uint16_t p, uint32_t* value) {
    FG_LLDP_DebugPrint(3, "%s: Getting Tx Port State for Management Address for port(%d)\n", __func__, p);
    lldp_api_guard api;
    if (const int rv = lldp_refuse(LLDP_REFUSE_PORT, __func__, p, value != nullptr)) return rv;
    lldp_sem_guard g(lldp.DataLock);
    *value = FG_LLDP_BitmapTest(lldp.TxEnablePorts, p) ? 1 : 0;
    return 0;
}

// Answers the constant 4, which lldp_names.h lists as "Network Connectivity". No shared setting is
// read, hence no DataLock; FG_LLDP_SetMEDTLV puts the same value in the capabilities TLV.
int FE_LLDP_GetPortMedDeviceClass(uint32_t* device_class) {
    FG_LLDP_DebugPrint(3, "%s: Getting MED Device Class\n", __func__);
    lldp_api_guard api;
    if (const int rv = lldp_refuse(LLDP_REFUSE_GLOBAL, __func__, -1, device_class != nullptr)) return rv;
    *device_class = 4;
    return 0;
}
