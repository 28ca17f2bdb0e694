// EAV controls: checks, then the chip's EAV services.
#include "switchapi/eav.h"

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "switchapi/robo_unit.h"

namespace {

// EAV flow-control thresholds: register address (page << 8 | offset), value.
struct eav_preset {
    // For example, 0x0A10 is page 0x0A, offset 0x10.
    uint16_t addr;
    uint16_t value;
};
constexpr eav_preset eav_flow_control_preset[] = {
    {0x0A10, 0x06E}, {0x0A12, 0x06F}, {0x0A14, 0x06F}, {0x0A16, 0x070}, {0x0AB0, 0x070}, {0x0AB2, 0x070},
    {0x0A18, 0x0E8}, {0x0A1A, 0x0E9}, {0x0A1C, 0x0EA}, {0x0A1E, 0x0EB}, {0x0AB4, 0x1FF}, {0x0AB6, 0x1FF},
    {0x0A20, 0x1F4}, {0x0A22, 0x1F4}, {0x0A24, 0x1F4}, {0x0A26, 0x1F4}, {0x0AB8, 0x1FF}, {0x0ABA, 0x1FF},
    {0x0A40, 0x001}, {0x0A42, 0x001}, {0x0A44, 0x001}, {0x0A46, 0x001}, {0x0A48, 0x012}, {0x0A4A, 0x018},
    {0x0D10, 0x07A}, {0x0D12, 0x07B}, {0x0D14, 0x07B}, {0x0D16, 0x07C}, {0x0D18, 0x0F4}, {0x0D1A, 0x0F5},
    {0x0D1C, 0x0F6}, {0x0D1E, 0x0F7}, {0x0D20, 0x1FF}, {0x0D22, 0x1FF}, {0x0D24, 0x1FF}, {0x0D26, 0x1FF},
    {0x0A28, 0x06C}, {0x0A2A, 0x06D}, {0x0A2C, 0x06E}, {0x0A2E, 0x06F}, {0x0ABC, 0x06F}, {0x0ABE, 0x06F},
    {0x0A30, 0x0F6}, {0x0A32, 0x0F8}, {0x0A34, 0x0FA}, {0x0A36, 0x0FC}, {0x0AC0, 0x1FF}, {0x0AC2, 0x1FF},
    {0x0A38, 0x17A}, {0x0A3A, 0x17C}, {0x0A3C, 0x17E}, {0x0A3E, 0x180}, {0x0AC4, 0x1FF}, {0x0AC6, 0x1FF},
    {0x0D28, 0x08A}, {0x0D2A, 0x08B}, {0x0D2C, 0x08C}, {0x0D2E, 0x08D}, {0x0D30, 0x114}, {0x0D32, 0x116},
    {0x0D34, 0x118}, {0x0D36, 0x11A}, {0x0D38, 0x198}, {0x0D3A, 0x19A}, {0x0D3C, 0x19C}, {0x0D3E, 0x19E},
};
// Stops the build if a row is lost or added by accident: 11 lines of 6 pairs make 66.
static_assert(sizeof(eav_flow_control_preset) / sizeof(eav_flow_control_preset[0]) == 66);

// Selectors of the EAV control services.
enum : uint32_t {
    // Used by bcm_robo_eav_init with the value 1.
    DRV_EAV_CONTROL_ENABLE = 1,
    // Stands in for API control type 0; the other types go to the time sync services under their
    // own number.
    DRV_EAV_CONTROL_TYPE0 = 2,
};

// Logs only failures and hands rv back unchanged, so callers can return straight through it. The
// message goes through "%s", so a percent sign in it would not be read as a format.
int eav_result(int rv, const char* message) {
    if (rv < 0) soc_cm_debug(DK_ERR, "%s", message);
    return rv;
}

}  // namespace

// Switches EAV on in the chip and then loads the threshold table, in that order. The final result
// is that of the enable call.
int bcm_robo_eav_init(int unit) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    const drv_services_t* sv = DRV_SERVICES(unit);
    // Ask the chip first: a chip without EAV keeps its own flow-control
    // thresholds, which the preset would overwrite.
    int rv = sv->eav_control_set(unit, DRV_EAV_CONTROL_ENABLE, 1);
    // Must stay ahead of the loop, so that a chip answering BCM_E_UNAVAIL has none of its
    // thresholds written.
    if (rv == BCM_E_UNAVAIL) return eav_result(rv, "EAV Error: failure in bcm_robo_eav_init()\n");
    for (const eav_preset& p : eav_flow_control_preset) {
        // For 0x01F4 the two bytes sent are F4, then 01.
        uint32_t value = p.value;  // 2 bytes, little-endian in the word
        sv->reg_write(unit, p.addr, &value, 2);
    }
    return eav_result(rv, "EAV Error: failure in bcm_robo_eav_init()\n");
}

// Checks unit, port and pointer in that order, so a call with several bad arguments reports the
// first of them.
int bcm_robo_eav_port_enable_get(int unit, bcm_port_t port, int* enable) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!bcm_robo_port_valid(unit, port)) return BCM_E_PORT;
    if (enable == nullptr) return BCM_E_PARAM;
    // The service writes to a local word, so the caller's variable stays untouched on failure and
    // otherwise receives exactly 0 or 1.
    uint32_t v = 0;
    int rv = DRV_SERVICES(unit)->eav_enable_get(unit, port, &v);
    if (rv < 0) return eav_result(rv, "EAV Error: failure in bcm_robo_eav_port_enable_get()\n");
    *enable = v ? 1 : 0;
    return rv;
}

int bcm_robo_eav_port_enable_set(int unit, bcm_port_t port, int enable) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!bcm_robo_port_valid(unit, port)) return BCM_E_PORT;
    // Any non-zero enable, such as 2 or -1, reaches the chip as 1.
    int rv = DRV_SERVICES(unit)->eav_enable_set(unit, port, enable != 0 ? 1u : 0u);
    return eav_result(rv, "EAV Error: failure in bcm_robo_eav_port_enable_set()\n");
}

// Follows the same pattern as bcm_robo_eav_port_enable_get: the result is stored only on success,
// reduced to 0 or 1.
int bcm_robo_eav_link_status_get(int unit, bcm_port_t port, int* link) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!bcm_robo_port_valid(unit, port)) return BCM_E_PORT;
    if (link == nullptr) return BCM_E_PARAM;
    uint32_t v = 0;
    int rv = DRV_SERVICES(unit)->eav_link_status_get(unit, port, &v);
    if (rv < 0) return eav_result(rv, "EAV Error: failure in bcm_robo_eav_link_status_get()\n");
    *link = v ? 1 : 0;
    return rv;
}

// Hands the given link state to the chip's EAV service as 0 or 1; it does not look up the port's
// actual link.
int bcm_robo_eav_link_status_set(int unit, bcm_port_t port, int link) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!bcm_robo_port_valid(unit, port)) return BCM_E_PORT;
    int rv = DRV_SERVICES(unit)->eav_link_status_set(unit, port, link != 0 ? 1u : 0u);
    return eav_result(rv, "EAV Error: failure in bcm_robo_eav_link_status_set()\n");
}

int bcm_robo_eav_control_get(int unit, int type, uint32_t* arg, uint32_t* arg2) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    // Negative types must be refused before the cast to uint32_t below, which would turn -1 into
    // 4294967295.
    if (type < 0 || type > BCM_EAV_CONTROL_MAX || arg == nullptr) return BCM_E_PARAM;
    const drv_services_t* sv = DRV_SERVICES(unit);
    // Type 0 is read through the control service, which fills only arg, so arg2 keeps its old
    // content. Types 1 to BCM_EAV_CONTROL_MAX are passed to the time sync service as its selector,
    // with both outputs.
    int rv = type == 0 ? sv->eav_control_get(unit, DRV_EAV_CONTROL_TYPE0, arg)
                       : sv->eav_time_sync_get(unit, static_cast<uint32_t>(type), arg, arg2);
    return eav_result(rv, "EAV Error: failure in bcm_eav_control_get()\n");
}

int bcm_robo_eav_control_set(int unit, int type, uint32_t arg, uint32_t arg2) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (type < 0 || type > BCM_EAV_CONTROL_MAX) return BCM_E_PARAM;
    const drv_services_t* sv = DRV_SERVICES(unit);
    // Makes the same split as the getter, so a type is written through the service family it is
    // read from. For type 0 the value of arg2 is ignored.
    int rv = type == 0 ? sv->eav_control_set(unit, DRV_EAV_CONTROL_TYPE0, arg)
                       : sv->eav_time_sync_set(unit, static_cast<uint32_t>(type), arg, arg2);
    return eav_result(rv, "EAV Error: failure in bcm_eav_control_set()\n");
}

int bcm_robo_eav_timestamp_get(int unit, bcm_port_t port, uint32_t* timestamp) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!bcm_robo_port_valid(unit, port)) return BCM_E_PORT;
    if (timestamp == nullptr) return BCM_E_PARAM;
    // The service writes straight into the caller's word, with no local copy, because the full
    // 32-bit value is wanted rather than a 0 or 1.
    int rv = DRV_SERVICES(unit)->eav_timestamp_get(unit, port, timestamp);
    return eav_result(rv, "EAV Error: failure in bcm_eav_timestamp_get()\n");
}

int bcm_robo_eav_timesync_mac_get(int unit, uint8_t* mac) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    // Only fills the service's last argument; its content is dropped.
    uint32_t scratch = 0;
    return DRV_SERVICES(unit)->unavail_147(unit, mac, &scratch);
}

int bcm_robo_eav_timesync_mac_set(int unit, const uint8_t* mac) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    // Like the getter, this returns the service's answer directly, without the error log of
    // eav_result.
    return DRV_SERVICES(unit)->unavail_146(unit, mac, 0);
}

// The wrappers below refuse a unit that is not attached with BCM_E_UNIT before any chip code runs.
// The implementation then makes its own unit check, since it can also be called directly.
int bcm_eav_init(int unit) { return BCM_DISPATCH(eav_init, unit); }
int bcm_eav_port_enable_get(int unit, bcm_port_t port, int* enable) {
    return BCM_DISPATCH(eav_port_enable_get, unit, port, enable);
}
int bcm_eav_port_enable_set(int unit, bcm_port_t port, int enable) {
    return BCM_DISPATCH(eav_port_enable_set, unit, port, enable);
}
int bcm_eav_link_status_get(int unit, bcm_port_t port, int* link) {
    return BCM_DISPATCH(eav_link_status_get, unit, port, link);
}
int bcm_eav_link_status_set(int unit, bcm_port_t port, int link) {
    return BCM_DISPATCH(eav_link_status_set, unit, port, link);
}
int bcm_eav_control_get(int unit, int type, uint32_t* arg, uint32_t* arg2) {
    return BCM_DISPATCH(eav_control_get, unit, type, arg, arg2);
}
int bcm_eav_control_set(int unit, int type, uint32_t arg, uint32_t arg2) {
    return BCM_DISPATCH(eav_control_set, unit, type, arg, arg2);
}
int bcm_eav_timestamp_get(int unit, bcm_port_t port, uint32_t* timestamp) {
    return BCM_DISPATCH(eav_timestamp_get, unit, port, timestamp);
}
int bcm_eav_timesync_mac_get(int unit, uint8_t* mac) { return BCM_DISPATCH(eav_timesync_mac_get, unit, mac); }
int bcm_eav_timesync_mac_set(int unit, const uint8_t* mac) { return BCM_DISPATCH(eav_timesync_mac_set, unit, mac); }
