// Port information and configuration records: the selective walks over the
// single-setting operations, in their fixed order, and the wrappers that
// choose the action mask.
#include "switchapi/port.h"

#include "switchapi/port_check.h"

using namespace portfam;

// Moves a port's settings between the switch and a bcm_port_info_t record, with action_mask
// choosing the fields. The two selective functions do the work, testing the mask bit by bit and
// calling the public single-setting operation for each; the info wrappers only prepare or trim the
// mask and then go through the public selective calls, so the port check runs again there. Both
// walks stop at the first error they do not tolerate, keeping what was done up to then. The
// unit-wide configuration call stands apart and copies port bitmaps from the SOC information.
int bcm_robo_port_selective_get(int unit, bcm_port_t port, bcm_port_info_t* info) {
    trace(__func__);
    PORT_CHECK(unit, port);
    const uint32_t mask = info->action_mask;
    int rv;
    if (mask & BCM_PORT_ATTR_ENABLE_MASK) SOC_IF_ERROR_RETURN(bcm_port_enable_get(unit, port, &info->enable));
    if (mask & BCM_PORT_ATTR_LINKSTAT_MASK) SOC_IF_ERROR_RETURN(bcm_port_link_status_get(unit, port, &info->link_status));
    if (mask & BCM_PORT_ATTR_AUTONEG_MASK) SOC_IF_ERROR_RETURN(bcm_port_autoneg_get(unit, port, &info->autoneg));
    if (mask & BCM_PORT_ATTR_LOCAL_ADVERT_MASK) SOC_IF_ERROR_RETURN(bcm_port_advert_get(unit, port, &info->local_advert));
    if (mask & BCM_PORT_ATTR_REMOTE_ADVERT_MASK) {
        // A partner that cannot be read is reported as not known, never as an error.
        if (bcm_port_advert_remote_get(unit, port, &info->remote_advert) < 0) {
            // Zeroing the value together with the flag keeps an old advertisement in a reused
            // record from passing for a current one.
            info->remote_advert = 0;
            info->remote_advert_valid = 0;
        } else {
            info->remote_advert_valid = 1;
        }
    }
    if (mask & BCM_PORT_ATTR_SPEED_MASK) {
        rv = bcm_port_speed_get(unit, port, &info->speed);
        // Busy means no speed can be given now, which is no reason to lose the rest of the record,
        // so 0 is stored and the walk goes on. Other errors end it. Duplex below follows the same
        // rule.
        if (rv == BCM_E_BUSY) {
            info->speed = 0;
        } else if (rv < 0) {
            return rv;
        }
    }
    if (mask & BCM_PORT_ATTR_DUPLEX_MASK) {
        rv = bcm_port_duplex_get(unit, port, &info->duplex);
        if (rv == BCM_E_BUSY) {
            info->duplex = 0;
        } else if (rv < 0) {
            return rv;
        }
    }
    // Either bit triggers the one call that reads both directions, so the field that was not asked
    // for is passed for writing too.
    if (mask & (BCM_PORT_ATTR_PAUSE_TX_MASK | BCM_PORT_ATTR_PAUSE_RX_MASK)) {
        SOC_IF_ERROR_RETURN(bcm_port_pause_get(unit, port, &info->pause_tx, &info->pause_rx));
    }
    if (mask & BCM_PORT_ATTR_LINKSCAN_MASK) SOC_IF_ERROR_RETURN(bcm_port_linkscan_get(unit, port, &info->linkscan));
    if (mask & BCM_PORT_ATTR_DISCARD_MASK) SOC_IF_ERROR_RETURN(bcm_port_discard_get(unit, port, &info->discard));
    if (mask & BCM_PORT_ATTR_UNTAG_PRI_MASK) {
        SOC_IF_ERROR_RETURN(bcm_port_untagged_priority_get(unit, port, &info->untagged_priority));
    }
    if (mask & BCM_PORT_ATTR_UNTAG_VLAN_MASK) SOC_IF_ERROR_RETURN(bcm_port_untagged_vlan_get(unit, port, &info->untagged_vlan));
    if (mask & BCM_PORT_ATTR_STP_STATE_MASK) SOC_IF_ERROR_RETURN(bcm_port_stp_get(unit, port, &info->stp_state));
    if (mask & BCM_PORT_ATTR_PFM_MASK) {
        rv = bcm_port_pfm_get(unit, port, &info->pfm);
        // Only BCM_E_UNAVAIL is let through, so a full-mask read still works on a unit that lacks
        // this setting.
        if (rv < 0 && rv != BCM_E_UNAVAIL) return rv;
    }
    if (mask & BCM_PORT_ATTR_LOOPBACK_MASK) SOC_IF_ERROR_RETURN(bcm_port_loopback_get(unit, port, &info->loopback));
    if (mask & BCM_PORT_ATTR_PHY_MASTER_MASK) SOC_IF_ERROR_RETURN(bcm_port_master_get(unit, port, &info->phy_master));
    if (mask & BCM_PORT_ATTR_INTERFACE_MASK) SOC_IF_ERROR_RETURN(bcm_port_interface_get(unit, port, &info->interface));
    if (mask & BCM_PORT_ATTR_SPEED_MAX_MASK) SOC_IF_ERROR_RETURN(bcm_port_speed_max(unit, port, &info->speed_max));
    if (mask & BCM_PORT_ATTR_ABILITY_MASK) SOC_IF_ERROR_RETURN(bcm_port_ability_get(unit, port, &info->ability));
    if (mask & BCM_PORT_ATTR_MDIX_MASK) SOC_IF_ERROR_RETURN(bcm_port_mdix_get(unit, port, &info->mdix));
    if (mask & BCM_PORT_ATTR_MDIX_STATUS_MASK) SOC_IF_ERROR_RETURN(bcm_port_mdix_status_get(unit, port, &info->mdix_status));
    if (mask & BCM_PORT_ATTR_MEDIUM_MASK) SOC_IF_ERROR_RETURN(bcm_port_medium_get(unit, port, &info->medium));
    soc_cm_debug(DK_PORT, "\t bcm_robo_port_selective_get()..mask=0x%0x\n", mask);
    return BCM_E_NONE;
}

int bcm_robo_port_selective_set(int unit, bcm_port_t port, bcm_port_info_t* info) {
    // The mask is read for the trace before PORT_CHECK runs, so info must point to a real record
    // even when unit or port is bad.
    const uint32_t mask = info->action_mask;
    soc_cm_debug(DK_PORT, "BCM API : bcm_robo_port_selective_set()..mask=0x%0x\n", mask);
    PORT_CHECK(unit, port);
    // From here the order matters and differs from the get walk. Bits with no step here, such as
    // link status, remote advertisement, ability, maximum speed, MDIX status and medium, are
    // skipped silently, which lets a record read with the full mask be written back.
    if (mask & BCM_PORT_ATTR_ENABLE_MASK) SOC_IF_ERROR_RETURN(bcm_port_enable_set(unit, port, info->enable));
    if (mask & BCM_PORT_ATTR_INTERFACE_MASK) SOC_IF_ERROR_RETURN(bcm_port_interface_set(unit, port, info->interface));
    if (mask & BCM_PORT_ATTR_PHY_MASTER_MASK) SOC_IF_ERROR_RETURN(bcm_port_master_set(unit, port, info->phy_master));
    if (mask & BCM_PORT_ATTR_LINKSCAN_MASK) SOC_IF_ERROR_RETURN(bcm_port_linkscan_set(unit, port, info->linkscan));
    if (mask & BCM_PORT_ATTR_DISCARD_MASK) SOC_IF_ERROR_RETURN(bcm_port_discard_set(unit, port, info->discard));
    if (mask & BCM_PORT_ATTR_UNTAG_PRI_MASK) {
        SOC_IF_ERROR_RETURN(bcm_port_untagged_priority_set(unit, port, info->untagged_priority));
    }
    if (mask & BCM_PORT_ATTR_UNTAG_VLAN_MASK) SOC_IF_ERROR_RETURN(bcm_port_untagged_vlan_set(unit, port, info->untagged_vlan));
    if (mask & BCM_PORT_ATTR_PFM_MASK) {
        int rv = bcm_port_pfm_set(unit, port, info->pfm);
        if (rv < 0 && rv != BCM_E_UNAVAIL) return rv;
    }
    if (mask & BCM_PORT_ATTR_LOOPBACK_MASK) SOC_IF_ERROR_RETURN(bcm_port_loopback_set(unit, port, info->loopback));
    // Advertisement goes before auto-negotiation so that negotiation starts from the new
    // abilities. Speed and duplex follow, so that when autoneg is 0 they are written after
    // negotiation has been turned off.
    if (mask & BCM_PORT_ATTR_LOCAL_ADVERT_MASK) SOC_IF_ERROR_RETURN(bcm_port_advert_set(unit, port, info->local_advert));
    if (mask & BCM_PORT_ATTR_AUTONEG_MASK) SOC_IF_ERROR_RETURN(bcm_port_autoneg_set(unit, port, info->autoneg));
    if (mask & BCM_PORT_ATTR_SPEED_MASK) SOC_IF_ERROR_RETURN(bcm_port_speed_set(unit, port, info->speed));
    if (mask & BCM_PORT_ATTR_DUPLEX_MASK) SOC_IF_ERROR_RETURN(bcm_port_duplex_set(unit, port, info->duplex));
    if (mask & (BCM_PORT_ATTR_PAUSE_TX_MASK | BCM_PORT_ATTR_PAUSE_RX_MASK)) {
        // The setter takes both directions at once, so -1 stands for one that was not selected.
        // With only the RX bit set and pause_rx 1, the call is (-1, 1).
        const int tx = (mask & BCM_PORT_ATTR_PAUSE_TX_MASK) ? info->pause_tx : -1;
        const int rx = (mask & BCM_PORT_ATTR_PAUSE_RX_MASK) ? info->pause_rx : -1;
        SOC_IF_ERROR_RETURN(bcm_port_pause_set(unit, port, tx, rx));
    }
    if (mask & BCM_PORT_ATTR_STP_STATE_MASK) SOC_IF_ERROR_RETURN(bcm_port_stp_set(unit, port, info->stp_state));
    if (mask & BCM_PORT_ATTR_MDIX_MASK) SOC_IF_ERROR_RETURN(bcm_port_mdix_set(unit, port, info->mdix));
    return BCM_E_NONE;
}

int bcm_robo_port_info_get(int unit, bcm_port_t port, bcm_port_info_t* info) {
    trace(__func__);
    PORT_CHECK(unit, port);
    // Set only after the check, so a rejected unit or port leaves the caller's mask as it was.
    info->action_mask = BCM_PORT_ATTR_ALL_MASK;
    return bcm_port_selective_get(unit, port, info);
}

int bcm_robo_port_info_set(int unit, bcm_port_t port, bcm_port_info_t* info) {
    trace(__func__);
    PORT_CHECK(unit, port);
    info->action_mask = BCM_PORT_ATTR_ALL_MASK;
    // With auto-negotiation on, the BCM_PORT_AN_ATTRS bits are cleared so that those fields are
    // not forced onto the port. With autoneg 0 the full mask stays.
    if (info->autoneg) info->action_mask &= ~uint32_t(BCM_PORT_AN_ATTRS);
    return bcm_port_selective_set(unit, port, info);
}

int bcm_robo_port_info_save(int unit, bcm_port_t port, bcm_port_info_t* info) {
    trace(__func__);
    PORT_CHECK(unit, port);
    SOC_IF_ERROR_RETURN(bcm_port_selective_get(unit, port, info));
    // Trimming the mask after the read keeps the values in the record for inspection, but a later
    // restore will not write them.
    if (info->autoneg) info->action_mask &= ~uint32_t(BCM_PORT_AN_ATTRS);
    return BCM_E_NONE;
}

int bcm_robo_port_info_restore(int unit, bcm_port_t port, bcm_port_info_t* info) {
    trace(__func__);
    PORT_CHECK(unit, port);
    // The mask is used as it stands, unlike in info_set, because the saved record already says
    // what to write back.
    return bcm_port_selective_set(unit, port, info);
}

int bcm_robo_port_config_get(int unit, bcm_port_config_t* config) {
    trace(__func__);
    // PORT_CHECK needs a port, so its unit and init tests are repeated here without one. They must
    // come before SOC_INFO(unit) is used.
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!port_module_ready(unit)) return BCM_E_INIT;
    const soc_info_t& si = SOC_INFO(unit);
    config->fe = si.fe.bitmap;
    config->ge = si.ge.bitmap;
    config->xe = si.xe.bitmap;
    config->ether = si.ether.bitmap;
    config->hg = si.hg.bitmap;
    config->port = si.port.bitmap;
    config->cpu = si.cmic_bitmap;
    config->all = si.all.bitmap;
    // No stack ports are reported: both fields are cleared so the caller never reads leftover
    // values.
    config->stack1 = 0;
    config->stack2 = 0;
    return BCM_E_NONE;
}
