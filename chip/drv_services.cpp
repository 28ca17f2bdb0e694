// The BCM5324 services table and the services that belong to no other
// layer: device properties, memory entry widths, the multicast address
// record, and the slots this chip lacks.
#include "chip/drv_services.h"

#include <cstring>

#include "chip/cm.h"
#include "chip/mem.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"

// The variadic signature lets one function fill slots whose callers pass different arguments. It
// reads none of them and writes through no pointer, so a caller's output variable keeps its old
// value and only the return code tells.
int drv_unavail(int unit, ...) { return SOC_E_UNAVAIL; }

// The answers are constants except DRV_DEV_PROP_BPDU_NUM, which looks at the chip. An unknown
// selector returns SOC_E_PARAM and leaves *prop_val as it was; DRV_DEV_PROP_INTERNAL_MII_PBMP and
// DRV_DEV_PROP_EXTERNAL_MII_PBMP end there too.
int drv_dev_prop_get(int unit, uint32_t prop_type, uint32_t* prop_val) {
    switch (prop_type) {
    case DRV_DEV_PROP_MCAST_NUM: *prop_val = 256; break;
    case DRV_DEV_PROP_AGE_TIMER_MAX_S: *prop_val = 0xfffff; break;
    case DRV_DEV_PROP_TRUNK_NUM: *prop_val = 3; break;
    case DRV_DEV_PROP_TRUNK_MAX_PORT_NUM: *prop_val = 4; break;
    case DRV_DEV_PROP_COSQ_NUM: *prop_val = 4; break;
    case DRV_DEV_PROP_MSTP_NUM: *prop_val = 32; break;
    case DRV_DEV_PROP_SEC_MAC_NUM_PER_PORT: *prop_val = 24; break;
    case DRV_DEV_PROP_COSQ_MAX_WEIGHT_VALUE: *prop_val = 55; break;
    // A port bitmap, not a count: bits 0 to 23, 25 and 26 are set and bit 24 is clear. The rate
    // control bitmap below differs from it just by having bit 24 set.
    case DRV_DEV_PROP_AUTH_PBMP: *prop_val = 0x6ffffff; break;
    case DRV_DEV_PROP_RATE_CONTROL_PBMP: *prop_val = 0x7ffffff; break;
    // This is 4095, not 4096.
    case DRV_DEV_PROP_VLAN_ENTRY_NUM: *prop_val = 0xfff; break;
    // A bit test, not a comparison: one shared bit between the chip word and the class mask is
    // enough to answer 3.
    case DRV_DEV_PROP_BPDU_NUM: *prop_val = (SOC_INFO(unit).chip & SOC_CLASS_BCM5324_A1) ? 3 : 1; break;
    default: return SOC_E_PARAM;
    }
    return SOC_E_NONE;
}

// Widths are in bytes. The 24 for DRV_MEM_VLAN is the six 32-bit words that drv_mcast_entry_get
// sets aside for one VLAN entry. On SOC_E_PARAM *width is not written.
int drv_mem_width_get(int unit, uint32_t mem, uint32_t* width) {
    switch (mem) {
    case DRV_MEM_ARL: *width = 12; break;
    case DRV_MEM_VLAN:
    case DRV_MEM_MSTP:
    case DRV_MEM_MCAST: *width = 24; break;
    case DRV_MEM_SECMAC: *width = 8; break;
    case DRV_MEM_GEN: *width = 12; break;
    case DRV_MEM_MARL: *width = 12; break;
    default: return SOC_E_PARAM;  // the hardware view of the table has no width
    }
    return SOC_E_NONE;
}

// Builds the record from two tables: the caller's multicast entry gives the address, VLAN and
// ports, and the VLAN table gives the untagged ports. If the VLAN read fails, its code is returned
// and the record holds just the address and VLAN id, the rest being zero.
int drv_mcast_entry_get(int unit, bcm_mcast_addr_t* mcaddr, uint32_t* entry) {
    const drv_services_t* sv = DRV_SERVICES(unit);
    *mcaddr = bcm_mcast_addr_t{};

    // A MAC address has 48 bits, so the field needs two 32-bit words.
    uint32_t mac_field[2] = {0, 0};
    sv->mem_field_get(unit, DRV_MEM_MARL, DRV_MEM_FIELD_MAC, entry, mac_field);
    mem_field_to_mac(mac_field, mcaddr->mac);
    // The field service writes 32-bit words, so the id is fetched into a full word and narrowed
    // afterwards; passing the 16-bit member directly would overrun it.
    uint32_t vid = 0;
    sv->mem_field_get(unit, DRV_MEM_MARL, DRV_MEM_FIELD_VLANID, entry, &vid);
    mcaddr->vid = uint16_t(vid);

    uint32_t vlan_entry[6] = {};
    // The VLAN id itself is the entry number in the VLAN table, so this must follow the VLANID
    // field read above.
    int rv = sv->mem_read(unit, DRV_MEM_VLAN, vid, 1, vlan_entry);
    if (rv < 0) return rv;

    soc_pbmp_t pbmp = 0;
    // The ports come from the bitmap service rather than from the raw DEST_BITMAP field, because
    // on some chips that field is reported below as an index.
    sv->mcast_bmp_get(unit, entry, &pbmp);
    mcaddr->pbmp = pbmp;
    // Two words are provided for the field, but the record takes just the first.
    uint32_t untag[2] = {0, 0};
    sv->mem_field_get(unit, DRV_MEM_VLAN, DRV_MEM_FIELD_OUTPUT_UNTAG, vlan_entry, untag);
    mcaddr->ubmp = untag[0];

    // Any one bit of the mask is enough. On other chips l2mc_index keeps the zero from the
    // clearing at the top.
    if (SOC_INFO(unit).chip & 0x6c200000) {
        uint32_t index = 0;
        sv->mem_field_get(unit, DRV_MEM_MARL, DRV_MEM_FIELD_DEST_BITMAP, entry, &index);
        mcaddr->l2mc_index = int32_t(index);
    }
    return SOC_E_NONE;
}

// Slot 65 has a full prototype, so drv_unavail does not fit its type; this function gives the same
// SOC_E_UNAVAIL answer after a debug message. The message shows just word 0 of the bitmap.
int drv_port_oper_mode_set(int unit, soc_pbmp_t bmp, uint32_t mode) {
    soc_cm_debug(DK_PORT, "drv_port_oper_mode_set : unit %d, bmp = %x,  mode = %d not support\n", unit,
                 SOC_PBMP_WORD_GET(bmp, 0), mode);
    return SOC_E_UNAVAIL;
}

// *mode is read for the debug message and never written, so the pointer must be valid and the
// caller gets no mode back.
int drv_port_oper_mode_get(int unit, int port, uint32_t* mode) {
    soc_cm_debug(DK_PORT, "drv_port_oper_mode_get : unit %d, port = %x,  mode = %d not support\n", unit, port,
                 *mode);
    return SOC_E_UNAVAIL;
}

#define U drv_unavail
// The initialisers are positional and must follow the member order of drv_services_t exactly. Two
// swapped operations of the same type, such as drv_vlan_mode_get and drv_mem_clear's neighbours of
// equal signature, would compile and be called in each other's place. Slots 8 and 9 are null, not
// drv_unavail, so they cannot be called.
const drv_services_t bcm5324_drv_services = {
    drv_reg_read,
    drv_reg_write,
    drv_reg_length_get,
    drv_reg_addr,
    drv_reg_field_set,
    drv_reg_field_get,
    drv_miim_read,
    drv_miim_write,
    nullptr,
    nullptr,
    drv_mem_length_get,
    drv_mem_width_get,
    drv_mem_read,
    drv_mem_write,
    drv_mem_field_get,
    drv_mem_field_set,
    drv_mem_clear,
    drv_mem_search,
    drv_mem_insert,
    drv_mem_delete,
    drv_mem_cache_get,
    drv_mem_cache_set,
    drv_counter_thread_set,
    drv_snmp_counter_set,
    drv_snmp_counter_get,
    drv_counter_reset,
    drv_vlan_mode_set,
    drv_vlan_mode_get,
    drv_port_vlan_pvid_set,
    drv_port_vlan_pvid_get,
    drv_port_vlan_set,
    drv_port_vlan_get,
    drv_vlan_prop_set,
    drv_vlan_prop_get,
    U,  // 34 drv_vlan_ctrl_set
    U,  // 35 drv_vlan_ctrl_get
    U,
    U,
    U,  // 38 drv_vlan_xlate_add
    U,  // 39 drv_vlan_xlate_delete
    U,  // 40 drv_vlan_xlate_delete_all
    drv_trunk_set,
    drv_trunk_get,
    drv_trunk_hash_field_add,
    drv_trunk_hash_field_remove,
    drv_queue_mode_set,
    drv_queue_mode_get,
    drv_queue_count_set,
    drv_queue_count_get,
    drv_5324_queue_WRR_weight_set,
    drv_queue_WRR_weight_get,
    drv_queue_prio_set,
    drv_queue_prio_get,
    drv_queue_tos_set,
    drv_queue_tos_get,
    drv_queue_dfsv_set,
    drv_queue_dfsv_get,
    drv_queue_mapping_type_set,
    drv_queue_mapping_type_get,
    drv_age_timer_set,
    drv_age_timer_get,
    drv_mac_set,
    drv_mac_get,
    drv_mirror_set,
    drv_mirror_get,
    drv_port_oper_mode_set,
    drv_port_oper_mode_get,
    drv_port_set,
    drv_port_get,
    drv_port_advertise_set,
    drv_port_advertise_get,
    drv_port_status_get,
    drv_port_sw_mac_update,
    drv_port_bitmap_get,
    drv_security_set,
    drv_security_get,
    drv_port_prop17_set,
    drv_port_prop17_get,
    drv_mstp_config_set,
    drv_mstp_config_get,
    drv_mstp_port_set,
    drv_mstp_port_get,
    drv_trap_set,
    drv_trap_get,
    drv_snoop_set,
    drv_snoop_get,
    drv_rate_config_set,
    drv_rate_config_get,
    drv_rate_set,
    drv_rate_get,
    drv_storm_control_enable_set,
    drv_storm_control_enable_get,
    drv_storm_control_set,
    drv_storm_control_get,
    drv_dev_prop_get,
    U,  // 95
    drv_mcast_init,
    drv_mcast_entry_set,
    drv_mcast_entry_get,
    drv_mcast_bmp_get,
    drv_mcast_bmp_set,
    drv_arl_lookup,
    soc_arl_sync,
    drv_arl_learn_enable_set,
    drv_arl_learn_enable_get,
    {U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U},  // 105-134
    U,  // 135 drv_eav_control_set
    U,  // 136 drv_eav_control_get
    U,  // 137 drv_eav_enable_set
    U,  // 138 drv_eav_enable_get
    U,  // 139 drv_eav_link_status_set
    U,  // 140 drv_eav_link_status_get
    U,  // 141 drv_eav_timestamp_get
    U,  // 142 drv_eav_time_sync_set
    U,  // 143 drv_eav_time_sync_get
    U,  // 144 drv_eav_queue_control_set
    U,  // 145 drv_eav_queue_control_get
    U,
    U,
    U,  // 148 drv_switch_ctrl_set
    U,  // 149 drv_switch_ctrl_get
};
#undef U
