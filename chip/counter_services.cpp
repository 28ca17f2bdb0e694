// Statistics services (slots 22 to 25): counter thread control, the
// SNMP-style statistics composed of chip counters, and the counter reset.
#include <initializer_list>

#include "chip/cm.h"
#include "chip/counter.h"
#include "chip/drv_services.h"
#include "chip/reg.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/svc_reg.h"

namespace {

// Turns statistic ids into sums of the software counters and passes thread, clear and reset
// requests on to the counter collection. A constant table indexed by statistic id names the
// counter registers to add up: the get path reads them for one port and returns the total, and the
// set path walks the same rows over a port bitmap to zero them. Each service first checks that the
// unit has statistic counters and answers SOC_E_UNAVAIL if it has none. The counter reset also
// works on the chip itself: it pulses a register bit and then clears the software arrays, so that
// both sides start again from zero.
constexpr uint32_t STAT_COUNT = 104;  // ids 0-103; 104 is "every counter" for set
// Length of the longest row, id 35, which sums eight counters. The rows are built in constant
// expressions, so one with a ninth counter fails to compile instead of writing past the array.
constexpr int STAT_MAX_CTRS = 8;

// The counters summed for a statistic id; n = 0: none on this chip.
struct StatRow {
    // Only the first n entries of reg count. The rest are zero filler and must not be read as
    // register ids.
    int n;
    int reg[STAT_MAX_CTRS];
};

constexpr StatRow NONE = {0, {}};

// n is both the write position and the final count: a list of two registers fills reg[0] and
// reg[1] and leaves n at 2.
constexpr StatRow row(std::initializer_list<int> regs) {
    StatRow r{0, {}};
    for (int x : regs) r.reg[r.n++] = x;
    return r;
}

// The named rows from here on each serve several ids, so editing one changes them all. IN_OCTETS,
// for example, answers ids 0, 34 and 56.
constexpr StatRow IN_OCTETS = row({RXOCTETSr});
constexpr StatRow IN_UCAST = row({RXUNICASTPKTSr});
constexpr StatRow IN_MCAST = row({RXMULTICASTPKTSr});
constexpr StatRow IN_BCAST = row({RXBROADCASTPKTr});
constexpr StatRow IN_DISCARDS = row({RXDROPPKTSr});
constexpr StatRow OUT_OCTETS = row({TXOCTETSr});
constexpr StatRow OUT_UCAST = row({TXUNICASTPKTSr});
constexpr StatRow OUT_DISCARDS = row({TXDROPPKTSr});
constexpr StatRow IN_FRAMES = row({RXUNICASTPKTSr, RXMULTICASTPKTSr, RXBROADCASTPKTr});
constexpr StatRow OUT_FRAMES = row({TXUNICASTPKTSr, TXMULTICASTPKTSr, TXBROADCASTPKTSr});

// The position of a row is its statistic id, so inserting or removing one shifts every id after
// it. The list ends at id 63 and the language zero-fills the other 40 rows, which makes them equal
// to NONE. Rows overlap: RXDROPPKTSr feeds ids 3, 20, 21 and 51, so clearing any of these lowers
// the others too.
constexpr StatRow stat_table[STAT_COUNT] = {
    IN_OCTETS,                                               // 0 snmpIfInOctets
    IN_UCAST,                                                // 1 snmpIfInUcastPkts
    row({RXMULTICASTPKTSr, RXBROADCASTPKTr}),                // 2 snmpIfInNUcastPkts
    IN_DISCARDS,                                             // 3 snmpIfInDiscards
    row({RXALIGNMENTERRORSr, RXFCSERRORSr, RXFRAGMENTSr, RXEXCESSSIZEDISCr, RXJABBERSr}),  // 4 snmpIfInErrors
    NONE,                                                    // 5 snmpIfInUnknownProtos
    OUT_OCTETS,                                              // 6 snmpIfOutOctets
    OUT_UCAST,                                               // 7 snmpIfOutUcastPkts
    row({TXBROADCASTPKTSr, TXMULTICASTPKTSr}),               // 8 snmpIfOutNUcastPkts
    OUT_DISCARDS,                                            // 9 snmpIfOutDiscards
    row({TXEXCESSIVECOLLISIONr, TXLATECOLLISIONr}),          // 10 snmpIfOutErrors
    NONE, NONE, NONE, NONE, NONE, NONE, NONE,                // 11-17 queue length, IP, bridge delay
    IN_FRAMES,                                               // 18 snmpDot1dTpPortInFrames
    OUT_FRAMES,                                              // 19 snmpDot1dTpPortOutFrames
    IN_DISCARDS,                                             // 20 snmpDot1dPortInDiscards
    row({TXDROPPKTSr, RXDROPPKTSr}),                         // 21 snmpEtherStatsDropEvents
    IN_MCAST,                                                // 22 snmpEtherStatsMulticastPkts
    IN_BCAST,                                                // 23 snmpEtherStatsBroadcastPkts
    row({RXUNDERSIZEPKTSr}),                                 // 24 snmpEtherStatsUndersizePkts
    row({RXFRAGMENTSr}),                                     // 25 snmpEtherStatsFragments
    row({PKTS64OCTETSr}),                                    // 26 snmpEtherStatsPkts64Octets
    row({PKTS65TO127OCTETSr}),                               // 27
    row({PKTS128TO255OCTETSr}),                              // 28
    row({PKTS256TO511OCTETSr}),                              // 29
    row({PKTS512TO1023OCTETSr}),                             // 30
    row({PKTS1024TO1522OCTETSr}),                            // 31 snmpEtherStatsPkts1024to1518Octets
    row({RXOVERSIZEPKTSr}),                                  // 32 snmpEtherStatsOversizePkts
    row({RXJABBERSr}),                                       // 33 snmpEtherStatsJabbers
    IN_OCTETS,                                               // 34 snmpEtherStatsOctets
    row({RXUNICASTPKTSr, RXMULTICASTPKTSr, RXBROADCASTPKTr, RXALIGNMENTERRORSr, RXFCSERRORSr, RXFRAGMENTSr,
         RXOVERSIZEPKTSr, RXJABBERSr}),                      // 35 snmpEtherStatsPkts
    row({TXCOLLISIONSr}),                                    // 36 snmpEtherStatsCollisions
    row({RXALIGNMENTERRORSr, RXFCSERRORSr}),                 // 37 snmpEtherStatsCRCAlignErrors
    OUT_FRAMES,                                              // 38 snmpEtherStatsTXNoErrors
    IN_FRAMES,                                               // 39 snmpEtherStatsRXNoErrors
    row({RXALIGNMENTERRORSr}),                               // 40 snmpDot3StatsAlignmentErrors
    row({RXFCSERRORSr}),                                     // 41 snmpDot3StatsFCSErrors
    row({TXSINGLECOLLISIONr}),                               // 42 snmpDot3StatsSingleCollisionFrames
    row({TXMULTIPLECOLLISIONr}),                             // 43 snmpDot3StatsMultipleCollisionFrames
    NONE,                                                    // 44 snmpDot3StatsSQETTestErrors
    row({TXDEFERREDTRANSMITr}),                              // 45 snmpDot3StatsDeferredTransmissions
    row({TXLATECOLLISIONr}),                                 // 46 snmpDot3StatsLateCollisions
    row({TXEXCESSIVECOLLISIONr}),                            // 47 snmpDot3StatsExcessiveCollisions
    OUT_DISCARDS,                                            // 48 snmpDot3StatsInternalMacTransmitErrors
    NONE,                                                    // 49 snmpDot3StatsCarrierSenseErrors
    row({RXOVERSIZEPKTSr, RXJABBERSr}),                      // 50 snmpDot3StatsFrameTooLongs
    IN_DISCARDS,                                             // 51 snmpDot3StatsInternalMacReceiveErrors
    NONE,                                                    // 52 snmpDot3StatsSymbolErrors
    NONE,                                                    // 53 snmpDot3ControlInUnknownOpcodes
    row({RXPAUSEPKTSr}),                                     // 54 snmpDot3InPauseFrames
    row({TXPAUSEPKTSr}),                                     // 55 snmpDot3OutPauseFrames
    IN_OCTETS,                                               // 56 snmpIfHCInOctets
    IN_UCAST,                                                // 57 snmpIfHCInUcastPkts
    IN_MCAST,                                                // 58 snmpIfHCInMulticastPkts
    IN_BCAST,                                                // 59 snmpIfHCInBroadcastPkts
    OUT_OCTETS,                                              // 60 snmpIfHCOutOctets
    OUT_UCAST,                                               // 61 snmpIfHCOutUcastPkts
    row({TXMULTICASTPKTSr}),                                 // 62 snmpIfHCOutMulticastPkts
    row({TXBROADCASTPKTSr}),                                 // 63 snmpIfHCOutBroadcastPckts
    // 64-103: IPv6, IP multicast, long-frame and custom ids: none.
};

// True means that the counters are absent, so callers leave at once when it holds.
bool no_stat_mib(int unit) { return soc_feature(unit, soc_feature_no_stat_mib); }

}  // namespace

// Operation 0 starts, 1 stops and 2 synchronizes the collection; other values give SOC_E_PARAM.
// The flags, interval and bitmap matter only for a start.
int drv_counter_thread_set(int unit, uint32_t thread_op, uint32_t flags, int interval, soc_pbmp_t bmp) {
    if (no_stat_mib(unit)) return SOC_E_UNAVAIL;
    switch (thread_op) {
    case 0: return soc_robo_counter_start(unit, flags, interval, bmp);
    case 1: return soc_robo_counter_stop(unit);
    case 2: return soc_robo_counter_sync(unit);
    default: return SOC_E_PARAM;
    }
}

// Reads the software copies, not the chip registers. For id 18, a port with 10 unicast, 3
// multicast and 2 broadcast frames received gives 15.
int drv_snmp_counter_get(int unit, uint32_t port, uint32_t counter_type, uint64_t* val) {
    if (no_stat_mib(unit)) return SOC_E_UNAVAIL;
    // Id 104 is refused here, although the set service accepts it, because the table ends at 103.
    // The id is unsigned, so a negative number from a caller arrives as a huge one and is refused
    // as well.
    if (counter_type >= STAT_COUNT) {
        soc_cm_debug(DK_WARN | DK_VERBOSE, "drv_snmp_counter_get: Statistic not supported: %d\n", counter_type);
        return SOC_E_PARAM;
    }
    const StatRow& r = stat_table[counter_type];
    // The answer is SOC_E_UNAVAIL even where the value is set to 0. For ids such as 11 to 17 or
    // 44, *val keeps what the caller had in it.
    if (r.n == 0) {
        // Ids the switch API shows as 0; the others leave the result alone.
        if (counter_type == 5 || counter_type >= 64) *val = 0;
        return SOC_E_UNAVAIL;
    }
    // The total is built in a local, so a read that fails halfway returns its error and leaves
    // *val without a partial sum.
    uint64_t sum = 0;
    for (int i = 0; i < r.n; i++) {
        uint64_t v = 0;
        int rv = soc_robo_counter_get(unit, int(port), r.reg[i], &v);
        if (rv < 0) return rv;
        sum += v;
    }
    *val = sum;
    return SOC_E_NONE;
}

// Can only clear. Clearing a statistic zeroes the counters in its row, and with them their share
// of every other id that uses them.
int drv_snmp_counter_set(int unit, soc_pbmp_t bmp, uint32_t counter_type, uint64_t val) {
    if (no_stat_mib(unit)) return SOC_E_UNAVAIL;
    // A statistic may be the sum of several counters, so a nonzero value would have no single way
    // of being split among them.
    if (val != 0) return SOC_E_UNAVAIL;
    // Must come before the table lookup, since 104 is one past the last row.
    if (counter_type == STAT_COUNT) return soc_robo_counter_set_pbmp(unit, bmp, 0);
    if (counter_type > STAT_COUNT) {
        soc_cm_print("drv_snmp_counter_set: Statistic not supported: %d\n", counter_type);
        return SOC_E_PARAM;
    }
    // Id 5 has an empty row, so without this test the next check would answer SOC_E_UNAVAIL
    // instead of success.
    if (counter_type == 5) return SOC_E_NONE;
    const StatRow& r = stat_table[counter_type];
    // Ids 38 and 39 can be read but not cleared; the same counters can be cleared through ids 19
    // and 18.
    if (r.n == 0 || counter_type == 38 || counter_type == 39) return SOC_E_UNAVAIL;
    // An empty bitmap succeeds without doing anything. The first failure ends the walk, and what
    // was cleared before it stays cleared: if ports 1 and 3 are asked for and port 3 fails, port 1
    // is already zero.
    for (int port = 0; port < 64; port++) {
        if (!SOC_PBMP_MEMBER(bmp, port)) continue;
        for (int i = 0; i < r.n; i++) {
            int rv = soc_robo_counter_set(unit, port, r.reg[i], 0);
            if (rv < 0) return rv;
        }
    }
    return SOC_E_NONE;
}

// Sets the reset bit, waits, takes it back and only then clears the software side. The wait
// counter is volatile so that the compiler cannot drop the empty loop; the length of the delay
// depends on the processor speed.
int drv_counter_reset(int unit) {
    if (no_stat_mib(unit)) return SOC_E_UNAVAIL;
    svc::RegVal r = svc::reg_at(unit, GMNGCFGr, 0);
    // The register is read first so that its other fields are written back with the values they
    // had.
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    svc::field_set(unit, r, RST_MIB_CNTf, 1);
    if ((rv = svc::reg_write(unit, r)) < 0) return rv;
    // The chip needs the reset bit held a moment.
    volatile int spin = 0;
    while (spin < 10000) spin = spin + 1;
    // Works on the same register copy as the first write, so the second write differs from it only
    // in the reset bit.
    svc::field_set(unit, r, RST_MIB_CNTf, 0);
    if ((rv = svc::reg_write(unit, r)) < 0) return rv;
    // Reached only when both writes succeeded, so a failed reset leaves the software totals as
    // they were.
    soc_robo_counter_clear_all(unit);
    return SOC_E_NONE;
}
