// Statistics: start, clear, sync and read the chip layer's port counters.
#include "switchapi/stat.h"

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/soc_property.h"
#include "switchapi/robo_unit.h"

// Checks per-port statistics requests and hands them to the chip layer's driver services, keeping
// no state of its own beyond a constant table of counter names. The bcm_stat_ functions go through
// BCM_DISPATCH, while the bcm_robo_stat_ functions check unit, port and arguments and then call
// the driver. Init resets the counters and starts the collection; sync later goes through the same
// driver entry with another operation code. The 32-bit read is built on the public 64-bit read, so
// both share one range check and one driver call.
const char* const bcm_stat_name_table[BCM_STAT_NAME_COUNT] = {
    "snmpIfInOctets", "snmpIfInUcastPkts", "snmpIfInNUcastPkts", "snmpIfInDiscards", "snmpIfInErrors",
    "snmpIfInUnknownProtos", "snmpIfOutOctets", "snmpIfOutUcastPkts", "snmpIfOutNUcastPkts", "snmpIfOutDiscards",
    "snmpIfOutErrors", "snmpIfOutQLen", "snmpIpInReceives", "snmpIpInHdrErrors", "snmpIpForwDatagrams",
    "snmpIpInDiscards", "snmpDot1dBasePortDelayExceededDiscards", "snmpDot1dBasePortMtuExceededDiscards",
    "snmpDot1dTpPortInFrames", "snmpDot1dTpPortOutFrames", "snmpDot1dPortInDiscards", "snmpEtherStatsDropEvents",
    "snmpEtherStatsMulticastPkts", "snmpEtherStatsBroadcastPkts", "snmpEtherStatsUndersizePkts",
    "snmpEtherStatsFragments", "snmpEtherStatsPkts64Octets", "snmpEtherStatsPkts65to127Octets",
    "snmpEtherStatsPkts128to255Octets", "snmpEtherStatsPkts256to511Octets", "snmpEtherStatsPkts512to1023Octets",
    "snmpEtherStatsPkts1024to1518Octets", "snmpEtherStatsOversizePkts", "snmpEtherStatsJabbers",
    "snmpEtherStatsOctets", "snmpEtherStatsPkts", "snmpEtherStatsCollisions", "snmpEtherStatsCRCAlignErrors",
    "snmpEtherStatsTXNoErrors", "snmpEtherStatsRXNoErrors", "snmpDot3StatsAlignmentErrors",
    "snmpDot3StatsFCSErrors", "snmpDot3StatsSingleCollisionFrames", "snmpDot3StatsMultipleCollisionFrames",
    "snmpDot3StatsSQETTestErrors", "snmpDot3StatsDeferredTransmissions", "snmpDot3StatsLateCollisions",
    "snmpDot3StatsExcessiveCollisions", "snmpDot3StatsInternalMacTransmitErrors", "snmpDot3StatsCarrierSenseErrors",
    "snmpDot3StatsFrameTooLongs", "snmpDot3StatsInternalMacReceiveErrors", "snmpDot3StatsSymbolErrors",
    "snmpDot3ControlInUnknownOpcodes", "snmpDot3InPauseFrames", "snmpDot3OutPauseFrames", "snmpIfHCInOctets",
    "snmpIfHCInUcastPkts", "snmpIfHCInMulticastPkts", "snmpIfHCInBroadcastPkts", "snmpIfHCOutOctets",
    "snmpIfHCOutUcastPkts", "snmpIfHCOutMulticastPkts", "snmpIfHCOutBroadcastPckts", "snmpIpv6IfStatsInReceives",
    "snmpIpv6IfStatsInHdrErrors", "snmpIpv6IfStatsInAddrErrors", "snmpIpv6IfStatsInDiscards",
    "snmpIpv6IfStatsOutForwDatagrams", "snmpIpv6IfStatsOutDiscards", "snmpIpv6IfStatsInMcastPkts",
    "snmpIpv6IfStatsOutMcastPkts", "snmpBcmIPMCBridgedPckts", "snmpBcmIPMCRoutedPckts", "snmpBcmIPMCInDroppedPckts",
    "snmpBcmIPMCOutDroppedPckts", "snmpBcmEtherStatsPkts1519to1522Octets", "snmpBcmEtherStatsPkts1522to2047Octets",
    "snmpBcmEtherStatsPkts2048to4095Octets", "snmpBcmEtherStatsPkts4095to9216Octets", "snmpBcmCustomReceive0",
    "snmpBcmCustomReceive1", "snmpBcmCustomReceive2", "snmpBcmCustomReceive3", "snmpBcmCustomReceive4",
    "snmpBcmCustomReceive5", "snmpBcmCustomReceive6", "snmpBcmCustomReceive7", "snmpBcmCustomReceive8",
    "snmpBcmCustomTransmit0", "snmpBcmCustomTransmit1", "snmpBcmCustomTransmit2", "snmpBcmCustomTransmit3",
    "snmpBcmCustomTransmit4", "snmpBcmCustomTransmit5", "snmpBcmCustomTransmit6", "snmpBcmCustomTransmit7",
    "snmpBcmCustomTransmit8", "snmpBcmCustomTransmit9", "snmpBcmCustomTransmit10",
};

// Resets first and starts the collection second, so collecting begins from cleared counters. The
// interval and the flags come from unit properties.
int bcm_robo_stat_init(int unit) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_stat_init()..\n");
    const soc_info_t& si = SOC_INFO(unit);
    // "bcm_stat_pbmp" is read but collection always covers every port.
    soc_pbmp_t pbmp = si.ether.bitmap;
    if (soc_property_get_str(unit, "bcm_stat_pbmp") != nullptr) pbmp = soc_property_get_pbmp(unit, "bcm_stat_pbmp", 0);
    (void)pbmp;
    // 1000000 and 0 are handed over as the defaults for these two properties.
    int interval = soc_property_get(unit, "bcm_stat_interval", 1000000);
    uint32_t flags = static_cast<uint32_t>(soc_property_get(unit, "bcm_stat_flags", 0));

    const drv_services_t* sv = DRV_SERVICES(unit);
    int rv = sv->counter_reset(unit);
    // A failed reset ends init here, before the collection is started.
    if (rv < 0) return rv;
    // The port set is the map of all ports, not only the Ethernet ones.
    rv = sv->counter_thread_set(unit, DRV_COUNTER_THREAD_START, flags, interval, si.all.bitmap);
    // A driver result of zero or above is folded into BCM_E_NONE, so callers can compare with it
    // directly. The other functions do the same.
    return rv < 0 ? rv : BCM_E_NONE;
}

// Clears every counter of a single port.
int bcm_robo_stat_clear(int unit, bcm_port_t port) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    // The unit must be checked before the port, because the port check itself takes the unit.
    if (!bcm_robo_port_valid(unit, port)) return BCM_E_PORT;
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_stat_clear()..\n");
    // The driver wants a port bitmap here, so the port number becomes a map with one member.
    // BCM_STAT_ALL stands in the place of a single counter type, and 0 is the value written.
    int rv = DRV_SERVICES(unit)->snmp_counter_set(unit, SOC_PBMP_PORT(port), BCM_STAT_ALL, 0);
    return rv < 0 ? rv : BCM_E_NONE;
}

int bcm_robo_stat_sync(int unit) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_stat_sync()..\n");
    // A sync carries no settings: flags, interval and port map are all 0.
    int rv = DRV_SERVICES(unit)->counter_thread_set(unit, DRV_COUNTER_THREAD_SYNC, 0, 0, 0);
    return rv < 0 ? rv : BCM_E_NONE;
}

int bcm_robo_stat_get(int unit, bcm_port_t port, bcm_stat_val_t type, uint64_t* value) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!bcm_robo_port_valid(unit, port)) return BCM_E_PORT;
    // Accepts types 0 to 103. BCM_STAT_ALL is 104 and is refused here, since it only has a meaning
    // when clearing.
    if (type < 0 || type >= snmpValCount || value == nullptr) return BCM_E_PARAM;
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_stat_get()..\n");
    // Unlike the clear call, this one takes the port as a plain number and not as a bitmap.
    int rv = DRV_SERVICES(unit)->snmp_counter_get(unit, static_cast<uint32_t>(port), static_cast<uint32_t>(type), value);
    return rv < 0 ? rv : BCM_E_NONE;
}

// Reads the 64-bit counter and keeps its low 32 bits: a count of 0x100000005 comes back as 5. The
// type is not checked here, because the 64-bit read does that.
int bcm_robo_stat_get32(int unit, bcm_port_t port, bcm_stat_val_t type, uint32_t* value) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!bcm_robo_port_valid(unit, port)) return BCM_E_PORT;
    // This null check can't be left to the 64-bit read, which is given the address of the local v
    // and never sees the caller's pointer.
    if (value == nullptr) return BCM_E_PARAM;
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_stat_get32()..\n");
    // Starts at 0 so that a call refused by the checks of the 64-bit read stores 0 and not an
    // undefined value.
    uint64_t v = 0;
    int rv = bcm_stat_get(unit, port, type, &v);
    *value = static_cast<uint32_t>(v);
    return rv;
}

int bcm_stat_init(int unit) { return BCM_DISPATCH(stat_init, unit); }
int bcm_stat_clear(int unit, bcm_port_t port) { return BCM_DISPATCH(stat_clear, unit, port); }
int bcm_stat_sync(int unit) { return BCM_DISPATCH(stat_sync, unit); }
// Also the entry that the 32-bit read uses, so that read passes through the dispatch a second
// time.
int bcm_stat_get(int unit, bcm_port_t port, bcm_stat_val_t type, uint64_t* value) {
    return BCM_DISPATCH(stat_get, unit, port, type, value);
}
int bcm_stat_get32(int unit, bcm_port_t port, bcm_stat_val_t type, uint32_t* value) {
    return BCM_DISPATCH(stat_get32, unit, port, type, value);
}
