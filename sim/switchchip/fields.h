// The registers the model's engines read and write, found once by name in
// the register map, and named decoders for the fields of those registers,
// of the table entries and of the frame headers the forwarding plane reads.
// Bit positions live here and nowhere else.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sim/switchchip/regmap.h"

namespace sim::switchchip {

// Registers by their register-map names.
#define SWITCHCHIP_REGS(X)                                                                                          \
    /* control, status, management */                                                                            \
    X(SWMODE) X(NEW_CONTROL) X(ULF_DROP_MAP) X(MLF_DROP_MAP) X(PROTECTED_SEL) X(STRAP_STS) X(STS_OVERRIDE_P)       \
    X(STS_OVERRIDE_P24) X(STS_OVERRIDE_GP) X(TH_PCTL) X(MII_PCTL) X(G_PCTL) X(BIST_STS) X(LNKSTS) X(LNKSTSCHG)    \
    X(SPDSTS) X(DUPSTS) X(PAUSESTS) X(GMNGCFG) X(SPTAGT) X(MIRCAPCTL) X(IGMIRCTL) X(IGMIRDIV) X(IGMIRMAC)          \
    X(EGMIRCTL) X(EGMIRDIV) X(EGMIRMAC) X(SPECIAL_MNGT) X(CHIP_REVID)                                            \
    /* address table */                                                                                           \
    X(GARLCFG) X(BPDU_MCADDR) X(GRPADDR1) X(PORTVEC1) X(GRPADDR2) X(PORTVEC2) X(ARLA_RWCTL) X(ARLA_MAC)           \
    X(ARLA_VID) X(ARLA_ENTRY0) X(ARLA_ENTRY1) X(ARLA_SRCH_CTL) X(ARLA_SRCH_ADR) X(ARLA_SRCH_RSLT)                 \
    X(ARLA_SRCH_RSLT_VID) X(ARLA_VID_ENTRY0) X(ARLA_VID_ENTRY1) X(GENMEM_CTL) X(GENMEM_ADDR) X(GENMEM_DATA)       \
    /* port VLANs, trunks, 802.1Q */                                                                              \
    X(PORT_VLAN_CTL) X(GLOBAL_TRUNK_CTL) X(TRUNK_GRP0_CTL) X(TRUNK_GRP1_CTL) X(VLAN_CTRL0) X(VLAN_CTRL1)          \
    X(VLAN_CTRL3) X(VLAN_CTRL4) X(VLAN_CTRL5) X(DEFAULT_1Q_TAG)                                                   \
    /* security, rate control, spanning tree */                                                                   \
    X(PORT_EAP_CON) X(EAP_GLO_CON) X(MAC_SEC_CON0) X(MAC_SEC_CON1) X(MAC_SEC_CON4) X(PORT_SA_CNT)                 \
    X(PORT_MAX_LEARN) X(COMM_IRC_CON) X(PORT_IRC_CON) X(PORT_ERC_CON) X(MCAST_SUP0) X(MCAST_SUP1) X(MST_CON)      \
    X(AGEOUT_EN_VID) X(CHIP0_PORT_AGE)                                                                            \
    /* QoS */                                                                                                     \
    X(QOS_MIB_QUE_SEL) X(QOS_TOS_DIF_EN) X(QOS_TCI_TH) X(QOS_TOS_DIF_CTL) X(QOS_D_TOS_TH) X(QOS_DIFF_DSCP1)       \
    X(QOS_DIFF_DSCP2)                                                                                             \
    /* counters */                                                                                                \
    X(TXOCTETS) X(TXDROPPKTS) X(TXBROADCASTPKTS) X(TXMULTICASTPKTS) X(TXUNICASTPKTS) X(RXOCTETS)                  \
    X(RXUNDERSIZEPKTS) X(RXPAUSEPKTS) X(PKTS64OCTETS) X(PKTS65TO127OCTETS) X(PKTS128TO255OCTETS)                  \
    X(PKTS256TO511OCTETS) X(PKTS512TO1023OCTETS) X(PKTS1024TO1522OCTETS) X(RXOVERSIZEPKTS) X(RXGOODOCTETS)        \
    X(RXDROPPKTS) X(RXUNICASTPKTS) X(RXMULTICASTPKTS) X(RXBROADCASTPKT) X(RXSACHANGES) X(RXFRAGMENTS) \
    X(TXQOSPKTS) X(TXQOSOCTETS)

// Index in kRegDefs of each register above.
struct Regs {
#define SWITCHCHIP_REG_MEMBER(name) int name;
    SWITCHCHIP_REGS(SWITCHCHIP_REG_MEMBER)
#undef SWITCHCHIP_REG_MEMBER
};

// Resolved on first use; a name missing from the map stops the program
// there rather than let an engine index the register file with -1.
inline const Regs& regs() {
    static const Regs r = [] {
        auto need = [](const char* name) {
            int d = reg_find(name);
            if (d < 0) {
                std::fprintf(stderr, "switch chip model: no register %s in the map\n", name);
                std::abort();
            }
            return d;
        };
        Regs x{};
#define SWITCHCHIP_REG_FIND(name) x.name = need(#name);
        SWITCHCHIP_REGS(SWITCHCHIP_REG_FIND)
#undef SWITCHCHIP_REG_FIND
        return x;
    }();
    return r;
}

// Bits hi..lo of a value.
struct Field {
    unsigned hi, lo;
    constexpr uint64_t mask() const { return hi - lo >= 63 ? ~0ull : (1ull << (hi - lo + 1)) - 1; }
    constexpr uint64_t operator()(uint64_t v) const { return (v >> lo) & mask(); }
    constexpr uint64_t make(uint64_t f) const { return (f & mask()) << lo; }
};

// A port's bit in a port bitmap.
constexpr bool has_port(uint64_t map, unsigned port) { return (map >> port) & 1; }
constexpr uint32_t port_bit(unsigned port) { return 1u << port; }

// Register fields, by register. Port bitmaps are ports 26-0 unless noted.
namespace fld {
inline constexpr Field kPortMap{26, 0};
inline constexpr Field kMac{47, 0};

namespace SWMODE { inline constexpr Field SW_FWDG_EN{1, 1}; }
namespace STRAP_STS { inline constexpr Field HW_FWDG_EN{4, 4}; }
namespace NEW_CONTROL {
inline constexpr Field MLF_FM_EN{7, 7}, ULF_FM_EN{6, 6}, IP_MULTICAST{0, 0};
}
// TH_PCTL, MII_PCTL and G_PCTL share one layout; the MIRX_*_EN bits are
// the management port's.
namespace PCTL {
inline constexpr Field MISTP_STATE{7, 5}, MIRX_UC_EN{4, 4}, MIRX_MC_EN{3, 3}, MIRX_BC_EN{2, 2}, MITX_DIS{1, 1},
    MIRX_DIS{0, 0};
}
namespace STS_OVERRIDE_P {  // active low
inline constexpr Field SW_ORD{6, 6}, FLOW_CNTL{5, 5}, SPEED_R{2, 2}, DUPLX_MODE{1, 1}, LINK_STS{0, 0};
}
namespace STS_OVERRIDE_P24 {
inline constexpr Field MII_SW_OR{7, 7}, LP_FLOW_CTRL{3, 3}, MII_SPD{2, 2}, MII_FDX{1, 1}, MII_LINK{0, 0};
}
namespace STS_OVERRIDE_GP {
inline constexpr Field EN_STS_OVERRIDE{7, 7}, SW_ORD{6, 6}, TXFLOW_CNTL{5, 5}, RXFLOW_CNTL{4, 4}, GIGA_SPEED{3, 2},
    DUPLX_MODE{1, 1}, LINK_STS{0, 0};
}
namespace GMNGCFG {
inline constexpr Field FRM_MNGP{7, 6}, IGMPIP_SNOP_EN{3, 3}, IGMPMAC_SNOP_EN{2, 2}, RXBPDU_EN{1, 1}, RST_MIB_CNT{0, 0};
inline constexpr unsigned kFrameMgmtPort = 2;  // FRM_MNGP: the management port is the frame management port
}
namespace SPTAGT { inline constexpr Field AGE_TIME{19, 0}; }
namespace SPECIAL_MNGT {
inline constexpr Field EN_SEC_DROP2MII{4, 4}, EN_ALL0_DA_DROP{3, 3}, PASS_BPDU_REVMCAST{0, 0};
}
namespace MIRCAPCTL { inline constexpr Field MIR_EN{31, 31}, BLK_NOT_MIR{30, 30}, SMIR_CAP_PORT{26, 0}; }
// IGMIRCTL and EGMIRCTL: filter, divider enable, mirrored ports.
namespace MIRCTL {
inline constexpr Field MIR_FLTR{31, 30}, DIV_EN{29, 29}, MIR_MSK{26, 0};
enum : unsigned { kAll = 0, kByDa = 1, kBySa = 2 };  // MIR_FLTR; 3 is every frame too
}
namespace MIRDIV { inline constexpr Field DIV{9, 0}; }  // IGMIRDIV, EGMIRDIV
namespace GARLCFG { inline constexpr Field MPADDR_EN{4, 4}, HASH_DISABLE{0, 0}; }
namespace GLOBAL_TRUNK_CTL {
inline constexpr Field TRUNK_SEED{4, 3}, EN_TRUNK_LOCAL{1, 1}, EN_TRUNK_GIGA{0, 0};
enum : unsigned { kSeedSa = 1, kSeedDa = 2 };  // TRUNK_SEED; 0 and 3 hash both
}
namespace TRUNK_GRP_CTL { inline constexpr Field EN_TRUNK_GRP{27, 27}, TRUNK_PORT_MAP{23, 0}; }
namespace VLAN_CTRL0 {
inline constexpr Field VLAN_EN{7, 7}, VLAN_LEARN_MODE{6, 5};
inline constexpr unsigned kIndependent = 3;  // VLAN_LEARN_MODE: the VLAN id is part of the key
}
namespace VLAN_CTRL1 { inline constexpr Field EN_RSV_MCAST_V_TAG{1, 1}; }
namespace VLAN_CTRL4 {
inline constexpr Field INGR_VID_CHK{7, 6}, EN_MGE_REV_GVRP{5, 5}, EN_MGE_REV_GMRP{4, 4};
enum : unsigned { kVidCheckDrop = 1, kVidCheckToCpu = 3 };  // INGR_VID_CHK; 0 and 2 forward
}
namespace VLAN_CTRL5 { inline constexpr Field DROP_VTABLE_MISS{3, 3}; }
namespace DEFAULT_1Q_TAG { inline constexpr Field PRI_R{15, 13}, DEF_TAG{11, 0}; }
namespace PORT_EAP_CON {
inline constexpr Field EAP_EN{50, 50}, EAP_BLK_MODE{49, 49}, EAP_EN_UNI_DA{48, 48}, EAP_UNI_DA{47, 0};
}
namespace EAP_GLO_CON {
inline constexpr Field EN_DHCP{23, 23}, EN_ARP{21, 21}, EN_MAC_10{4, 4}, EN_MAC_02_04_0F{3, 3}, EN_MAC_BPDU{2, 2};
// EN_MAC_20 .. EN_MAC_2F: one bit each from bit 5, for 01-80-c2-00-00-20 + n.
inline constexpr Field en_mac_2x(unsigned n) { return Field{5 + (n & 0xF), 5 + (n & 0xF)}; }
}
// MAC_SEC_CON0 holds ports 0-15, MAC_SEC_CON1 ports 16-23: three bits each.
namespace MAC_SEC_CON {
inline constexpr unsigned kPortsInCon0 = 16;
inline constexpr Field port(unsigned p) {
    unsigned lo = 3 * (p < kPortsInCon0 ? p : p - kPortsInCon0);
    return Field{lo + 2, lo};
}
enum : unsigned { kStaticAccept = 4, kStaticReject = 5, kDynamicSaNum = 6, kDynamicSaMatch = 7 };
}
namespace PORT_MAX_LEARN { inline constexpr Field DYN_MAX_MAC_NO{12, 0}; }
namespace PORT_SA_CNT { inline constexpr Field COUNT{15, 0}; }
namespace COMM_IRC_CON { inline constexpr Field PKT_MSK0{5, 0}; }
namespace PORT_IRC_CON {
inline constexpr Field ING_RC_EN{22, 22}, BUCKET_SIZE1{21, 19}, REF_CNT1{18, 11}, BUCKET_SIZE0{10, 8}, REF_CNT0{7, 0};
}
namespace PORT_ERC_CON { inline constexpr Field ENG_RC_EN{11, 11}, BUCKET_SIZE{10, 8}, REF_CNTS{7, 0}; }
// MCAST_SUP0 holds ports 0-15, MCAST_SUP1 ports 16-26: four bits each.
namespace MCAST_SUP {
inline constexpr unsigned kPortsInSup0 = 16;
inline constexpr unsigned shift(unsigned p) { return 4 * (p < kPortsInSup0 ? p : p - kPortsInSup0); }
inline constexpr Field SUP{3, 3}, BCAST{2, 2}, MCAST{1, 1}, DLF{0, 0};  // within the port's four bits
}
namespace MST_CON { inline constexpr Field EN_802_1S{2, 2}; }
namespace QOS_MIB_QUE_SEL { inline constexpr Field QUE_SEL{1, 0}; }  // the queue the QoS counters count
namespace QOS_TOS_DIF_CTL { inline constexpr Field TOS_DIFF_SEL{0, 0}; }  // 0: DSCP map, 1: precedence map
// QOS_TCI_TH (802.1p priority), QOS_D_TOS_TH (IP precedence) and
// QOS_DIFF_DSCP1/2 (DSCP 0-31, 32-63): a 2-bit queue per value.
namespace QOS_MAP {
inline constexpr Field queue(unsigned value) { return Field{2 * (value % 32) + 1, 2 * (value % 32)}; }
}
}  // namespace fld

// Table entries and frame fields.
namespace entry {
namespace VLAN { inline constexpr Field FWD_MAP{26, 0}, UNTAG_MAP{53, 27}, MSPT_ID{58, 54}; }
// MSPT_TAB: two bits per port, 0 disabled, 1 blocking, 2 learning, 3 forwarding.
namespace MSPT { inline constexpr Field port(unsigned p) { return Field{2 * p + 1, 2 * p}; } }
namespace STSEC { inline constexpr Field VALID{48, 48}, MAC{47, 0}; }
namespace ARL { inline constexpr Field AGE{55, 55}, MCAST_ID{55, 48}; }
}  // namespace entry

namespace frame {
// 802.1Q tag control information.
namespace TCI { inline constexpr Field PCP{15, 13}, CFI{12, 12}, VID{11, 0}; }
// Management tag of a frame from the CPU.
namespace MGMT_TAG {
inline constexpr Field OPCODE{31, 29}, DST_MAP{28, 0};
inline constexpr Field LEN{28, 16}, SRC_PORT{5, 0};  // to the CPU
}
constexpr bool group_address(uint64_t mac) { return (mac >> 40) & 1; }
}  // namespace frame

}  // namespace sim::switchchip
