// PHY probe: addresses, the table of known models and the driver choice.
#include "chip/phy/phyident.h"

#include <cstring>

#include "chip/drv_services.h"
#include "chip/phy/phy_drivers.h"
#include "chip/port.h"
#include "chip/reg.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/soc_property.h"
#include "core/helpers.h"

namespace {

// Model codes: {vendor key, model, code}, searched in this order.
struct ModelCode {
    // Vendor bits as util_bit_rev_bytes32 returns them in phy_model_code, not as the registers
    // hold them.
    uint16_t key;
    // Bits 9:4 of the second identifier register, so at most 0x3F.
    uint16_t model;
    // Compared with soc_phy_table_t::myNum. Two entries may share a code: models 0x0C and 0x0D of
    // vendor 0x1018 both give 15. Zero must stay unused here, because phy_model_code returns it
    // for "not found".
    uint32_t code;
};
// A code needs a probe row to have an effect. Codes 25, 26, 29 and 30 have none in kRows, so such
// a PHY falls through to the SerDes or default row unless phy_table_add supplies one.
constexpr ModelCode kModelCodes[] = {
    {0x0818, 0x1F, 1},  {0x0818, 0x1E, 2},  {0x0818, 0x1C, 3},  {0x0818, 0x1D, 4},  {0x0818, 0x20, 5},
    {0x0AF7, 0x00, 6},  {0x0AF7, 0x02, 7},  {0x2AF7, 0x02, 7},  {0x1018, 0x04, 8},  {0x1018, 0x05, 9},
    {0x1018, 0x06, 10}, {0x1018, 0x08, 11}, {0x1018, 0x07, 12}, {0x1018, 0x0E, 13}, {0x1018, 0x0A, 14},
    {0x1018, 0x0B, 16}, {0x1018, 0x3B, 17}, {0x1018, 0x0C, 15}, {0x1018, 0x0D, 15}, {0x0AF7, 0x08, 18},
    {0x0AF7, 0x09, 19}, {0x0AF7, 0x0B, 20}, {0x0818, 0x09, 25}, {0x1018, 0x03, 26}, {0x1018, 0x3F, 29},
    {0x1018, 0x3A, 30}, {0x0AF7, 0x0D, 33}, {0x0AF7, 0x24, 34}, {0x0AF7, 0x0F, 35},
};

// The constant rows of the probe list, in list order (tried last first).
const soc_phy_table_t kRows[] = {
    {phy_match_model, 1, "BCM5218", &phy_522xdrv_fe, 0},
    {phy_match_model, 2, "BCM5220/21", &phy_522xdrv_fe, 0},
    {phy_match_model, 3, "BCM5226", &phy_522xdrv_fe, 0},
    {phy_match_model, 4, "BCM5228", &phy_522xdrv_fe, 0},
    {phy_match_model, 5, "BCM5238", &phy_522xdrv_fe, 0},
    {phy_match_model, 6, "BCM5248", &phy_522xdrv_fe, 0},
    {phy_match_model, 7, "BCM5324/FE", &phy_522xdrv_fe, 0},
    {phy_match_model, 34, "BCM5348/FE", &phy_522xdrv_fe, 0},
    {phy_match_model, 8, "BCM5400", &phy_ge_drv, 0},
    {phy_match_model, 9, "BCM5401", &phy_5401drv_ge, 0},
    {phy_match_model, 10, "BCM5402", &phy_5402drv_ge, 0},
    {phy_match_model, 11, "BCM5404", &phy_5404drv_ge, 0},
    {phy_match_model, 14, "BCM5424/34", &phy_5424drv_ge, 0},
    {phy_match_model, 12, "BCM5411", &phy_5411drv_ge, 0},
    {phy_match_model, 15, "BCM5461", &phy_546xdrv_ge, 0},
    {phy_match_model, 16, "BCM5464", &phy_546xdrv_ge, 0},
    {phy_match_model, 17, "BCM5466", &phy_546xdrv_ge, 0},
    {phy_match_model, 18, "BCM5478", &phy_546xdrv_ge, 0},
    {phy_match_model, 19, "BCM5488", &phy_546xdrv_ge, 0},
    {phy_match_model, 20, "BCM5482", &phy_546xdrv_ge, 0},
    {phy_match_model, 13, "BCM5421S", &phy_5421Sdrv_ge, 0},
    {phy_match_model, 33, "BCM5398", &phy_546xdrv_ge, 0},
    {phy_match_model, 35, "BCM5395", &phy_546xdrv_ge, 0},
    {phy_match_null, 37, "Null", &phy_null_drv, 0},
};

// Rows of the probe's fixed steps.
const soc_phy_table_t kNullRow = {phy_match_null, 0, "Null", &phy_null_drv, 0};
// Tried once the list has found nothing. It accepts gigabit ports only, so it has to come before
// kDefaultRow, which accepts every port.
const soc_phy_table_t kSerdesRow = {phy_match_serdes, 0, "Assumed SERDES", &phy_serdes_ge, 0};
const soc_phy_table_t kDefaultRow = {phy_match_default, 0, "Unknown", &phy_fe_drv, 0};

// One list for all units. It holds pointers, not copies, so a row must stay valid as long as it is
// listed.
const soc_phy_table_t* phy_table[PHY_TABLE_MAX];
// Rows in use; -1 means not built yet, which phy_probe_init and phy_port_probe test before
// building it on demand.
int _phys_in_table = -1;

bool unit_ok(int unit) { return unit >= 0 && unit < SOC_MAX_NUM_DEVICES && soc_control[unit] != nullptr; }

}  // namespace

int phy_table_count() { return _phys_in_table; }

// Example: id0 0x0020 and id1 0x6040 join to 0x0818; reversing the bits within each byte gives key
// 0x1018, and the model is 0x604 & 0x3F = 0x04, so the code is 8.
uint32_t phy_model_code(uint16_t id0, uint16_t id1) {
    const uint32_t key = util_bit_rev_bytes32((uint32_t(id0) << 6) | (uint32_t(id1) >> 10));
    const uint32_t model = (id1 >> 4) & 0x3F;
    // Table keys have 16 bits, so a larger key cannot match. A silent PHY's 0xFFFF pair ends here:
    // it joins to 0x3FFFFF, whose third byte is still non-zero after the reversal.
    if (key > 0xFFFF) return 0;
    for (const ModelCode& m : kModelCodes) {
        if (m.key == key && m.model == model) return m.code;
    }
    return 0;
}

// Calling this again sets the count back to the constant rows and so drops whatever phy_table_add
// appended.
int phy_table_build() {
    constexpr int n = int(sizeof kRows / sizeof kRows[0]);
    // There are 24 constant rows in a list of 32, which leaves eight slots for phy_table_add.
    static_assert(n <= PHY_TABLE_MAX, "the constant rows fit the list");
    for (int i = 0; i < n; i++) phy_table[i] = &kRows[i];
    _phys_in_table = n;
    return SOC_E_NONE;
}

// The list must have been built first, or the assertion fires. The pointer is stored as given, so
// the row must outlive the list.
int phy_table_add(const soc_phy_table_t* row) {
    SOC_ASSERT(_phys_in_table >= 0, "phyident");
    if (_phys_in_table >= PHY_TABLE_MAX) return SOC_E_MEMORY;
    phy_table[_phys_in_table++] = row;
    return SOC_E_NONE;
}

void phy_addr_default(int, int port, uint16_t* addr, uint16_t* int_addr) {
    *addr = uint16_t(port + 1);
    *int_addr = uint16_t(port + 1);
}

int phy_probe_init(int unit) {
    if (!unit_ok(unit)) return SOC_E_UNIT;
    soc_control_t* soc = soc_control[unit];
    // Clears the records of all ports, flags included, so it has to come before the addresses are
    // stored below. The cast is there because the record holds an atomic member and is not a plain
    // type for memset.
    std::memset(static_cast<void*>(soc->phy), 0, sizeof soc->phy);
    // Built only when missing, so initialising a second unit keeps rows that were added in
    // between.
    if (_phys_in_table < 0) phy_table_build();
    // Port 0 is a valid number, so "no port at this address" has to be -1 and not zero.
    for (int& p : soc->phy_addr_to_port) p = -1;

    const soc_ptype_t& ports = soc->info.port;
    // A negative minimum means the unit has no ports; the cleared records and empty address map
    // are then the whole result.
    if (ports.min < 0) return SOC_E_NONE;
    for (int port = ports.min; port <= ports.max && port < SOC_MAX_NUM_PORTS; port++) {
        if (!SOC_PBMP_MEMBER(ports.bitmap, port)) continue;
        uint16_t addr = 0, int_addr = 0;
        phy_addr_default(unit, port, &addr, &int_addr);
        soc->phy[port].phy_addr = uint8_t(addr);
        soc->phy[port].phy_addr_int = uint8_t(int_addr);
        // An address beyond the map is still kept in the port's record; it just has no reverse
        // entry.
        if (addr < PHY_ADDR_MAP_SIZE) soc->phy_addr_to_port[addr] = port;
    }
    return SOC_E_NONE;
}

// The chip layer's names for the same two steps.
int soc_phy_probe_init(int unit) { return phy_probe_init(unit); }
int phy_driver_probe(int unit, int port, const phy_driver_t** phyd) { return phy_port_probe(unit, port, phyd); }

// The record is written only on a match, so a failed row leaves no trace. A row must not use myNum
// 0, since an unknown PHY also has code 0 and would match it.
int phy_match_model(int unit, int port, const soc_phy_table_t* my_entry, uint16_t id0, uint16_t id1,
                    soc_phy_state_t* pi) {
    if (phy_model_code(id0, id1) != my_entry->myNum) return 0;
    pi->phy_id0 = id0;
    pi->phy_id1 = id1;
    pi->phy_addr = phy_port_addr_get(unit, port);
    pi->phy_name = my_entry->phy_name;
    return 1;
}

// Matches when "phy_enable" is 0 for the unit or "phy_null" is non-zero for the port. The
// identifiers play no part in the choice and are only recorded.
int phy_match_null(int unit, int port, const soc_phy_table_t* my_entry, uint16_t id0, uint16_t id1,
                   soc_phy_state_t* pi) {
    if (soc_property_get(unit, "phy_enable", 1) != 0 && soc_property_port_get(unit, port, "phy_null", 0) == 0) {
        return 0;
    }
    pi->phy_id0 = id0;
    pi->phy_id1 = id1;
    pi->phy_addr = phy_port_addr_get(unit, port);
    pi->phy_name = my_entry->phy_name;
    return 1;
}

// Leaves the identifiers and address in the record alone. The flags are ORed in, so they last
// until something clears them, as phy_probe_init does.
int phy_match_serdes(int unit, int port, const soc_phy_table_t*, uint16_t, uint16_t, soc_phy_state_t* pi) {
    if (!SOC_PBMP_MEMBER(SOC_INFO(unit).ge.bitmap, port)) return 0;
    pi->phy_name = "Serdes";
    pi->phy_flags |= PHY_FLAGS_FIBER | PHY_FLAGS_EXTERNAL_PHY;
    return 1;
}

// Accepts everything, which is why the assertion on drv in phy_port_probe holds.
int phy_match_default(int unit, int port, const soc_phy_table_t* my_entry, uint16_t id0, uint16_t id1,
                      soc_phy_state_t* pi) {
    pi->phy_id0 = id0;
    pi->phy_id1 = id1;
    pi->phy_addr = phy_port_addr_get(unit, port);
    pi->phy_name = my_entry->phy_name;
    return 1;
}

int phy_port_probe(int unit, int port, const phy_driver_t** phyd) {
    if (!unit_ok(unit)) return SOC_E_UNIT;
    if (port < 0 || port >= SOC_MAX_NUM_PORTS) return SOC_E_PORT;
    if (!phyd) return SOC_E_PARAM;
    *phyd = nullptr;
    if (_phys_in_table < 0) phy_table_build();

    soc_phy_state_t* pi = &soc_control[unit]->phy[port];
    uint16_t id0 = 0xFFFF, id1 = 0xFFFF;
    pi->phy_addr = phy_port_addr_get(unit, port);
    const phy_driver_t* drv = nullptr;

    // Asked before any MII access, so a port configured without a PHY causes no bus reads; its
    // recorded identifiers are then 0xFFFF.
    if (kNullRow.checkphy(unit, port, &kNullRow, id0, id1, pi)) {
        drv = kNullRow.driver;
    } else {
        // A PHY that does not answer leaves its identifier at 0xFFFF and so
        // matches no model.
        const drv_services_t* s = DRV_SERVICES(unit);
        uint16_t v = 0;
        if (s->miim_read(unit, pi->phy_addr, MII_PHY_ID0_REG, &v) >= 0) id0 = v;
        v = 0;
        if (s->miim_read(unit, pi->phy_addr, MII_PHY_ID1_REG, &v) >= 0) id1 = v;

        // Walks from the end so that a row added later overrides a constant row for the same
        // model. The first match ends the search.
        for (int i = _phys_in_table - 1; i >= 0 && !drv; i--) {
            if (phy_table[i]->checkphy(unit, port, phy_table[i], id0, id1, pi)) drv = phy_table[i]->driver;
        }
        if (!drv && kSerdesRow.checkphy(unit, port, &kSerdesRow, id0, id1, pi)) drv = kSerdesRow.driver;
        if (!drv && kDefaultRow.checkphy(unit, port, &kDefaultRow, id0, id1, pi)) drv = kDefaultRow.driver;
    }
    SOC_ASSERT(drv != nullptr, "phyident");

    if (soc_property_port_get(unit, port, "if_tbi", 0)) pi->phy_flags |= PHY_FLAGS_TBI;

    // The strap fields are read for ports 25 and 26 only. Any other gigabit port gets SOC_E_PARAM
    // with *phyd still null, although its record has been partly filled by then.
    if (SOC_PBMP_MEMBER(SOC_INFO(unit).ge.bitmap, port)) {
        if (port != 25 && port != 26) return SOC_E_PARAM;
        const drv_services_t* s = DRV_SERVICES(unit);
        uint32_t buf[2] = {0, 0};
        int rv = s->reg_read(unit, s->reg_addr(unit, STRAP_STSr, 0, 0), buf, s->reg_length_get(unit, STRAP_STSr));
        if (rv < 0) return rv;
        uint32_t sel[2] = {0, 0};
        s->reg_field_get(unit, STRAP_STSr, buf, port == 25 ? GIGA0_IFSELf : GIGA1_IFSELf, sel);
        // The strap can only add the TBI flag; a flag already set by "if_tbi" stays whatever the
        // strap says.
        if (sel[0] == 2) pi->phy_flags |= PHY_FLAGS_TBI;
    }

    pi->an_timeout = uint32_t(soc_property_port_get(unit, port, "phy_autoneg_timeout", 250000));
    *phyd = drv;
    return SOC_E_NONE;
}
