// PHY common layer: the per-port reset and medium-status callback slots and
// the accessors of the per-port PHY information.
#include <array>
#include <cstring>

#include "chip/phy.h"
#include "chip/drv_services.h"
#include "chip/miim.h"
#include "chip/port.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "core/sal.h"

namespace {

// Callback slots of one port. The driver reset has no data pointer of its own, because phy_reset
// passes it null; the user reset and the medium-status callback each keep the pointer given at
// registration.
struct phy_port_cb_t {
    phy_reset_cb_t driver_reset;
    phy_reset_cb_t user_reset;
    void* user_reset_data;
    phy_medium_status_cb_t medium_status;
    void* medium_status_data;
};

struct phycommon_info_t {
    phy_port_cb_t port[SOC_MAX_NUM_PORTS];
};

// One block per unit, null until phy_common_init allocates it. Registration and unregistration
// answer SOC_E_INIT while the entry is null.
phycommon_info_t* phycommon_info[PHY_COMMON_MAX_UNITS];

// Bounds for the callback table only. The accessors of PHY information go through pinfo, which has
// a different unit limit and also needs a chip control record.
bool unit_port_ok(int unit, int port) {
    return unit >= 0 && unit < PHY_COMMON_MAX_UNITS && port >= 0 && port < SOC_MAX_NUM_PORTS;
}

// Per-port PHY information of a unit with a chip control record, else null.
const soc_phy_state_t* pinfo(int unit, int port) {
    if (unit < 0 || unit >= SOC_MAX_NUM_DEVICES || !soc_control[unit] || port < 0 || port >= SOC_MAX_NUM_PORTS) {
        return nullptr;
    }
    return &soc_control[unit]->phy[port];
}

}  // namespace

int phy_common_init(int unit) {
    if (unit < 0 || unit >= PHY_COMMON_MAX_UNITS) return SOC_E_PARAM;
    if (!phycommon_info[unit]) {
        phycommon_info[unit] = static_cast<phycommon_info_t*>(sal_alloc(sizeof(phycommon_info_t), "phycommon_info"));
        if (!phycommon_info[unit]) return SOC_E_MEMORY;
    }
    // Runs on a repeated init too: the existing block is reused, but every callback registered for
    // the unit is dropped.
    std::memset(phycommon_info[unit], 0, sizeof(phycommon_info_t));
    return SOC_E_NONE;
}

void phy_common_reset() {
    for (auto& p : phycommon_info) {
        if (p) sal_free(p);
        // The loop variable is a reference, so this clears the table entry itself; a later
        // phy_common_init then allocates a new block instead of using the freed one.
        p = nullptr;
    }
}

// A non-zero override fills the driver slot, replacing what was there and ignoring user_data. With
// zero, the user slot is filled only if it is empty.
int phy_reset_register(int unit, int port, phy_reset_cb_t fn, void* user_data, int override) {
    if (!fn || !unit_port_ok(unit, port)) return SOC_E_PARAM;
    if (!phycommon_info[unit]) return SOC_E_INIT;
    phy_port_cb_t& e = phycommon_info[unit]->port[port];
    if (override) {
        e.driver_reset = fn;
        return SOC_E_NONE;
    }
    // Function and data are compared as a pair: the same pair again gives SOC_E_EXISTS, while the
    // same function with other data gives SOC_E_FULL.
    if (e.user_reset) return (e.user_reset == fn && e.user_reset_data == user_data) ? SOC_E_EXISTS : SOC_E_FULL;
    e.user_reset = fn;
    e.user_reset_data = user_data;
    return SOC_E_NONE;
}

// Clears the user slot only, and only when both function and data match the registration. A driver
// reset stays in place and takes effect again in phy_reset.
int phy_reset_unregister(int unit, int port, phy_reset_cb_t fn, void* user_data) {
    if (!unit_port_ok(unit, port)) return SOC_E_PARAM;
    if (!phycommon_info[unit]) return SOC_E_INIT;
    phy_port_cb_t& e = phycommon_info[unit]->port[port];
    if (e.user_reset != fn || e.user_reset_data != user_data) return SOC_E_NOT_FOUND;
    e.user_reset = nullptr;
    e.user_reset_data = nullptr;
    return SOC_E_NONE;
}

// The user reset replaces the driver reset rather than adding to it: just one of them runs, and
// its result is returned. A port with neither fails with SOC_E_INTERNAL.
int phy_reset(int unit, int port) {
    if (!unit_port_ok(unit, port) || !phycommon_info[unit]) return SOC_E_INTERNAL;
    const phy_port_cb_t& e = phycommon_info[unit]->port[port];
    if (e.user_reset) return e.user_reset(unit, port, e.user_reset_data);
    if (e.driver_reset) return e.driver_reset(unit, port, nullptr);
    return SOC_E_INTERNAL;
}

int phy_medium_status_register(int unit, int port, phy_medium_status_cb_t fn, void* user_data) {
    if (!fn || !unit_port_ok(unit, port)) return SOC_E_PARAM;
    if (!phycommon_info[unit]) return SOC_E_INIT;
    phy_port_cb_t& e = phycommon_info[unit]->port[port];
    if (e.medium_status) {
        return (e.medium_status == fn && e.medium_status_data == user_data) ? SOC_E_EXISTS : SOC_E_FULL;
    }
    e.medium_status = fn;
    e.medium_status_data = user_data;
    return SOC_E_NONE;
}

int phy_medium_status_unregister(int unit, int port, phy_medium_status_cb_t fn, void* user_data) {
    if (!unit_port_ok(unit, port)) return SOC_E_PARAM;
    if (!phycommon_info[unit]) return SOC_E_INIT;
    phy_port_cb_t& e = phycommon_info[unit]->port[port];
    if (e.medium_status != fn || e.medium_status_data != user_data) return SOC_E_NOT_FOUND;
    e.medium_status = nullptr;
    e.medium_status_data = nullptr;
    return SOC_E_NONE;
}

// Having no listener is not an error, so an uninitialised unit, a port out of range or an empty
// slot all give SOC_E_NONE. Otherwise the callback's own result is passed back.
int phy_medium_status_notify(int unit, int port, int medium) {
    if (!unit_port_ok(unit, port) || !phycommon_info[unit]) return SOC_E_NONE;
    const phy_port_cb_t& e = phycommon_info[unit]->port[port];
    if (e.medium_status) return e.medium_status(unit, port, medium, e.medium_status_data);
    return SOC_E_NONE;
}

// 0xff stands for "no record". The register routines below don't test for it and pass it on as the
// PHY address.
uint8_t phy_port_addr_get(int unit, int port) {
    const soc_phy_state_t* p = pinfo(unit, port);
    return p ? p->phy_addr : 0xff;
}

uint8_t phy_port_int_addr_get(int unit, int port) {
    const soc_phy_state_t* p = pinfo(unit, port);
    return p ? p->phy_addr_int : 0xff;
}

uint16_t phy_port_id0_get(int unit, int port) {
    const soc_phy_state_t* p = pinfo(unit, port);
    return p ? p->phy_id0 : 0xffff;
}

uint16_t phy_port_id1_get(int unit, int port) {
    const soc_phy_state_t* p = pinfo(unit, port);
    return p ? p->phy_id1 : 0xffff;
}

// The caller must not free the result: it is either the pointer held in the port record or a
// string literal.
const char* phy_port_name_get(int unit, int port) {
    const soc_phy_state_t* p = pinfo(unit, port);
    return (p && p->phy_name) ? p->phy_name : "<Unnamed PHY>";
}

int phy_port_flag6_get(int unit, int port) {
    const soc_phy_state_t* p = pinfo(unit, port);
    return (p && (p->phy_flags & PHY_FLAGS_SHOW)) ? 1 : 0;
}

uint32_t phy_port_an_timeout_get(int unit, int port) {
    const soc_phy_state_t* p = pinfo(unit, port);
    return p ? p->an_timeout : 0;
}

// Without a record, *info is left untouched and no error is reported, so the caller should
// initialise it beforehand.
void phy_port_info_get(int unit, int port, soc_phy_state_t* info) {
    const soc_phy_state_t* p = pinfo(unit, port);
    if (!p || !info) return;
    info->phy_id0 = p->phy_id0;
    info->phy_id1 = p->phy_id1;
    info->phy_addr = p->phy_addr;
    info->phy_addr_int = p->phy_addr_int;
    info->phy_name = p->phy_name;
    // The flags are atomic, so they are read with an explicit load; an atomic member also rules
    // out copying the structure by plain assignment.
    info->phy_flags = p->phy_flags.load();
    info->an_timeout = p->an_timeout;
}

// Reverse lookup from PHY address to port. The unit must already have a chip control record, since
// it is dereferenced without a test.
int phy_addr_to_port(int unit, uint32_t phy_id) {
    constexpr uint32_t PHY_ROBO_NUM_PORTS = PHY_ADDR_MAP_SIZE;
    SOC_ASSERT(phy_id < PHY_ROBO_NUM_PORTS, "phyident.c");
    return soc_control[unit]->phy_addr_to_port[phy_id];
}

// Goes through the unit's driver services table, whereas phy_miim_reg_read calls the MII
// management routine directly. Both take the PHY address from the port record.
int phy_reg_read(int unit, int port, uint8_t reg, uint16_t* v) {
    return DRV_SERVICES(unit)->miim_read(unit, phy_port_addr_get(unit, port), reg, v);
}

int phy_reg_write(int unit, int port, uint8_t reg, uint16_t v) {
    return DRV_SERVICES(unit)->miim_write(unit, phy_port_addr_get(unit, port), reg, v);
}

int phy_miim_reg_read(int unit, int port, uint8_t reg, uint16_t* v) {
    return soc_miim_read(unit, phy_port_addr_get(unit, port), reg, v);
}

int phy_miim_reg_write(int unit, int port, uint8_t reg, uint16_t v) {
    return soc_miim_write(unit, phy_port_addr_get(unit, port), reg, v);
}

// Read, change, write back; a failed read returns before anything is written. No lock is taken
// here, so callers sharing a register must serialise the whole sequence.
int phy_reg_modify(int unit, int port, uint8_t reg, uint16_t mask, uint16_t bits) {
    uint16_t v = 0;
    SOC_IF_ERROR_RETURN(phy_reg_read(unit, port, reg, &v));
    // With v = 0x1234, mask = 0x00f0 and bits = 0x0050 this writes 0x1254. The bits are not
    // limited to the mask: any set outside it are written as ones too.
    return phy_reg_write(unit, port, reg, uint16_t((v & ~mask) | bits));
}

bool phy_port_ok(int unit, int port) {
    return unit >= 0 && unit < SOC_MAX_NUM_DEVICES && soc_control[unit] && port >= 0 && port < SOC_MAX_NUM_PORTS;
}

// Gives the live flags, not a copy, so changes are seen by the other accessors. Check phy_port_ok
// first, as nothing is tested here.
std::atomic<uint32_t>& phy_port_flags(int unit, int port) { return soc_control[unit]->phy[port].phy_flags; }

// The unit must be below SOC_PORT_INFO_UNITS and the port below SOC_MAX_NUM_PORTS; neither is
// checked. The first call creates the mutexes of all ports at once, and static initialisation
// makes concurrent first callers wait for the complete table.
sal_mutex_t phy_port_lock(int unit, int port) {
    // Made at the first driver call and kept for the life of the process: a
    // thread may still hold one while its unit is detached.
    static const auto locks = [] {
        std::array<std::array<sal_mutex_t, SOC_MAX_NUM_PORTS>, SOC_PORT_INFO_UNITS> a{};
        for (auto& unit_locks : a)
            for (sal_mutex_t& m : unit_locks) m = sal_mutex_create("PHY port");
        return a;
    }();
    return locks[unit][port];
}
