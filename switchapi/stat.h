// Switch API: per-port statistics over the chip layer's counter collection.
#pragma once
#include <cstdint>

#include "switchapi/dispatch.h"

// Counter types 0-103; BCM_STAT_ALL (104) names every counter when clearing.
enum bcm_stat_val_t : int {
    // The values follow from position alone, starting with 0 here and reaching 4 at
    // snmpIfInErrors. They index the name table and are passed to the chip layer as plain numbers,
    // so inserting or moving an entry shifts the meaning of all that follow it.
    snmpIfInOctets, snmpIfInUcastPkts, snmpIfInNUcastPkts, snmpIfInDiscards, snmpIfInErrors,
    snmpIfInUnknownProtos, snmpIfOutOctets, snmpIfOutUcastPkts, snmpIfOutNUcastPkts, snmpIfOutDiscards,
    snmpIfOutErrors, snmpIfOutQLen, snmpIpInReceives, snmpIpInHdrErrors, snmpIpForwDatagrams,
    snmpIpInDiscards, snmpDot1dBasePortDelayExceededDiscards, snmpDot1dBasePortMtuExceededDiscards,
    snmpDot1dTpPortInFrames, snmpDot1dTpPortOutFrames, snmpDot1dPortInDiscards, snmpEtherStatsDropEvents,
    snmpEtherStatsMulticastPkts, snmpEtherStatsBroadcastPkts, snmpEtherStatsUndersizePkts,
    snmpEtherStatsFragments, snmpEtherStatsPkts64Octets, snmpEtherStatsPkts65to127Octets,
    snmpEtherStatsPkts128to255Octets, snmpEtherStatsPkts256to511Octets, snmpEtherStatsPkts512to1023Octets,
    snmpEtherStatsPkts1024to1518Octets, snmpEtherStatsOversizePkts, snmpEtherStatsJabbers,
    snmpEtherStatsOctets, snmpEtherStatsPkts, snmpEtherStatsCollisions, snmpEtherStatsCRCAlignErrors,
    snmpEtherStatsTXNoErrors, snmpEtherStatsRXNoErrors, snmpDot3StatsAlignmentErrors,
    snmpDot3StatsFCSErrors, snmpDot3StatsSingleCollisionFrames, snmpDot3StatsMultipleCollisionFrames,
    snmpDot3StatsSQETTestErrors, snmpDot3StatsDeferredTransmissions, snmpDot3StatsLateCollisions,
    snmpDot3StatsExcessiveCollisions, snmpDot3StatsInternalMacTransmitErrors,
    snmpDot3StatsCarrierSenseErrors, snmpDot3StatsFrameTooLongs, snmpDot3StatsInternalMacReceiveErrors,
    snmpDot3StatsSymbolErrors, snmpDot3ControlInUnknownOpcodes, snmpDot3InPauseFrames,
    snmpDot3OutPauseFrames, snmpIfHCInOctets, snmpIfHCInUcastPkts, snmpIfHCInMulticastPkts,
    snmpIfHCInBroadcastPkts, snmpIfHCOutOctets, snmpIfHCOutUcastPkts, snmpIfHCOutMulticastPkts,
    snmpIfHCOutBroadcastPckts, snmpIpv6IfStatsInReceives, snmpIpv6IfStatsInHdrErrors,
    snmpIpv6IfStatsInAddrErrors, snmpIpv6IfStatsInDiscards, snmpIpv6IfStatsOutForwDatagrams,
    snmpIpv6IfStatsOutDiscards, snmpIpv6IfStatsInMcastPkts, snmpIpv6IfStatsOutMcastPkts,
    snmpBcmIPMCBridgedPckts, snmpBcmIPMCRoutedPckts, snmpBcmIPMCInDroppedPckts, snmpBcmIPMCOutDroppedPckts,
    snmpBcmEtherStatsPkts1519to1522Octets, snmpBcmEtherStatsPkts1522to2047Octets,
    // The custom receive counters 0 to 8 take the values 80 to 88.
    snmpBcmEtherStatsPkts2048to4095Octets, snmpBcmEtherStatsPkts4095to9216Octets, snmpBcmCustomReceive0,
    snmpBcmCustomReceive1, snmpBcmCustomReceive2, snmpBcmCustomReceive3, snmpBcmCustomReceive4,
    snmpBcmCustomReceive5, snmpBcmCustomReceive6, snmpBcmCustomReceive7, snmpBcmCustomReceive8,
    // The custom transmit counters 0 to 14 take the values 89 to 103. Number 10 is 99, the last
    // index of the name table.
    snmpBcmCustomTransmit0, snmpBcmCustomTransmit1, snmpBcmCustomTransmit2, snmpBcmCustomTransmit3,
    snmpBcmCustomTransmit4, snmpBcmCustomTransmit5, snmpBcmCustomTransmit6, snmpBcmCustomTransmit7,
    snmpBcmCustomTransmit8, snmpBcmCustomTransmit9, snmpBcmCustomTransmit10, snmpBcmCustomTransmit11,
    snmpBcmCustomTransmit12, snmpBcmCustomTransmit13, snmpBcmCustomTransmit14,
    snmpValCount,
};
// One past the last real type, so it can't collide with a counter, and the read functions refuse
// it with BCM_E_PARAM.
constexpr int BCM_STAT_ALL = snmpValCount;  // 104
// Stops the build when a counter is added or removed, as the value of BCM_STAT_ALL would move with
// it and the name table would need another look.
static_assert(snmpValCount == 104);

// The statistic names, by counter type; the four last custom transmit
// counters have none.
constexpr int BCM_STAT_NAME_COUNT = 100;
// Indexed by counter type, but shorter than the type range: check a type against
// BCM_STAT_NAME_COUNT before using it, as 100 to 103 lie beyond the end.
extern const char* const bcm_stat_name_table[BCM_STAT_NAME_COUNT];

// Counter collection operations of drv_counter_thread_set.
enum : uint32_t {
    // Comes with the flags, the interval and the port map to collect.
    DRV_COUNTER_THREAD_START = 0,
    // Sent with zeros for flags, interval and port map.
    DRV_COUNTER_THREAD_SYNC = 2,
};

int bcm_stat_init(int unit);
// Works on one port per call; clearing a whole unit takes a loop over its ports.
int bcm_stat_clear(int unit, bcm_port_t port);
int bcm_stat_sync(int unit);
// Returns BCM_E_PARAM for a null value pointer or a type outside 0 to 103.
int bcm_stat_get(int unit, bcm_port_t port, bcm_stat_val_t type, uint64_t* value);
// The result wraps at 2 to the power of 32, so a caller that takes differences must allow for it.
int bcm_stat_get32(int unit, bcm_port_t port, bcm_stat_val_t type, uint32_t* value);

// These hold the argument checks and the driver calls; the functions above them only dispatch.
int bcm_robo_stat_init(int unit);
int bcm_robo_stat_clear(int unit, bcm_port_t port);
int bcm_robo_stat_sync(int unit);
int bcm_robo_stat_get(int unit, bcm_port_t port, bcm_stat_val_t type, uint64_t* value);
int bcm_robo_stat_get32(int unit, bcm_port_t port, bcm_stat_val_t type, uint32_t* value);
