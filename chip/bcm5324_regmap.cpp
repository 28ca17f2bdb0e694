// The BCM5324 register map: every register of the chip with its block set,
// address, length, reset value and fields, for both driver revisions.
// Generated once from the chip's register list; edit by hand with care.
#include "chip/reg.h"

#include <array>
#include <iterator>

namespace {

// A field from its highest and lowest bit.
constexpr soc_field_info_t F(uint32_t id, int hi, int lo, uint32_t extra = 0) {
    // Turns a bit range into width and start, and sets SOCF_LE on fields wider than one bit.
    // F(IPGf, 5, 4) becomes width 2 from bit 4 with SOCF_LE; F(EARLY_TXf, 7, 7) becomes width 1
    // from bit 7 without it. The high bit comes first: swapped arguments would make the width zero
    // or wrap it to a huge 16-bit value.
    return soc_field_info_t{id, uint16_t(hi - lo + 1), uint16_t(lo), (hi > lo ? SOCF_LE : 0u) | extra};
}

// Fields are listed from the highest bit down. The number of entries is repeated by hand in the
// register's row (7 for SWMODE) and R does not check it, so adding or removing a field means
// changing both places.
constexpr soc_field_info_t SWMODE_fields[] = {
    F(EARLY_TXf, 7, 7),
    F(HIRXPORTf, 6, 6),
    F(IPGf, 5, 4),
    F(NOBLKCDf, 3, 3),
    F(PTRY_LMT_DISf, 2, 2),
    F(SW_FWDG_ENf, 1, 1),
    F(SW_FWDG_MODEf, 0, 0),
};
// The reset value 0x2 in the register's row sets bit 1 and leaves bit 0 clear: EN_PHY_SCANf starts
// as 1 and EN_INIT_CFGf as 0.
constexpr soc_field_info_t PHYSCAN_CTL_fields[] = {
    F(EN_PHY_SCANf, 1, 1),
    F(EN_INIT_CFGf, 0, 0),
};
// The fields fill the byte without a gap. LED_MODEf does not start at bit 0: a value of 5 stands
// in the register as 0x0a.
constexpr soc_field_info_t NEW_CONTROL_fields[] = {
    F(MLF_FM_ENf, 7, 7),
    F(ULF_FM_ENf, 6, 6),
    F(BUF_RPTf, 5, 5),
    F(LED_SWf, 4, 4),
    F(LED_MODEf, 3, 1),
    F(IP_MULTICASTf, 0, 0),
};
// 27 bits, as many as the chip has ports (0 to 26). The reset value 0x7ffffff has the whole field
// set.
constexpr soc_field_info_t MLF_DROP_MAP_fields[] = {
    F(MLF_FWD_MAPf, 26, 0),
};
// A 27-bit map like MLF_FWD_MAPf, but with reset value 0, so no bit is selected at first. Bits 27
// to 31 of the four-byte register belong to no field.
constexpr soc_field_info_t PROTECTED_SEL_fields[] = {
    F(PROTECTED_PORT_SELECTf, 26, 0),
};
// Bit 29 belongs to no field. The low field is 29 bits wide, with mask 0x1fffffff, so it must not
// be handled with the 27-bit port mask.
constexpr soc_field_info_t SW_FLOW_CON_fields[] = {
    F(SW_FLOE_CON_ENf, 31, 31),
    F(TXFLOW_HALF_MODEf, 30, 30),
    F(SW_FLOW_CONf, 28, 0),
};
// The register is read-only. Its reset value 0x13 has bits 4, 1 and 0 set: HW_FWDG_ENf, ENHDXFLOWf
// and ENFDXFLOWf. Bit 20 belongs to no field, and the two-bit IFSEL fields sit directly below it.
constexpr soc_field_info_t STRAP_STS_fields[] = {
    F(RVS_MII_ENf, 21, 21),
    F(GIGA1_IFSELf, 19, 18),
    F(GIGA0_IFSELf, 17, 16),
    F(CPU_EPROMf, 15, 15),
    F(PHT_POLL_DISf, 14, 14),
    F(EEPROM_TYPEf, 13, 12),
    F(BIST_CLRMEMf, 11, 11),
    F(SKIP_SRAMBISTf, 10, 10),
    F(MDIX_DISf, 9, 9),
    F(LEDMODEf, 8, 6),
    F(EN_GRX_FLOWf, 5, 5),
    F(HW_FWDG_ENf, 4, 4),
    F(SYSFREQ0f, 3, 3),
    F(WRALLPHYf, 2, 2),
    F(ENHDXFLOWf, 1, 1),
    F(ENFDXFLOWf, 0, 0),
};
// Layout for the 24 ports of the EPIC blocks, whose registers start at 0x00a0. The CPU port at
// 0x00b8 and the giga ports at 0x00b9 have layouts of their own below. Bits 7, 4 and 3 belong to
// no field here.
constexpr soc_field_info_t STS_OVERRIDE_P_fields[] = {
    F(SW_ORDf, 6, 6),
    F(FLOW_CNTLf, 5, 5),
    F(SPEED_Rf, 2, 2),
    F(DUPLX_MODEf, 1, 1),
    F(LINK_STSf, 0, 0),
};
// Not interchangeable with the layout of ports 0 to 23: MII_SW_ORf is bit 7 here while SW_ORDf is
// bit 6 there, where this register has EN_IMPRX_PAUSE_NOTAGf. A raw 0x40 therefore means different
// things in the two registers. Link, duplex and speed do share bits 0 to 2.
constexpr soc_field_info_t STS_OVERRIDE_P24_fields[] = {
    F(MII_SW_ORf, 7, 7),
    F(EN_IMPRX_PAUSE_NOTAGf, 6, 6),
    F(LP_FLOW_CTRLf, 3, 3),
    F(MII_SPDf, 2, 2),
    F(MII_FDXf, 1, 1),
    F(MII_LINKf, 0, 0),
};
// The speed takes two bits here (3 and 2) instead of one, and flow control is split into a
// transmit bit and a receive bit. A speed value of 2 stands in the register as 0x08. The byte has
// no unused bit.
constexpr soc_field_info_t STS_OVERRIDE_GP_fields[] = {
    F(EN_STS_OVERRIDEf, 7, 7),
    F(SW_ORDf, 6, 6),
    F(TXFLOW_CNTLf, 5, 5),
    F(RXFLOW_CNTLf, 4, 4),
    F(GIGA_SPEEDf, 3, 2),
    F(DUPLX_MODEf, 1, 1),
    F(LINK_STSf, 0, 0),
};
// MISTP_STATEf takes values 0 to 7 in the top three bits. Setting both disable bits gives 0x03.
// Bits 4 to 2 belong to no field here, though they do in the CPU port's register below.
constexpr soc_field_info_t TH_PCTL_fields[] = {
    F(MISTP_STATEf, 7, 5),
    F(MITX_DISf, 1, 1),
    F(MIRX_DISf, 0, 0),
};
// The CPU port adds three receive enables in bits 4 to 2, together 0x1c. The state field has the
// same position as in TH_PCTL but another id.
constexpr soc_field_info_t MII_PCTL_fields[] = {
    F(MII_MISTP_STATEf, 7, 5),
    F(MIRX_UC_ENf, 4, 4),
    F(MIRX_MC_ENf, 3, 3),
    F(MIRX_BC_ENf, 2, 2),
    F(MITX_DISf, 1, 1),
    F(MIRX_DISf, 0, 0),
};
// The same bit positions as TH_PCTL, but the state is G_MISTP_STATEf. Code that sets the state of
// an arbitrary port has to choose among three registers and three field ids by the kind of port.
constexpr soc_field_info_t G_PCTL_fields[] = {
    F(G_MISTP_STATEf, 7, 5),
    F(MITX_DISf, 1, 1),
    F(MIRX_DISf, 0, 0),
};
// A 27-bit map in a read-only register. Bit 24, the CPU port's number in the port table, has mask
// 0x1000000.
constexpr soc_field_info_t LNKSTS_fields[] = {
    F(LNK_STSf, 26, 0),
};
// 29 bits although the chip has 27 ports, so this cannot be one bit for each port throughout.
// PAUSESTS has the same total width and splits its top four bits into two pairs.
constexpr soc_field_info_t SPDSTS_fields[] = {
    F(PORT_SPDf, 28, 0),
};
// The same width and position as the field of LNKSTS, so one port mask fits both registers.
constexpr soc_field_info_t DUPSTS_fields[] = {
    F(DUP_STSf, 26, 0),
};
// 25 single bits and two pairs, 29 bits in all. PAUSE_STS_G0f is (value >> 25) & 3 and
// PAUSE_STS_G1f is (value >> 27) & 3. Testing bit 26 as if it were port 26 would read the upper
// half of the G0 pair.
constexpr soc_field_info_t PAUSESTS_fields[] = {
    F(PAUSE_STS_G1f, 28, 27),
    F(PAUSE_STS_G0f, 26, 25),
    F(PAUSE_STSf, 24, 0),
};
// FRM_MNGPf is two bits wide, so a value of 2 stands as 0x80. Bits 5 and 4 belong to no field; a
// change of one field should read the register first and keep its neighbours.
constexpr soc_field_info_t GMNGCFG_fields[] = {
    F(FRM_MNGPf, 7, 6),
    F(IGMPIP_SNOP_ENf, 3, 3),
    F(IGMPMAC_SNOP_ENf, 2, 2),
    F(RXBPDU_ENf, 1, 1),
    F(RST_MIB_CNTf, 0, 0),
};
// Five bits hold a port number from 0 to 31. The reset value 0x18 is 24, the CPU port in this
// chip's port table.
constexpr soc_field_info_t MNGPID_fields[] = {
    F(PORT_IDf, 4, 0),
};
constexpr soc_field_info_t IGMIRMAC_fields[] = {
    F(IN_MIR_MACf, 47, 24),
};
// The address fills the six-byte register. R files it as a 64-bit register, so a value needs two
// 32-bit words: the low four bytes in the first and the top two in the second.
constexpr soc_field_info_t EGMIRMAC_fields[] = {
    F(OUT_MIR_MACf, 47, 0),
};
// The reset value is 01:80:c2:00:00:00, the standard group address of bridge protocol frames. R
// splits it into the low word 0xc2000000 and the high word 0x180.
constexpr soc_field_info_t BPDU_MCADDR_fields[] = {
    F(BPDU_MC_ADDRf, 47, 0),
};
// Belongs with PORTVEC1: the address is at 0x0410 and the port map follows six bytes later at
// 0x0416. The second pair has the same spacing, at 0x0420 and 0x0426.
constexpr soc_field_info_t GRPADDR1_fields[] = {
    F(GRP_ADDRf, 47, 0),
};
// Uses the same field id as GRPADDR1, so the field id alone does not tell which of the two
// addresses is meant; the register id does.
constexpr soc_field_info_t GRPADDR2_fields[] = {
    F(GRP_ADDRf, 47, 0),
};
// A 27-bit port map that goes with the address in GRPADDR1. Its reset value is 0, an empty map.
constexpr soc_field_info_t PORTVEC1_fields[] = {
    F(PORT_VCTRf, 26, 0),
};
// The map of the second pair, again with the field id of the first.
constexpr soc_field_info_t PORTVEC2_fields[] = {
    F(PORT_VCTRf, 26, 0),
};
// 20 bits, so the largest value is 1048575, and the top 12 bits of the register belong to no
// field. The reset value 0x12c is 300.
constexpr soc_field_info_t SPTAGT_fields[] = {
    F(AGE_TIMEf, 19, 0),
};
// The two flags sit at the top of the register, away from the 27-bit field at the bottom. Bits 29
// to 27 belong to no field. MIR_ENf alone is 0x80000000, which needs an unsigned type.
constexpr soc_field_info_t MIRCAPCTL_fields[] = {
    F(MIR_ENf, 31, 31),
    F(BLK_NOT_MIRf, 30, 30),
    F(SMIR_CAP_PORTf, 26, 0),
};
// The two-bit filter has mask 0xc0000000, and bit 29 is a flag of its own. Bits 28 and 27 between
// the flag and the 27-bit mask belong to no field.
constexpr soc_field_info_t IGMIRCTL_fields[] = {
    F(IN_MIR_FLTRf, 31, 30),
    F(IN_DIV_ENf, 29, 29),
    F(IN_MIR_MSKf, 26, 0),
};
// The same positions as IGMIRCTL with separate ids for the outgoing side. A raw value may have the
// same shape in both registers, but a field id of one is not found in the other.
constexpr soc_field_info_t EGMIRCTL_fields[] = {
    F(OUT_MIR_FLTRf, 31, 30),
    F(OUT_DIV_ENf, 29, 29),
    F(OUT_MIR_MSKf, 26, 0),
};
// Layout of revision 0, bits 4 to 0. The later revisions use SPECIAL_MNGT_fields_a1, which adds
// bit 5, so code that touches that bit must go by the register map of its unit.
constexpr soc_field_info_t SPECIAL_MNGT_fields[] = {
    F(EN_SEC_DROP2MIIf, 4, 4),
    F(EN_ALL0_DA_DROPf, 3, 3),
    F(DYN_TRUNK_SELf, 2, 2),
    F(PASS_ARPf, 1, 1),
    F(PASS_BPDU_REVMCASTf, 0, 0),
};
// The field covers the whole byte, and the register is marked read-only.
constexpr soc_field_info_t CHIP_REVID_fields[] = {
    F(REVID_Rf, 7, 0),
};
// The three flags are on bits 4, 2 and 0, with gaps between them: together 0x15, not 0x07.
constexpr soc_field_info_t GARLCFG_fields[] = {
    F(MPADDR_ENf, 4, 4),
    F(AGE_ACCf, 2, 2),
    F(HASH_DISABLEf, 0, 0),
};
// Two single bits at opposite ends of the byte; both set is 0x81. ARLA_SRCH_CTL and GENMEM_CTL
// place their two fields at the same positions under other ids.
constexpr soc_field_info_t ARLA_RWCTL_fields[] = {
    F(ARL_STRTDNf, 7, 7),
    F(ARL_RWf, 0, 0),
};
// 48 bits, so a value has to be passed as two words even though the register is six bytes long and
// not eight.
constexpr soc_field_info_t ARLA_MAC_fields[] = {
    F(MAC_ADDR_INDXf, 47, 0),
};
// 12 bits for values 0 to 4095, the range of a VLAN id. The top four bits of the two-byte register
// belong to no field.
constexpr soc_field_info_t ARLA_VID_fields[] = {
    F(ARLA_VIDTAB_INDXf, 11, 0),
};
// Shares its layout with ARLA_ENTRY1 except for bits 55 to 48, which are one eight-bit id here.
// The same bits 0xc3 read as id 195 through this table, and as age 1, priority 2 and port 3
// through the next one. Bit 56 belongs to no field in either.
constexpr soc_field_info_t ARLA_ENTRY0_fields[] = {
    F(ARL_VALIDf, 63, 63),
    F(ARL_STATICf, 62, 62),
    F(ARL_CUSTOMERf, 61, 59),
    F(ARL_CONf, 58, 57),
    F(ARL_MCAST_IDf, 55, 48),
    F(ARL_MACADDRf, 47, 0),
};
// As seen in the high 32-bit word, the valid bit is bit 31 and ARL_PIDf is bits 20 to 16.
// ARL_MACADDRf crosses the word boundary: 32 bits in the low word and 16 in the high one.
constexpr soc_field_info_t ARLA_ENTRY1_fields[] = {
    F(ARL_VALIDf, 63, 63),
    F(ARL_STATICf, 62, 62),
    F(ARL_CUSTOMERf, 61, 59),
    F(ARL_CONf, 58, 57),
    F(ARL_AGEf, 55, 55),
    F(ARL_PRIf, 54, 53),
    F(ARL_PIDf, 52, 48),
    F(ARL_MACADDRf, 47, 0),
};
// Bit 7 and bit 0, like the other two control registers of indirect access; the six bits between
// them belong to no field.
constexpr soc_field_info_t ARLA_SRCH_CTL_fields[] = {
    F(ARLA_SRCH_STDNf, 7, 7),
    F(ARLA_SRCH_VLIDf, 0, 0),
};
// Fifteen address bits with a flag above them. Address 5 with the flag set is 0x8005, so the flag
// must be masked off before the value is used as a number.
constexpr soc_field_info_t ARLA_SRCH_ADR_fields[] = {
    F(ARLA_SRCH_ADR_ENf, 15, 15),
    F(ARLA_SRCH_ADRf, 14, 0),
};
// Bit for bit the layout of ARLA_ENTRY1, but with ids of its own: a field id of one register is
// not found in the other, although the raw 64 bits could be read either way. This register is
// read-only.
constexpr soc_field_info_t ARLA_SRCH_RSLT_fields[] = {
    F(ARLA_SRCH_RSLT_VLIDf, 63, 63),
    F(ARLA_SRCH_RSLT_STATICf, 62, 62),
    F(ARL_SRCH_RSLT_CUSTOMERf, 61, 59),
    F(ARL_SRCH_RSLT_CONf, 58, 57),
    F(ARLA_SRCH_RSLT_AGEf, 55, 55),
    F(ARLA_SRCH_RSLT_PRIf, 54, 53),
    F(ARLA_SRCH_RSLT_PRIDf, 52, 48),
    F(ARLA_SRCH_RSLT_ADDRf, 47, 0),
};
// The 64-bit search result has no VLAN id in it. It comes from this separate register at 0x052c,
// right after the result, so a complete entry takes two reads.
constexpr soc_field_info_t ARLA_SRCH_RSLT_VID_fields[] = {
    F(ARLA_SRCH_RSLT_VIDf, 11, 0),
};
// The VLAN id that goes with ARLA_ENTRY0, 12 bits wide; the entry itself has no room for it.
constexpr soc_field_info_t ARLA_VID_ENTRY0_fields[] = {
    F(ARLA_VID_ENTRY0f, 11, 0),
};
// The same for the second entry, at the next two-byte address 0x0532. Here the two registers do
// have different field ids.
constexpr soc_field_info_t ARLA_VID_ENTRY1_fields[] = {
    F(ARLA_VID_ENTRY1f, 11, 0),
};
// Control register of the indirect access: GENMEM_ADDR takes the address and GENMEM_DATA the 64
// data bits. GENMEM_STDNf alone is 0x80, and with MEM_RWf set as well it is 0x81.
constexpr soc_field_info_t GENMEM_CTL_fields[] = {
    F(GENMEM_STDNf, 7, 7),
    F(MEM_RWf, 0, 0),
};
// 24 bits fill the three-byte register. R files three bytes under the 32-bit class and gives it
// the mask 0xffffff, so the fourth byte of a word is not part of the value.
constexpr soc_field_info_t GENMEM_ADDR_fields[] = {
    F(GENMEM_ADDRf, 23, 0),
};
// One field over the whole register. What lies inside the 64 bits depends on the memory that is
// addressed, so it is not described here.
constexpr soc_field_info_t GENMEM_DATA_fields[] = {
    F(GENMEM_DATAf, 63, 0),
};
// Two thresholds of one byte each. The reset value 0x070b gives 7 in the upper byte
// (BT100_HYST_THRSf) and 11 in the lower one (BT100_PAUS_THRSf).
constexpr soc_field_info_t FCON_Q0_100_TH_CTRL_1_fields[] = {
    F(BT100_HYST_THRSf, 15, 8),
    F(BT100_PAUS_THRSf, 7, 0),
};
// The reset value 0x2e00 gives 46 for BT100_DROP_THRSf and 0 for BT100_MCDROP_THRSf.
constexpr soc_field_info_t FCON_Q0_100_TH_CTRL_2_fields[] = {
    F(BT100_DROP_THRSf, 15, 8),
    F(BT100_MCDROP_THRSf, 7, 0),
};
// The reset value 0x99a3 gives 153 for the hysteresis and 163 for the pause threshold. The
// hysteresis is the lower of the two, as it is in the registers of the single queues.
constexpr soc_field_info_t FCON_GLOB_TH_CTRL_1_fields[] = {
    F(FCON_GLOB_HYST_THf, 15, 8),
    F(FCON_GLOB_PAUSE_THf, 7, 0),
};
// The reset value 0xe7e7 sets both thresholds to 231, above the pause threshold of 163 in the
// register before it.
constexpr soc_field_info_t FCON_GLOB_TH_CTRL_2_fields[] = {
    F(FCON_GLOB_DROP_THf, 15, 8),
    F(FCON_GLOB_MCDROP_THf, 7, 0),
};
// Layout of revision 0. The reset value 0x3 turns on EN_RX_PAUSEf and EN_RX_DROPf and leaves the
// other flags off. Bits 13 to 11, 6 and 5 belong to no field; bit 6 gets one in the later
// revisions.
constexpr soc_field_info_t FCON_FLOWMIX_fields[] = {
    F(EN_DEL_DROP_MAPf, 15, 15),
    F(EN_INDV_DLF_BCATDROP_THf, 14, 14),
    F(EN_MCAST_BLANCEf, 10, 10),
    F(MODE_HQ_PREEMPTf, 9, 9),
    F(EN_MIXUSE_10THRESf, 8, 8),
    F(AGGRESSIVE_DROPf, 7, 7),
    F(EN_MCAST_DROPf, 4, 4),
    F(EN_UCAST_DROPf, 3, 3),
    F(EN_TXQ_PAUSEf, 2, 2),
    F(EN_RX_DROPf, 1, 1),
    F(EN_RX_PAUSEf, 0, 0),
};
// The map does not fit into one 16-bit register: 16 bits are here and 11 in the next one, 27
// together, the number of ports.
constexpr soc_field_info_t FCON_STRICT_HIQ_PRE_CTRL0_fields[] = {
    F(EN_STRICT_HIQ_PREf, 15, 0),
};
// The upper part of the map, under the same field id but with another width. A caller has to name
// the right register and take the width from its own field record: 11 bits here against 16 in the
// first.
constexpr soc_field_info_t FCON_STRICT_HIQ_PRE_CTRL1_fields[] = {
    F(EN_STRICT_HIQ_PREf, 10, 0),
};
// The reset value 0xe700 gives 231 for TOTAL_1QTH_DROPf, the same number as the global drop
// threshold, and 0 for RESERVE_BLANCEf.
constexpr soc_field_info_t FCON_MISC_TXFLOW_CTRL_fields[] = {
    F(TOTAL_1QTH_DROPf, 15, 8),
    F(RESERVE_BLANCEf, 7, 0),
};
// Queue 1 uses the field ids and the reset value of queue 0. The registers of queues 1 to 3 lie 14
// bytes apart (0x0a6a, 0x0a78, 0x0a86), but that of queue 0 is at 0x0a06, so its address does not
// follow from the same step.
constexpr soc_field_info_t FCON_Q1_100_TH_CTRL_1_fields[] = {
    F(BT100_HYST_THRSf, 15, 8),
    F(BT100_PAUS_THRSf, 7, 0),
};
// Directly after the first threshold register of its queue, at 0x0a6c. It starts as 0x2e00, the
// reset value that queue 0 has as well.
constexpr soc_field_info_t FCON_Q1_100_TH_CTRL_2_fields[] = {
    F(BT100_DROP_THRSf, 15, 8),
    F(BT100_MCDROP_THRSf, 7, 0),
};
// Queue 2, at 0x0a78. As the field ids are shared by the four queues, a loop over the queues
// changes the register id and keeps the field ids.
constexpr soc_field_info_t FCON_Q2_100_TH_CTRL_1_fields[] = {
    F(BT100_HYST_THRSf, 15, 8),
    F(BT100_PAUS_THRSf, 7, 0),
};
// Queue 2, at 0x0a7a, 14 bytes after the same register of queue 1.
constexpr soc_field_info_t FCON_Q2_100_TH_CTRL_2_fields[] = {
    F(BT100_DROP_THRSf, 15, 8),
    F(BT100_MCDROP_THRSf, 7, 0),
};
// Queue 3, at 0x0a86. It starts with the same 7 and 11 as the other queues, so no queue is
// favoured by the thresholds after a reset.
constexpr soc_field_info_t FCON_Q3_100_TH_CTRL_1_fields[] = {
    F(BT100_HYST_THRSf, 15, 8),
    F(BT100_PAUS_THRSf, 7, 0),
};
// Queue 3, at 0x0a88, 14 bytes after the same register of queue 2. The queue weights further down
// keep that step for all four queues, from 0x0a64 to 0x0a8e.
constexpr soc_field_info_t FCON_Q3_100_TH_CTRL_2_fields[] = {
    F(BT100_DROP_THRSf, 15, 8),
    F(BT100_MCDROP_THRSf, 7, 0),
};
// Layout of revision 0. The reset value 0x84 gives 8 for RXBASE_RESV_BUFNUMf and 4 for
// RXBASE_HYST_BUFNUMf, with the flags and the top four bits clear.
constexpr soc_field_info_t FCON_RSRV_BUFNUM_fields[] = {
    F(RESERVED_Rf, 15, 12),
    F(EN_RELOAD_ERR_PATHf, 11, 11),
    F(EN_LCOL_FLUSHf, 10, 10),
    F(DIS_NEW_TXDISf, 9, 9),
    F(EN_TWOSEC_FLUSHf, 8, 8),
    F(RXBASE_RESV_BUFNUMf, 7, 4),
    F(RXBASE_HYST_BUFNUMf, 3, 0),
};
// The threshold has 11 bits, so its largest value is 2047. Bits 15 to 13 belong to no field in
// revision 0; later revisions define bit 13.
constexpr soc_field_info_t FCON_RX_FCON_CTRL_fields[] = {
    F(EN_UNPAUSE_HDLf, 12, 12),
    F(EN_RXCON_PAUSE_REMAPf, 11, 11),
    F(RXFCON_PAUSE_THf, 10, 0),
};
// The upper byte follows the standard MII control register, where auto-negotiation is bit 12 and
// its restart bit 9. Enabling and restarting it together is 0x1200. The lower byte has no fields.
constexpr soc_field_info_t MIICTL_fields[] = {
    F(RESET_Rf, 15, 15),
    F(LOOPBACKf, 14, 14),
    F(F_SPD_SELf, 13, 13),
    F(AN_ENf, 12, 12),
    F(PWR_DOWNf, 11, 11),
    F(ISOLATEf, 10, 10),
    F(RE_ANf, 9, 9),
    F(DUPLEX_MODf, 8, 8),
};
// QOS_ENf is two bits wide with mask 0x18000000, so it is a value from 0 to 3 and not a plain
// switch. It lies directly above the 27-bit port mask. Bit 30 belongs to no field.
constexpr soc_field_info_t QOS_CTL_fields[] = {
    F(CPU_CTRL_ENf, 31, 31),
    F(DIS_ACAST_QOSREGf, 29, 29),
    F(QOS_ENf, 28, 27),
    F(PRI_PMASKf, 26, 0),
};
// A 27-bit port map with reset value 0, so no bit is enabled at first.
constexpr soc_field_info_t QOS_1P_EN_fields[] = {
    F(QOS_1P_ENf, 26, 0),
};
// The same shape as QOS_1P_ENf in a register of its own, so a port can be set in both maps, in one
// or in neither.
constexpr soc_field_info_t QOS_TOS_DIF_EN_fields[] = {
    F(QOS_TOS_DIFF_ENf, 26, 0),
};
// The three fields together are one 27-bit map cut by kind of port: bits 0 to 23 are the EPIC
// ports, bit 24 the CPU port and bits 25 and 26 the giga ports, as in the port table. Bit 26 of a
// port map therefore goes into GIGA_PAUSE_ENf as its upper bit.
constexpr soc_field_info_t QOS_PAUSE_EN_fields[] = {
    F(GIGA_PAUSE_ENf, 26, 25),
    F(MII_PAUSE_ENf, 24, 24),
    F(LOCAL_PAUSE_ENf, 23, 0),
};
// Two bits for each of the eight tag values; value p starts at bit 2 * p. The reset value 0xfa50
// maps 0 and 1 to 0, 2 and 3 to 1, 4 and 5 to 2, and 6 and 7 to 3.
constexpr soc_field_info_t QOS_TCI_TH_fields[] = {
    F(PRITAG_111f, 15, 14),
    F(PRITAG_110f, 13, 12),
    F(PRITAG_101f, 11, 10),
    F(PRITAG_100f, 9, 8),
    F(PRITAG_011f, 7, 6),
    F(PRITAG_010f, 5, 4),
    F(PRITAG_001f, 3, 2),
    F(PRITAG_000f, 1, 0),
};
// A single selector in bit 0; the other seven bits belong to no field.
constexpr soc_field_info_t QOS_TOS_DIF_CTL_fields[] = {
    F(TOS_DIFF_SELf, 0, 0),
};
// Laid out like QOS_TCI_TH and with the same reset value 0xfa50, so the eight values start out
// spread in pairs over 0 to 3: for example 5 reads bits 11 and 10, which hold 2.
constexpr soc_field_info_t QOS_D_TOS_TH_fields[] = {
    F(D_TOS_111f, 15, 14),
    F(D_TOS_110f, 13, 12),
    F(D_TOS_101f, 11, 10),
    F(D_TOS_100f, 9, 8),
    F(D_TOS_011f, 7, 6),
    F(D_TOS_010f, 5, 4),
    F(D_TOS_001f, 3, 2),
    F(D_TOS_000f, 1, 0),
};
// DSCP 0 to 31, two bits each, with value d at bit 2 * d. DSCP 26 (011010) is at bits 53 and 52,
// which is in the high 32-bit word. From DSCP 16 on the fields are in that word. The reset value 0
// maps each of them to 0.
constexpr soc_field_info_t QOS_DIFF_DSCP1_fields[] = {
    F(PRI_DSCP_011111f, 63, 62),
    F(PRI_DSCP_011110f, 61, 60),
    F(PRI_DSCP_011101f, 59, 58),
    F(PRI_DSCP_011100f, 57, 56),
    F(PRI_DSCP_011011f, 55, 54),
    F(PRI_DSCP_011010f, 53, 52),
    F(PRI_DSCP_011001f, 51, 50),
    F(PRI_DSCP_011000f, 49, 48),
    F(PRI_DSCP_010111f, 47, 46),
    F(PRI_DSCP_010110f, 45, 44),
    F(PRI_DSCP_010101f, 43, 42),
    F(PRI_DSCP_010100f, 41, 40),
    F(PRI_DSCP_010011f, 39, 38),
    F(PRI_DSCP_010010f, 37, 36),
    F(PRI_DSCP_010001f, 35, 34),
    F(PRI_DSCP_010000f, 33, 32),
    F(PRI_DSCP_001111f, 31, 30),
    F(PRI_DSCP_001110f, 29, 28),
    F(PRI_DSCP_001101f, 27, 26),
    F(PRI_DSCP_001100f, 25, 24),
    F(PRI_DSCP_001011f, 23, 22),
    F(PRI_DSCP_001010f, 21, 20),
    F(PRI_DSCP_001001f, 19, 18),
    F(PRI_DSCP_001000f, 17, 16),
    F(PRI_DSCP_000111f, 15, 14),
    F(PRI_DSCP_000110f, 13, 12),
    F(PRI_DSCP_000101f, 11, 10),
    F(PRI_DSCP_000100f, 9, 8),
    F(PRI_DSCP_000011f, 7, 6),
    F(PRI_DSCP_000010f, 5, 4),
    F(PRI_DSCP_000001f, 3, 2),
    F(PRI_DSCP_000000f, 1, 0),
};
// DSCP 32-63, two bits each like the first register.
constexpr soc_field_info_t QOS_DIFF_DSCP2_fields[] = {
    F(PRI_DSCP_111111f, 63, 62),
    F(PRI_DSCP_111110f, 61, 60),
    F(PRI_DSCP_111101f, 59, 58),
    F(PRI_DSCP_111100f, 57, 56),
    F(PRI_DSCP_111011f, 55, 54),
    F(PRI_DSCP_111010f, 53, 52),
    F(PRI_DSCP_111001f, 51, 50),
    F(PRI_DSCP_111000f, 49, 48),
    F(PRI_DSCP_110111f, 47, 46),
    F(PRI_DSCP_110110f, 45, 44),
    F(PRI_DSCP_110101f, 43, 42),
    F(PRI_DSCP_110100f, 41, 40),
    F(PRI_DSCP_110011f, 39, 38),
    F(PRI_DSCP_110010f, 37, 36),
    F(PRI_DSCP_110001f, 35, 34),
    F(PRI_DSCP_110000f, 33, 32),
    F(PRI_DSCP_101111f, 31, 30),
    F(PRI_DSCP_101110f, 29, 28),
    F(PRI_DSCP_101101f, 27, 26),
    F(PRI_DSCP_101100f, 25, 24),
    F(PRI_DSCP_101011f, 23, 22),
    F(PRI_DSCP_101010f, 21, 20),
    F(PRI_DSCP_101001f, 19, 18),
    F(PRI_DSCP_101000f, 17, 16),
    F(PRI_DSCP_100111f, 15, 14),
    F(PRI_DSCP_100110f, 13, 12),
    F(PRI_DSCP_100101f, 11, 10),
    F(PRI_DSCP_100100f, 9, 8),
    F(PRI_DSCP_100011f, 7, 6),
    F(PRI_DSCP_100010f, 5, 4),
    F(PRI_DSCP_100001f, 3, 2),
    F(PRI_DSCP_100000f, 1, 0),
};
// Weight of queue 0.
constexpr soc_field_info_t FCON_Q0_TXDSC_CTRL_3_fields[] = {
    F(Q0_QUOTA_SIZEf, 5, 0),
};
// Weight of queue 1.
constexpr soc_field_info_t FCON_Q1_TXDSC_CTRL_3_fields[] = {
    F(Q1_QUOTA_SIZEf, 5, 0),
};
// Weight of queue 2.
constexpr soc_field_info_t FCON_Q2_TXDSC_CTRL_3_fields[] = {
    F(Q2_QUOTA_SIZEf, 5, 0),
};
// Weight of queue 3.
constexpr soc_field_info_t FCON_Q3_TXDSC_CTRL_3_fields[] = {
    F(Q3_QUOTA_SIZEf, 5, 0),
};
// There is one such register for each of the 27 ports, and each holds a 27-bit map. The reset
// value 0x7ffffff sets the whole map, so after a reset no port is cut off from another by it.
// Narrowing the traffic means clearing bits.
constexpr soc_field_info_t PORT_VLAN_CTL_fields[] = {
    F(PORT_EGRESS_ENf, 26, 0),
};
// TRUNK_SEEDf has values 0 to 3 and mask 0x18. Bit 2 between it and the two enables belongs to no
// field.
constexpr soc_field_info_t GLOBAL_TRUNK_CTL_fields[] = {
    F(TRUNK_SEEDf, 4, 3),
    F(EN_TRUNK_LOCALf, 1, 1),
    F(EN_TRUNK_GIGAf, 0, 0),
};
// The byte is filled without a gap by one flag pair and three two-bit fields. VLAN_ENf together
// with a learn mode of 3 is 0xe0.
constexpr soc_field_info_t VLAN_CTRL0_fields[] = {
    F(VLAN_ENf, 7, 7),
    F(VLAN_LEARN_MODEf, 6, 5),
    F(EN_DROP_MISSVID_FMf, 4, 4),
    F(Q8021_FM_CTRLf, 3, 2),
    F(P8021_FM_CTRLf, 1, 0),
};
// Six single flags with gaps at bits 7 and 4: together 0x6f.
constexpr soc_field_info_t VLAN_CTRL1_fields[] = {
    F(EN_IPMC_BYPASS_UNTAGf, 6, 6),
    F(EN_IPMC_BYPASS_FWDMAPf, 5, 5),
    F(EN_RSV_MCAST_UNTAGf, 3, 3),
    F(EN_RSV_MCAST_FWDMAPf, 2, 2),
    F(EN_RSV_MCAST_V_TAGf, 1, 1),
    F(EN_SEBTRY_VLAN_CHKf, 0, 0),
};
// Eight single flags that fill the byte. They are independent, so changing one needs a read and a
// write back of the other seven.
constexpr soc_field_info_t VLAN_CTRL2_fields[] = {
    F(EN_REMAP_PRIf, 7, 7),
    F(EN_GMRP_GVRP_UNTAG_MAPf, 6, 6),
    F(EN_GMRP_GVRP_V_FWDMAPf, 5, 5),
    F(EN_GMRP_GVRP_V_TAGf, 4, 4),
    F(EN_MIIM_BYPASS_V_UNTAGf, 3, 3),
    F(EN_MIIM_BYPASS_V_FWDMAPf, 2, 2),
    F(STD_OVSZ_DROPf, 1, 1),
    F(DIS_RST_BYTELENf, 0, 0),
};
// Four bytes long, unlike the VLAN_CTRL registers around it: it takes 0x3403 to 0x3406, which is
// why VLAN_CTRL4 is at 0x3407. A step of one address from register to register breaks here.
constexpr soc_field_info_t VLAN_CTRL3_fields[] = {
    F(EN_DROP_NON1Qf, 26, 0),
};
// INGR_VID_CHKf is a two-bit value with mask 0xc0; the six bits below it are single flags, and no
// bit is left over.
constexpr soc_field_info_t VLAN_CTRL4_fields[] = {
    F(INGR_VID_CHKf, 7, 6),
    F(EN_MGE_REV_GVRPf, 5, 5),
    F(EN_MGE_REV_GMRPf, 4, 4),
    F(EN_UNTAG_BYPASS_TAGf, 3, 3),
    F(EN_AGGREf, 2, 2),
    F(EN_DOU_TAGf, 1, 1),
    F(OPT_UTAG_LENf, 0, 0),
};
// Single flags with a gap at bit 2: together 0xfb.
constexpr soc_field_info_t VLAN_CTRL5_fields[] = {
    F(LEARN_VID_VIOf, 7, 7),
    F(PRESV_NON1Qf, 6, 6),
    F(DIS_EGRESS_BYPASS_TRUNKf, 5, 5),
    F(STRICT_SFD_DETECTf, 4, 4),
    F(DROP_VTABLE_MISSf, 3, 3),
    F(EN_CPU_RX_BYPASS_CRCCHKf, 1, 1),
    F(EN_TX_CRC_GENA_RATIONf, 0, 0),
};
// Layout of revision 0, split as in an 802.1Q tag: priority in bits 15 to 13, CFI in bit 12, VLAN
// id in bits 11 to 0. Priority 5 with VLAN 100 is 0xa064. The reset value 0x1 is VLAN 1 with
// priority 0. In later revisions DEF_TAGf covers the whole register.
constexpr soc_field_info_t DEFAULT_1Q_TAG_fields[] = {
    F(PRI_Rf, 15, 13),
    F(CFI_Rf, 12, 12),
    F(DEF_TAGf, 11, 0),
};
// Three control flags sit right above a 48-bit address. In the high 32-bit word they are bits 18
// to 16, and the low half of that word holds the top of the address, so writing the flags must
// keep it.
constexpr soc_field_info_t PORT_EAP_CON_fields[] = {
    F(EAP_ENf, 50, 50),
    F(EAP_BLK_MODEf, 49, 49),
    F(EAP_EN_UNI_DAf, 48, 48),
    F(EAP_UNI_DAf, 47, 0),
};
// 24 single flags that fill bits 23 to 0. EN_MAC_20f to EN_MAC_2Ff are in sequence, with the last
// digit added to bit 5: 20 is bit 5, 2A is bit 15 and 2F is bit 20.
constexpr soc_field_info_t EAP_GLO_CON_fields[] = {
    F(EN_DHCPf, 23, 23),
    F(EN_2_DIPf, 22, 22),
    F(EN_ARPf, 21, 21),
    F(EN_MAC_2Ff, 20, 20),
    F(EN_MAC_2Ef, 19, 19),
    F(EN_MAC_2Df, 18, 18),
    F(EN_MAC_2Cf, 17, 17),
    F(EN_MAC_2Bf, 16, 16),
    F(EN_MAC_2Af, 15, 15),
    F(EN_MAC_29f, 14, 14),
    F(EN_MAC_28f, 13, 13),
    F(EN_MAC_27f, 12, 12),
    F(EN_MAC_26f, 11, 11),
    F(EN_MAC_25f, 10, 10),
    F(EN_MAC_24f, 9, 9),
    F(EN_MAC_23f, 8, 8),
    F(EN_MAC_22f, 7, 7),
    F(EN_MAC_21f, 6, 6),
    F(EN_MAC_20f, 5, 5),
    F(EN_MAC_10f, 4, 4),
    F(EN_MAC_02_04_0Ff, 3, 3),
    F(EN_MAC_BPDUf, 2, 2),
    F(DIS_OLD_MAN03f, 1, 1),
    F(EN_EAP_PT_CHKf, 0, 0),
};
// Three bits for each of ports 0 to 15, with port p starting at bit 3 * p: port 5 is at bits 17 to
// 15. Port 10 has bits 32 to 30 and so crosses the boundary between the two 32-bit words; a field
// access has to join both. Bit 48 is a flag that belongs to no single port.
constexpr soc_field_info_t MAC_SEC_CON0_fields[] = {
    F(MAC_SEC_1X_PASSf, 48, 48),
    F(MAC_SEC_CON_P15f, 47, 45),
    F(MAC_SEC_CON_P14f, 44, 42),
    F(MAC_SEC_CON_P13f, 41, 39),
    F(MAC_SEC_CON_P12f, 38, 36),
    F(MAC_SEC_CON_P11f, 35, 33),
    F(MAC_SEC_CON_P10f, 32, 30),
    F(MAC_SEC_CON_P9f, 29, 27),
    F(MAC_SEC_CON_P8f, 26, 24),
    F(MAC_SEC_CON_P7f, 23, 21),
    F(MAC_SEC_CON_P6f, 20, 18),
    F(MAC_SEC_CON_P5f, 17, 15),
    F(MAC_SEC_CON_P4f, 14, 12),
    F(MAC_SEC_CON_P3f, 11, 9),
    F(MAC_SEC_CON_P2f, 8, 6),
    F(MAC_SEC_CON_P1f, 5, 3),
    F(MAC_SEC_CON_P0f, 2, 0),
};
// Continues with ports 16 to 23, port p starting at bit 3 * (p - 16): port 20 is at bit 12. The
// fields fit into 24 bits, but the register is five bytes long, so R files it as a 64-bit
// register.
constexpr soc_field_info_t MAC_SEC_CON1_fields[] = {
    F(MAC_SEC_CON_P23f, 23, 21),
    F(MAC_SEC_CON_P22f, 20, 18),
    F(MAC_SEC_CON_P21f, 17, 15),
    F(MAC_SEC_CON_P20f, 14, 12),
    F(MAC_SEC_CON_P19f, 11, 9),
    F(MAC_SEC_CON_P18f, 8, 6),
    F(MAC_SEC_CON_P17f, 5, 3),
    F(MAC_SEC_CON_P16f, 2, 0),
};
// 24 bits, as many as there are EPIC ports; a 27-bit port map has to be cut to its low 24 bits
// first. The rows of this group are in address order, which puts MAC_SEC_CON2 at 0x4120 after this
// register at 0x4110.
constexpr soc_field_info_t MAC_SEC_CON3_fields[] = {
    F(MAC_SEC_BLK_MODEf, 23, 0),
};
// Bit 27 is a separate option above the 24-bit field, with bits 26 to 24 unused between them. A
// 27-bit port mask would reach into that gap but not up to the option.
constexpr soc_field_info_t MAC_SEC_CON4_fields[] = {
    F(DNY_SA_LRN_OPTf, 27, 27),
    F(SW_SA_CNT_RSTf, 23, 0),
};
// Three bits at the top of a two-byte register: a value of 7 stands as 0xe000, and the 13 bits
// below belong to no field.
constexpr soc_field_info_t MAC_SEC_CON2_fields[] = {
    F(STATIC_MAC_NOf, 15, 13),
};
// 13 bits, so the largest limit is 8191. There is one register for each of the 24 EPIC ports and
// none for the CPU and giga ports.
constexpr soc_field_info_t PORT_MAX_LEARN_fields[] = {
    F(DYN_MAX_MAC_NOf, 12, 0),
};
// Two sets of the same three settings, eight bits apart: the set ending in 1 is in bits 15 to 8
// and the set ending in 0 in bits 7 to 0. XLEN_ENf in bit 16 stands outside both sets.
constexpr soc_field_info_t COMM_IRC_CON_fields[] = {
    F(XLEN_ENf, 16, 16),
    F(RATE_TYPE1f, 15, 15),
    F(DROP_EN1f, 14, 14),
    F(PKT_MSK1f, 13, 8),
    F(RATE_TYPE0f, 7, 7),
    F(DROP_EN0f, 6, 6),
    F(PKT_MSK0f, 5, 0),
};
// Two sets of size and count, 11 bits apart: set 0 in bits 10 to 0, set 1 in bits 21 to 11. Size 2
// with count 100 in set 1 is ((2 << 8) | 100) << 11. One enable in bit 22 covers the register.
constexpr soc_field_info_t PORT_IRC_CON_fields[] = {
    F(ING_RC_ENf, 22, 22),
    F(BUCKET_SIZE1f, 21, 19),
    F(REF_CNT1f, 18, 11),
    F(BUCKET_SIZE0f, 10, 8),
    F(REF_CNT0f, 7, 0),
};
// The size and count have the positions of set 0 in PORT_IRC_CON but ids of their own, and the
// enable follows directly at bit 11. Size 2 and count 100, enabled, is 0xa64.
constexpr soc_field_info_t PORT_ERC_CON_fields[] = {
    F(ENG_RC_ENf, 11, 11),
    F(BUCKET_SIZEf, 10, 8),
    F(REF_CNTSf, 7, 0),
};
// Single flags with a gap at bits 6 and 5: together 0x9f. FAST_AGE_STDNf is kept apart from the
// mode flags at the top of the byte.
constexpr soc_field_info_t MST_CON_fields[] = {
    F(FAST_AGE_STDNf, 7, 7),
    F(EN_AGE_STATICf, 4, 4),
    F(AGE_MODE_VLANf, 3, 3),
    F(EN_802_1Sf, 2, 2),
    F(AGE_MODE_SPTf, 1, 1),
    F(AGE_MODE_PRTf, 0, 0),
};
// 12 bits for one VLAN id. It is a single value, unlike the port field of CHIP0_PORT_AGE.
constexpr soc_field_info_t AGEOUT_EN_VID_fields[] = {
    F(AGE_EN_VIDf, 11, 0),
};
// 27 bits wide, the same width as the port maps elsewhere in this chip.
constexpr soc_field_info_t CHIP0_PORT_AGE_fields[] = {
    F(AGE_EN_PRTf, 26, 0),
};
// Every MIB counter holds one field, its count.
constexpr soc_field_info_t COUNTS32_fields[] = {
    F(COUNTSf, 31, 0),
};
// The wide counters share the field id with the 32-bit ones, so the id does not give away the
// width. A reader has to take it from the register's own record, or it would lose the upper half
// of the octet counters.
constexpr soc_field_info_t COUNTS64_fields[] = {
    F(COUNTSf, 63, 0),
};

// Revision 1 and 2.
constexpr soc_field_info_t SPECIAL_MNGT_fields_a1[] = {
    F(EN_ARP_BYPASS_VLANf, 5, 5),
    F(EN_SEC_DROP2MIIf, 4, 4),
    F(EN_ALL0_DA_DROPf, 3, 3),
    F(DYN_TRUNK_SELf, 2, 2),
    F(PASS_ARPf, 1, 1),
    F(PASS_BPDU_REVMCASTf, 0, 0),
};
// Revision 0 plus EN_QUARTER_DROPf in bit 6, which makes 12 fields. The other positions are
// unchanged, so existing masks stay valid.
constexpr soc_field_info_t FCON_FLOWMIX_fields_a1[] = {
    F(EN_DEL_DROP_MAPf, 15, 15),
    F(EN_INDV_DLF_BCATDROP_THf, 14, 14),
    F(EN_MCAST_BLANCEf, 10, 10),
    F(MODE_HQ_PREEMPTf, 9, 9),
    F(EN_MIXUSE_10THRESf, 8, 8),
    F(AGGRESSIVE_DROPf, 7, 7),
    F(EN_QUARTER_DROPf, 6, 6),
    F(EN_MCAST_DROPf, 4, 4),
    F(EN_UCAST_DROPf, 3, 3),
    F(EN_TXQ_PAUSEf, 2, 2),
    F(EN_RX_DROPf, 1, 1),
    F(EN_RX_PAUSEf, 0, 0),
};
// The same bit ranges as in revision 0. Just the id of the top four bits differs: RUNOFFf takes
// the place of RESERVED_Rf, so each of the two ids exists in this register for one of the maps and
// not for the other.
constexpr soc_field_info_t FCON_RSRV_BUFNUM_fields_a1[] = {
    F(RUNOFFf, 15, 12),
    F(EN_RELOAD_ERR_PATHf, 11, 11),
    F(EN_LCOL_FLUSHf, 10, 10),
    F(DIS_NEW_TXDISf, 9, 9),
    F(EN_TWOSEC_FLUSHf, 8, 8),
    F(RXBASE_RESV_BUFNUMf, 7, 4),
    F(RXBASE_HYST_BUFNUMf, 3, 0),
};
// Revision 0 plus SMALLRUNOFFf in bit 13, which makes four fields. Bits 15 and 14 still belong to
// none.
constexpr soc_field_info_t FCON_RX_FCON_CTRL_fields_a1[] = {
    F(SMALLRUNOFFf, 13, 13),
    F(EN_UNPAUSE_HDLf, 12, 12),
    F(EN_RXCON_PAUSE_REMAPf, 11, 11),
    F(RXFCON_PAUSE_THf, 10, 0),
};
// DEF_TAGf is the whole 16-bit tag here, with priority and CFI inside it, and has no separate ids
// for them. Setting the field to 100 also clears the top four bits, which revision 0 keeps. A
// caller that wants a priority has to build it into the value.
constexpr soc_field_info_t DEFAULT_1Q_TAG_fields_a1[] = {
    F(DEF_TAGf, 15, 0),
};

// A register of `len` bytes: flags and value mask follow from the length.
constexpr soc_reg_info_t R(uint32_t block, int type, int count, uint32_t addr, int len, int nfields,
                           const soc_field_info_t* fields, uint64_t reset, uint32_t extra = 0, int ctr = -1) {
    // A register that exists more than once under the same id gets the array flag from its count:
    // STS_OVERRIDE_P with 24 has it, STS_OVERRIDE_P24 with 1 does not.
    uint32_t flags = extra | (count > 1 ? SOC_REG_FLAG_ARRAY : 0u);
    // The test is for 0 and up because 0 is a real counter index, that of TXOCTETS. The default of
    // -1 marks a register that is not a counter.
    if (ctr >= 0) flags |= SOC_REG_FLAG_COUNTER;
    // The size class is rounded up to the next access width: 5 to 8 bytes count as 64 bits, 3 and
    // 4 as 32. The exact length survives in the value mask below, not in these flags.
    if (len > 4) {
        flags |= SOC_REG_FLAG_64_BITS;
    } else if (len >= 3) {
        flags |= SOC_REG_FLAG_32_BITS;
    } else if (len == 2) {
        flags |= SOC_REG_FLAG_16_BITS;
    } else {
        flags |= SOC_REG_FLAG_8_BITS;
    }
    if (ctr >= 0 && len > 4) flags &= ~SOC_REG_FLAG_32_BITS;
    // Eight bytes are handled apart, because shifting a 64-bit value by 64 is undefined and would
    // not compile in a constant expression. Shorter lengths give 8 * len one bits: 3 bytes give
    // 0xffffff and 6 bytes give 0xffffffffffff.
    uint64_t mask = len >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * len)) - 1;
    // Reset value and mask are stored as low and high 32-bit halves. For a six-byte register the
    // mask halves are 0xffffffff and 0xffff; for up to four bytes the high halves are 0.
    return soc_reg_info_t{block, type, count, addr, flags, nfields, fields, uint32_t(reset), uint32_t(reset >> 32),
                          uint32_t(mask), uint32_t(mask >> 32), ctr};
}

// The position of a row is its register id: row_pointers and make_a1_regs index by it, and the
// name list below has the same order. A row added, removed or moved has to be matched in the ids
// and the names. The last two arguments of a row are extra flags and the counter index. A 64-bit
// counter takes two indexes, so TXOCTETS at 0 is followed by TXDROPPKTS at 2, and TXQOSOCTETS at
// 15 by RXOCTETS at 17.
constexpr soc_reg_info_t bcm5324_regs[] = {
    R(SOC_BLK_SYS, 1, 1, 0x0000, 1, 7, SWMODE_fields, 0x0),  // SWMODE
    R(SOC_BLK_SYS, 1, 1, 0x0002, 1, 2, PHYSCAN_CTL_fields, 0x2),  // PHYSCAN_CTL
    R(SOC_BLK_SYS, 1, 1, 0x0003, 1, 6, NEW_CONTROL_fields, 0x0),  // NEW_CONTROL
    R(SOC_BLK_SYS, 1, 1, 0x0005, 4, 0, nullptr, 0x0),  // PWR_DOWN_MODE
    R(SOC_BLK_SYS, 1, 1, 0x001a, 1, 0, nullptr, 0x0),  // DEBUG_REG
    R(SOC_BLK_SYS, 1, 1, 0x001c, 3, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // DEBUG_STS
    R(SOC_BLK_SYS, 1, 1, 0x001f, 1, 0, nullptr, 0x0),  // SCAN_TIMEOUT
    R(SOC_BLK_SYS, 1, 1, 0x0020, 1, 0, nullptr, 0x0),  // BG_SEL
    R(SOC_BLK_SYS, 1, 1, 0x0022, 4, 0, nullptr, 0x0),  // WAN_PORT_SEL
    R(SOC_BLK_SYS, 1, 1, 0x0028, 4, 0, nullptr, 0x7ffffff),  // ULF_DROP_MAP
    R(SOC_BLK_SYS, 1, 1, 0x002c, 4, 1, MLF_DROP_MAP_fields, 0x7ffffff),  // MLF_DROP_MAP
    R(SOC_BLK_SYS, 1, 1, 0x0030, 4, 1, PROTECTED_SEL_fields, 0x0),  // PROTECTED_SEL
    R(SOC_BLK_SYS, 1, 1, 0x0034, 4, 3, SW_FLOW_CON_fields, 0x0),  // SW_FLOW_CON
    R(SOC_BLK_SYS, 1, 1, 0x003c, 4, 16, STRAP_STS_fields, 0x13, SOC_REG_FLAG_RO),  // STRAP_STS
    R(SOC_BLK_SYS, 1, 1, 0x0040, 2, 0, nullptr, 0x0),  // SPARE_REG0
    R(SOC_BLK_SYS, 1, 1, 0x0042, 2, 0, nullptr, 0x0),  // SPARE_REG1
    R(SOC_BLK_SYS, 1, 1, 0x0044, 2, 0, nullptr, 0x0),  // SPARE_REG2
    R(SOC_BLK_SYS, 1, 1, 0x0050, 2, 0, nullptr, 0x0),  // LED_FLSH_CTL
    R(SOC_BLK_SYS, 1, 1, 0x0060, 8, 0, nullptr, 0x0),  // LED0_ST
    R(SOC_BLK_SYS, 1, 1, 0x0067, 8, 0, nullptr, 0x0),  // LED1_ST
    R(SOC_BLK_SYS, 1, 1, 0x0070, 8, 0, nullptr, 0x0),  // LED2_ST
    R(SOC_BLK_SYS, 1, 1, 0x0077, 8, 0, nullptr, 0x0),  // LED3_ST
    R(SOC_BLK_GPIC, 1, 2, 0x0082, 1, 0, nullptr, 0x0),  // RGMII_TIME_DLY_GP
    R(SOC_BLK_EPIC, 1, 24, 0x00a0, 1, 5, STS_OVERRIDE_P_fields, 0x0),  // STS_OVERRIDE_P
    R(SOC_BLK_CPIC, 1, 1, 0x00b8, 1, 6, STS_OVERRIDE_P24_fields, 0x0),  // STS_OVERRIDE_P24
    R(SOC_BLK_GPIC, 1, 2, 0x00b9, 1, 7, STS_OVERRIDE_GP_fields, 0x0),  // STS_OVERRIDE_GP
    R(SOC_BLK_GPIC, 1, 2, 0x00c9, 1, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // SCAN_RSLT_GP
    R(SOC_BLK_EPIC, 1, 24, 0x00d0, 1, 3, TH_PCTL_fields, 0x0),  // TH_PCTL
    R(SOC_BLK_CPIC, 1, 1, 0x00e8, 1, 6, MII_PCTL_fields, 0x0),  // MII_PCTL
    R(SOC_BLK_GPIC, 1, 2, 0x00e9, 1, 3, G_PCTL_fields, 0x0),  // G_PCTL
    R(SOC_BLK_SYS, 1, 1, 0x0100, 5, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // BIST_STS
    R(SOC_BLK_SYS, 1, 1, 0x0110, 4, 1, LNKSTS_fields, 0x0, SOC_REG_FLAG_RO),  // LNKSTS
    R(SOC_BLK_SYS, 1, 1, 0x0114, 4, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // LNKSTSCHG
    R(SOC_BLK_SYS, 1, 1, 0x0118, 4, 1, SPDSTS_fields, 0x0, SOC_REG_FLAG_RO),  // SPDSTS
    R(SOC_BLK_SYS, 1, 1, 0x011c, 4, 1, DUPSTS_fields, 0x0, SOC_REG_FLAG_RO),  // DUPSTS
    R(SOC_BLK_SYS, 1, 1, 0x0120, 4, 3, PAUSESTS_fields, 0x0, SOC_REG_FLAG_RO),  // PAUSESTS
    R(SOC_BLK_SYS, 1, 1, 0x0200, 1, 5, GMNGCFG_fields, 0x0),  // GMNGCFG
    R(SOC_BLK_SYS, 1, 1, 0x0202, 1, 1, MNGPID_fields, 0x18),  // MNGPID
    R(SOC_BLK_SYS, 1, 1, 0x0206, 4, 1, SPTAGT_fields, 0x12c),  // SPTAGT
    R(SOC_BLK_SYS, 1, 1, 0x020c, 4, 0, nullptr, 0x0),  // RMONSTEER
    R(SOC_BLK_SYS, 1, 1, 0x0210, 4, 3, MIRCAPCTL_fields, 0x0),  // MIRCAPCTL
    R(SOC_BLK_SYS, 1, 1, 0x0214, 4, 3, IGMIRCTL_fields, 0x0),  // IGMIRCTL
    R(SOC_BLK_SYS, 1, 1, 0x0218, 2, 0, nullptr, 0x0),  // IGMIRDIV
    R(SOC_BLK_SYS, 1, 1, 0x021a, 6, 1, IGMIRMAC_fields, 0x0),  // IGMIRMAC
    R(SOC_BLK_SYS, 1, 1, 0x0220, 4, 3, EGMIRCTL_fields, 0x0),  // EGMIRCTL
    R(SOC_BLK_SYS, 1, 1, 0x0224, 2, 0, nullptr, 0x0),  // EGMIRDIV
    R(SOC_BLK_SYS, 1, 1, 0x0226, 6, 1, EGMIRMAC_fields, 0x0),  // EGMIRMAC
    R(SOC_BLK_SYS, 1, 1, 0x0240, 1, 5, SPECIAL_MNGT_fields, 0x0),  // SPECIAL_MNGT
    R(SOC_BLK_SYS, 1, 1, 0x0288, 1, 1, CHIP_REVID_fields, 0x1, SOC_REG_FLAG_RO),  // CHIP_REVID
    R(SOC_BLK_SYS, 1, 1, 0x0400, 1, 3, GARLCFG_fields, 0x0),  // GARLCFG
    R(SOC_BLK_SYS, 1, 1, 0x0404, 6, 1, BPDU_MCADDR_fields, 0x180c2000000),  // BPDU_MCADDR
    R(SOC_BLK_SYS, 1, 1, 0x0410, 6, 1, GRPADDR1_fields, 0x0),  // GRPADDR1
    R(SOC_BLK_SYS, 1, 1, 0x0416, 4, 1, PORTVEC1_fields, 0x0),  // PORTVEC1
    R(SOC_BLK_SYS, 1, 1, 0x0420, 6, 1, GRPADDR2_fields, 0x0),  // GRPADDR2
    R(SOC_BLK_SYS, 1, 1, 0x0426, 4, 1, PORTVEC2_fields, 0x0),  // PORTVEC2
    R(SOC_BLK_SYS, 1, 1, 0x0430, 4, 0, nullptr, 0x0),  // SEC_SPMSK
    R(SOC_BLK_SYS, 1, 1, 0x0434, 4, 0, nullptr, 0x0),  // SEC_DPMSK
    R(SOC_BLK_SYS, 1, 1, 0x0440, 1, 0, nullptr, 0x0),  // ARL_SPAREREG0
    R(SOC_BLK_SYS, 1, 1, 0x0441, 1, 0, nullptr, 0x0),  // ARL_SPAREREG1
    R(SOC_BLK_SYS, 1, 1, 0x0442, 1, 0, nullptr, 0x0),  // ARL_SPAREREG2
    R(SOC_BLK_SYS, 1, 1, 0x0443, 1, 0, nullptr, 0x0),  // ARL_SPAREREG3
    R(SOC_BLK_SYS, 1, 1, 0x0500, 1, 2, ARLA_RWCTL_fields, 0x0),  // ARLA_RWCTL
    R(SOC_BLK_SYS, 1, 1, 0x0502, 6, 1, ARLA_MAC_fields, 0x0),  // ARLA_MAC
    R(SOC_BLK_SYS, 1, 1, 0x0508, 2, 1, ARLA_VID_fields, 0x0),  // ARLA_VID
    R(SOC_BLK_SYS, 1, 1, 0x0510, 8, 6, ARLA_ENTRY0_fields, 0x0),  // ARLA_ENTRY0
    R(SOC_BLK_SYS, 1, 1, 0x0518, 8, 8, ARLA_ENTRY1_fields, 0x0),  // ARLA_ENTRY1
    R(SOC_BLK_SYS, 1, 1, 0x0520, 1, 2, ARLA_SRCH_CTL_fields, 0x0),  // ARLA_SRCH_CTL
    R(SOC_BLK_SYS, 1, 1, 0x0522, 2, 2, ARLA_SRCH_ADR_fields, 0x0),  // ARLA_SRCH_ADR
    R(SOC_BLK_SYS, 1, 1, 0x0524, 8, 8, ARLA_SRCH_RSLT_fields, 0x0, SOC_REG_FLAG_RO),  // ARLA_SRCH_RSLT
    R(SOC_BLK_SYS, 1, 1, 0x052c, 2, 1, ARLA_SRCH_RSLT_VID_fields, 0x0, SOC_REG_FLAG_RO),  // ARLA_SRCH_RSLT_VID
    R(SOC_BLK_SYS, 1, 1, 0x0530, 2, 1, ARLA_VID_ENTRY0_fields, 0x0),  // ARLA_VID_ENTRY0
    R(SOC_BLK_SYS, 1, 1, 0x0532, 2, 1, ARLA_VID_ENTRY1_fields, 0x0),  // ARLA_VID_ENTRY1
    R(SOC_BLK_SYS, 1, 1, 0x0700, 4, 0, nullptr, 0x0),  // BUFCON_MEMADR
    R(SOC_BLK_SYS, 1, 1, 0x0710, 8, 0, nullptr, 0x0),  // BUFCON_MEMDAT0
    R(SOC_BLK_SYS, 1, 1, 0x0718, 8, 0, nullptr, 0x0),  // BUFCON_MEMDAT1
    R(SOC_BLK_SYS, 1, 1, 0x0800, 4, 0, nullptr, 0x0),  // FM_MEMADR
    R(SOC_BLK_SYS, 1, 1, 0x0810, 8, 0, nullptr, 0x0),  // FM_MEMDAT0
    R(SOC_BLK_SYS, 1, 1, 0x0818, 8, 0, nullptr, 0x0),  // FM_MEMDAT1
    R(SOC_BLK_SYS, 1, 1, 0x082d, 1, 0, nullptr, 0x0),  // MIBKILLOVR
    R(SOC_BLK_SYS, 1, 1, 0x0830, 1, 2, GENMEM_CTL_fields, 0x0),  // GENMEM_CTL
    R(SOC_BLK_SYS, 1, 1, 0x0832, 3, 1, GENMEM_ADDR_fields, 0x0),  // GENMEM_ADDR
    R(SOC_BLK_SYS, 1, 1, 0x0838, 8, 1, GENMEM_DATA_fields, 0x0),  // GENMEM_DATA
    R(SOC_BLK_SYS, 1, 1, 0x0910, 2, 0, nullptr, 0x0),  // DIAGNOSIS
    R(SOC_BLK_SYS, 1, 1, 0x0a00, 2, 0, nullptr, 0x0),  // FCON_DIAG_CTRL
    R(SOC_BLK_SYS, 1, 1, 0x0a06, 2, 2, FCON_Q0_100_TH_CTRL_1_fields, 0x70b),  // FCON_Q0_100_TH_CTRL_1
    R(SOC_BLK_SYS, 1, 1, 0x0a08, 2, 2, FCON_Q0_100_TH_CTRL_2_fields, 0x2e00),  // FCON_Q0_100_TH_CTRL_2
    R(SOC_BLK_SYS, 1, 1, 0x0a0e, 2, 2, FCON_GLOB_TH_CTRL_1_fields, 0x99a3),  // FCON_GLOB_TH_CTRL_1
    R(SOC_BLK_SYS, 1, 1, 0x0a10, 2, 2, FCON_GLOB_TH_CTRL_2_fields, 0xe7e7),  // FCON_GLOB_TH_CTRL_2
    R(SOC_BLK_SYS, 1, 1, 0x0a12, 2, 0, nullptr, 0x0),  // FCON_TXQ_FULL_TH
    R(SOC_BLK_SYS, 1, 1, 0x0a1c, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // FCON_FLOWCON_STATUS2
    R(SOC_BLK_SYS, 1, 1, 0x0a1e, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // FCON_FLOWCON_STATUS3
    R(SOC_BLK_SYS, 1, 1, 0x0a20, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // FCON_FLOWCON_STATUS4
    R(SOC_BLK_SYS, 1, 1, 0x0a22, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // FCON_FLOWCON_STATUS5
    R(SOC_BLK_SYS, 1, 1, 0x0a26, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // FCON_FLOWCON_STATUS7
    R(SOC_BLK_SYS, 1, 1, 0x0a2a, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // FCON_FLOWCON_STATUS9
    R(SOC_BLK_SYS, 1, 1, 0x0a2c, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // FCON_FLOWCON_STATUS10
    R(SOC_BLK_SYS, 1, 1, 0x0a2e, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // FCON_FLOWCON_STATUS11
    R(SOC_BLK_SYS, 1, 1, 0x0a30, 2, 11, FCON_FLOWMIX_fields, 0x3),  // FCON_FLOWMIX
    R(SOC_BLK_SYS, 1, 1, 0x0a32, 2, 0, nullptr, 0x0),  // FCON_MISC_CTRL
    R(SOC_BLK_SYS, 1, 1, 0x0a34, 2, 0, nullptr, 0x0),  // FCON_PERQ_TXDROP_CTRL
    R(SOC_BLK_SYS, 1, 1, 0x0a36, 2, 0, nullptr, 0x0),  // FLOW_MON_BUS
    R(SOC_BLK_SYS, 1, 1, 0x0a38, 2, 0, nullptr, 0x0),  // FCON_SPARE1
    R(SOC_BLK_SYS, 1, 1, 0x0a3a, 2, 0, nullptr, 0x0),  // FCON_SPARE2
    R(SOC_BLK_SYS, 1, 1, 0x0a3c, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // FCON_FLOWCON_STATUS12
    R(SOC_BLK_SYS, 1, 1, 0x0a3e, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // FCON_FLOWCON_STATUS13
    R(SOC_BLK_SYS, 1, 1, 0x0a40, 2, 1, FCON_STRICT_HIQ_PRE_CTRL0_fields, 0x0),  // FCON_STRICT_HIQ_PRE_CTRL0
    R(SOC_BLK_SYS, 1, 1, 0x0a42, 2, 1, FCON_STRICT_HIQ_PRE_CTRL1_fields, 0x0),  // FCON_STRICT_HIQ_PRE_CTRL1
    R(SOC_BLK_SYS, 1, 1, 0x0a4a, 2, 2, FCON_MISC_TXFLOW_CTRL_fields, 0xe700),  // FCON_MISC_TXFLOW_CTRL
    R(SOC_BLK_SYS, 1, 1, 0x0a50, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // FCON_FLOWCON_STATUS0
    R(SOC_BLK_SYS, 1, 1, 0x0a52, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // FCON_FLOWCON_STATUS1
    R(SOC_BLK_SYS, 1, 1, 0x0a54, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // FCON_FLOWCON_STATUS6
    R(SOC_BLK_SYS, 1, 1, 0x0a56, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // FCON_FLOWCON_STATUS8
    R(SOC_BLK_SYS, 1, 1, 0x0a64, 2, 1, FCON_Q0_TXDSC_CTRL_3_fields, 0x0),  // FCON_Q0_TXDSC_CTRL_3
    R(SOC_BLK_SYS, 1, 1, 0x0a6a, 2, 2, FCON_Q1_100_TH_CTRL_1_fields, 0x70b),  // FCON_Q1_100_TH_CTRL_1
    R(SOC_BLK_SYS, 1, 1, 0x0a6c, 2, 2, FCON_Q1_100_TH_CTRL_2_fields, 0x2e00),  // FCON_Q1_100_TH_CTRL_2
    R(SOC_BLK_SYS, 1, 1, 0x0a72, 2, 1, FCON_Q1_TXDSC_CTRL_3_fields, 0x0),  // FCON_Q1_TXDSC_CTRL_3
    R(SOC_BLK_SYS, 1, 1, 0x0a78, 2, 2, FCON_Q2_100_TH_CTRL_1_fields, 0x70b),  // FCON_Q2_100_TH_CTRL_1
    R(SOC_BLK_SYS, 1, 1, 0x0a7a, 2, 2, FCON_Q2_100_TH_CTRL_2_fields, 0x2e00),  // FCON_Q2_100_TH_CTRL_2
    R(SOC_BLK_SYS, 1, 1, 0x0a80, 2, 1, FCON_Q2_TXDSC_CTRL_3_fields, 0x0),  // FCON_Q2_TXDSC_CTRL_3
    R(SOC_BLK_SYS, 1, 1, 0x0a86, 2, 2, FCON_Q3_100_TH_CTRL_1_fields, 0x70b),  // FCON_Q3_100_TH_CTRL_1
    R(SOC_BLK_SYS, 1, 1, 0x0a88, 2, 2, FCON_Q3_100_TH_CTRL_2_fields, 0x2e00),  // FCON_Q3_100_TH_CTRL_2
    R(SOC_BLK_SYS, 1, 1, 0x0a8e, 2, 1, FCON_Q3_TXDSC_CTRL_3_fields, 0x0),  // FCON_Q3_TXDSC_CTRL_3
    R(SOC_BLK_SYS, 1, 1, 0x0a90, 2, 7, FCON_RSRV_BUFNUM_fields, 0x84),  // FCON_RSRV_BUFNUM
    R(SOC_BLK_SYS, 1, 1, 0x0a92, 2, 3, FCON_RX_FCON_CTRL_fields, 0x0),  // FCON_RX_FCON_CTRL
    R(SOC_BLK_SYS, 1, 1, 0x0a94, 2, 0, nullptr, 0x0),  // FCON_DLF_TH_CTRL
    R(SOC_BLK_SYS, 1, 1, 0x0a96, 2, 0, nullptr, 0x0),  // FCON_BCST_TH_CTRL
    R(SOC_BLK_SYS, 1, 1, 0x0b00, 2, 0, nullptr, 0x0),  // MIBDIAG_PAGE
    R(SOC_BLK_SYS, 1, 1, 0x0d00, 2, 0, nullptr, 0x0),  // TBI_CTL
    R(SOC_BLK_SYS, 1, 1, 0x0d02, 1, 0, nullptr, 0x0),  // PRBS_CTL
    R(SOC_BLK_SYS, 1, 1, 0x0d03, 4, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // PRBS_STA
    R(SOC_BLK_SYS, 1, 1, 0x0d07, 1, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // MR_STA
    R(SOC_BLK_SYS, 1, 1, 0x0d08, 1, 0, nullptr, 0x0),  // SGMII_CLR_CTL
    R(SOC_BLK_GPIC, 1, 2, 0x0d50, 2, 0, nullptr, 0x0),  // SGMII_CTL_GP
    R(SOC_BLK_GPIC, 1, 2, 0x0d54, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // SGMII_STA_GP
    R(SOC_BLK_GPIC, 1, 2, 0x0d58, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // LP_STA_GP
    R(SOC_BLK_GPIC, 1, 2, 0x0d5c, 2, 0, nullptr, 0x0),  // CRC16_GP
    R(SOC_BLK_EPIC, 6, 1, 0x1000, 2, 8, MIICTL_fields, 0x0),  // MIICTL
    R(SOC_BLK_EPIC, 6, 1, 0x1002, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // MIISTS
    R(SOC_BLK_EPIC, 6, 1, 0x1004, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // PHYIDH
    R(SOC_BLK_EPIC, 6, 1, 0x1006, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // PHYIDL
    R(SOC_BLK_EPIC, 6, 1, 0x1008, 2, 0, nullptr, 0x0),  // ANADV
    R(SOC_BLK_EPIC, 6, 1, 0x100a, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // ANLPAR
    R(SOC_BLK_EPIC, 6, 1, 0x100c, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // ANEXP
    R(SOC_BLK_EPIC, 6, 1, 0x100e, 2, 0, nullptr, 0x0),  // ANNXP
    R(SOC_BLK_EPIC, 6, 1, 0x1010, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // LPNXP
    R(SOC_BLK_EPIC, 6, 1, 0x1020, 2, 0, nullptr, 0x0),  // HNDRD_ACTL
    R(SOC_BLK_EPIC, 6, 1, 0x1022, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // HNDRD_ASTS
    R(SOC_BLK_EPIC, 6, 1, 0x1024, 2, 0, nullptr, 0x0),  // HNDRD_RECNT
    R(SOC_BLK_EPIC, 6, 1, 0x1026, 2, 0, nullptr, 0x0),  // HNDRD_FCSCNT
    R(SOC_BLK_EPIC, 6, 1, 0x1030, 2, 0, nullptr, 0x0),  // ACTLSTS
    R(SOC_BLK_EPIC, 6, 1, 0x1032, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // ASTSSUM
    R(SOC_BLK_EPIC, 6, 1, 0x1036, 2, 0, nullptr, 0x0),  // AMODE2
    R(SOC_BLK_EPIC, 6, 1, 0x1038, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // AEGSTS
    R(SOC_BLK_EPIC, 6, 1, 0x103c, 2, 0, nullptr, 0x0),  // AMPHY
    R(SOC_BLK_EPIC, 6, 1, 0x103e, 2, 0, nullptr, 0x0),  // BRCMTST
    R(SOC_BLK_SYS, 1, 1, 0x3002, 1, 0, nullptr, 0x0),  // QOS_MIB_QUE_SEL
    R(SOC_BLK_SYS, 1, 1, 0x3004, 4, 4, QOS_CTL_fields, 0x0),  // QOS_CTL
    R(SOC_BLK_SYS, 1, 1, 0x3008, 4, 1, QOS_1P_EN_fields, 0x0),  // QOS_1P_EN
    R(SOC_BLK_SYS, 1, 1, 0x300c, 4, 1, QOS_TOS_DIF_EN_fields, 0x0),  // QOS_TOS_DIF_EN
    R(SOC_BLK_SYS, 1, 1, 0x3011, 4, 3, QOS_PAUSE_EN_fields, 0x0),  // QOS_PAUSE_EN
    R(SOC_BLK_SYS, 1, 1, 0x3015, 2, 8, QOS_TCI_TH_fields, 0xfa50),  // QOS_TCI_TH
    R(SOC_BLK_SYS, 1, 1, 0x3019, 1, 1, QOS_TOS_DIF_CTL_fields, 0x0),  // QOS_TOS_DIF_CTL
    R(SOC_BLK_SYS, 1, 1, 0x301a, 2, 8, QOS_D_TOS_TH_fields, 0xfa50),  // QOS_D_TOS_TH
    R(SOC_BLK_SYS, 1, 1, 0x301c, 2, 0, nullptr, 0x0),  // QOS_T_TOS_TH
    R(SOC_BLK_SYS, 1, 1, 0x301e, 2, 0, nullptr, 0x0),  // QOS_R_TOS_TH
    R(SOC_BLK_SYS, 1, 1, 0x3020, 2, 0, nullptr, 0x0),  // QOS_M_TOS_TH
    R(SOC_BLK_SYS, 1, 1, 0x3030, 8, 32, QOS_DIFF_DSCP1_fields, 0x0),  // QOS_DIFF_DSCP1
    R(SOC_BLK_SYS, 1, 1, 0x3038, 8, 32, QOS_DIFF_DSCP2_fields, 0x0),  // QOS_DIFF_DSCP2
    R(REG_BLK_ALL_PORTS, 1, 27, 0x3100, 4, 1, PORT_VLAN_CTL_fields, 0x7ffffff),  // PORT_VLAN_CTL
    R(SOC_BLK_SYS, 1, 1, 0x3200, 1, 3, GLOBAL_TRUNK_CTL_fields, 0x0),  // GLOBAL_TRUNK_CTL
    R(SOC_BLK_SYS, 1, 1, 0x3210, 4, 0, nullptr, 0x0),  // TRUNK_GRP0_CTL
    R(SOC_BLK_SYS, 1, 1, 0x3214, 4, 0, nullptr, 0x0),  // TRUNK_GRP1_CTL
    R(SOC_BLK_SYS, 1, 1, 0x3400, 1, 5, VLAN_CTRL0_fields, 0x0),  // VLAN_CTRL0
    R(SOC_BLK_SYS, 1, 1, 0x3401, 1, 6, VLAN_CTRL1_fields, 0x0),  // VLAN_CTRL1
    R(SOC_BLK_SYS, 1, 1, 0x3402, 1, 8, VLAN_CTRL2_fields, 0x0),  // VLAN_CTRL2
    R(SOC_BLK_SYS, 1, 1, 0x3403, 4, 1, VLAN_CTRL3_fields, 0x0),  // VLAN_CTRL3
    R(SOC_BLK_SYS, 1, 1, 0x3407, 1, 7, VLAN_CTRL4_fields, 0x0),  // VLAN_CTRL4
    R(SOC_BLK_SYS, 1, 1, 0x3408, 1, 7, VLAN_CTRL5_fields, 0x0),  // VLAN_CTRL5
    R(REG_BLK_ALL_PORTS, 1, 27, 0x3410, 2, 3, DEFAULT_1Q_TAG_fields, 0x1),  // DEFAULT_1Q_TAG
    R(SOC_BLK_SYS, 1, 1, 0x3460, 4, 0, nullptr, 0x0),  // VLAN_REMAP
    R(REG_BLK_ALL_PORTS, 1, 27, 0x4000, 8, 4, PORT_EAP_CON_fields, 0x0),  // PORT_EAP_CON
    R(SOC_BLK_SYS, 1, 1, 0x40dc, 4, 24, EAP_GLO_CON_fields, 0x0),  // EAP_GLO_CON
    R(SOC_BLK_SYS, 1, 2, 0x40e0, 8, 0, nullptr, 0x0),  // EAP_DIP
    R(SOC_BLK_SYS, 1, 1, 0x4100, 7, 17, MAC_SEC_CON0_fields, 0x0),  // MAC_SEC_CON0
    R(SOC_BLK_SYS, 1, 1, 0x4107, 5, 8, MAC_SEC_CON1_fields, 0x0),  // MAC_SEC_CON1
    R(SOC_BLK_SYS, 1, 1, 0x4110, 4, 1, MAC_SEC_CON3_fields, 0x0),  // MAC_SEC_CON3
    R(SOC_BLK_SYS, 1, 1, 0x4114, 4, 2, MAC_SEC_CON4_fields, 0x0),  // MAC_SEC_CON4
    R(SOC_BLK_SYS, 1, 1, 0x4120, 2, 1, MAC_SEC_CON2_fields, 0x0),  // MAC_SEC_CON2
    R(SOC_BLK_EPIC, 1, 24, 0x4130, 2, 0, nullptr, 0x0, SOC_REG_FLAG_RO),  // PORT_SA_CNT
    R(SOC_BLK_EPIC, 1, 24, 0x4170, 2, 1, PORT_MAX_LEARN_fields, 0x0),  // PORT_MAX_LEARN
    R(SOC_BLK_SYS, 1, 1, 0x4200, 4, 7, COMM_IRC_CON_fields, 0x0),  // COMM_IRC_CON
    R(REG_BLK_ALL_PORTS, 1, 27, 0x4210, 4, 5, PORT_IRC_CON_fields, 0x0),  // PORT_IRC_CON
    R(REG_BLK_ALL_PORTS, 1, 27, 0x4280, 2, 3, PORT_ERC_CON_fields, 0x0),  // PORT_ERC_CON
    R(SOC_BLK_SYS, 1, 1, 0x42c0, 8, 0, nullptr, 0x0),  // MCAST_SUP0
    R(SOC_BLK_SYS, 1, 1, 0x42c8, 8, 0, nullptr, 0x0),  // MCAST_SUP1
    R(SOC_BLK_SYS, 1, 1, 0x4300, 1, 6, MST_CON_fields, 0x0),  // MST_CON
    R(SOC_BLK_SYS, 1, 1, 0x4302, 2, 1, AGEOUT_EN_VID_fields, 0x0),  // AGEOUT_EN_VID
    R(SOC_BLK_SYS, 1, 1, 0x4308, 4, 1, CHIP0_PORT_AGE_fields, 0x0),  // CHIP0_PORT_AGE
    R(SOC_BLK_SYS, 1, 1, 0x4310, 4, 0, nullptr, 0x0),  // MST_TAB
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5000, 8, 1, COUNTS64_fields, 0x0, 0, 0),  // TXOCTETS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5008, 4, 1, COUNTS32_fields, 0x0, SOC_REG_FLAG_ERR, 2),  // TXDROPPKTS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x500c, 4, 1, COUNTS32_fields, 0x0, 0, 3),  // TXQOSPKTS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5010, 4, 1, COUNTS32_fields, 0x0, 0, 4),  // TXBROADCASTPKTS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5014, 4, 1, COUNTS32_fields, 0x0, 0, 5),  // TXMULTICASTPKTS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5018, 4, 1, COUNTS32_fields, 0x0, 0, 6),  // TXUNICASTPKTS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x501c, 4, 1, COUNTS32_fields, 0x0, SOC_REG_FLAG_ERR, 7),  // TXCOLLISIONS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5020, 4, 1, COUNTS32_fields, 0x0, SOC_REG_FLAG_ERR, 8),  // TXSINGLECOLLISION
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5024, 4, 1, COUNTS32_fields, 0x0, SOC_REG_FLAG_ERR, 9),  // TXMULTIPLECOLLISION
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5028, 4, 1, COUNTS32_fields, 0x0, 0, 10),  // TXDEFERREDTRANSMIT
    R(REG_BLK_ALL_PORTS, 2, 1, 0x502c, 4, 1, COUNTS32_fields, 0x0, SOC_REG_FLAG_ERR, 11),  // TXLATECOLLISION
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5030, 4, 1, COUNTS32_fields, 0x0, SOC_REG_FLAG_ERR, 12),  // TXEXCESSIVECOLLISION
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5034, 4, 1, COUNTS32_fields, 0x0, SOC_REG_FLAG_ERR, 13),  // TXFRAMEINDISC
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5038, 4, 1, COUNTS32_fields, 0x0, 0, 14),  // TXPAUSEPKTS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x503c, 8, 1, COUNTS64_fields, 0x0, 0, 15),  // TXQOSOCTETS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5044, 8, 1, COUNTS64_fields, 0x0, 0, 17),  // RXOCTETS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x504c, 4, 1, COUNTS32_fields, 0x0, SOC_REG_FLAG_ERR, 19),  // RXUNDERSIZEPKTS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5050, 4, 1, COUNTS32_fields, 0x0, 0, 20),  // RXPAUSEPKTS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5054, 4, 1, COUNTS32_fields, 0x0, 0, 21),  // PKTS64OCTETS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5058, 4, 1, COUNTS32_fields, 0x0, 0, 22),  // PKTS65TO127OCTETS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x505c, 4, 1, COUNTS32_fields, 0x0, 0, 23),  // PKTS128TO255OCTETS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5060, 4, 1, COUNTS32_fields, 0x0, 0, 24),  // PKTS256TO511OCTETS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5064, 4, 1, COUNTS32_fields, 0x0, 0, 25),  // PKTS512TO1023OCTETS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5068, 4, 1, COUNTS32_fields, 0x0, 0, 26),  // PKTS1024TO1522OCTETS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x506c, 4, 1, COUNTS32_fields, 0x0, SOC_REG_FLAG_ERR, 27),  // RXOVERSIZEPKTS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5070, 4, 1, COUNTS32_fields, 0x0, SOC_REG_FLAG_ERR, 28),  // RXJABBERS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5074, 4, 1, COUNTS32_fields, 0x0, SOC_REG_FLAG_ERR, 29),  // RXALIGNMENTERRORS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5078, 4, 1, COUNTS32_fields, 0x0, SOC_REG_FLAG_ERR, 30),  // RXFCSERRORS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x507c, 8, 1, COUNTS64_fields, 0x0, 0, 31),  // RXGOODOCTETS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5084, 4, 1, COUNTS32_fields, 0x0, SOC_REG_FLAG_ERR, 33),  // RXDROPPKTS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5088, 4, 1, COUNTS32_fields, 0x0, 0, 34),  // RXUNICASTPKTS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x508c, 4, 1, COUNTS32_fields, 0x0, 0, 35),  // RXMULTICASTPKTS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5090, 4, 1, COUNTS32_fields, 0x0, 0, 36),  // RXBROADCASTPKT
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5094, 4, 1, COUNTS32_fields, 0x0, 0, 37),  // RXSACHANGES
    R(REG_BLK_ALL_PORTS, 2, 1, 0x5098, 4, 1, COUNTS32_fields, 0x0, SOC_REG_FLAG_ERR, 38),  // RXFRAGMENTS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x509c, 4, 1, COUNTS32_fields, 0x0, SOC_REG_FLAG_ERR, 39),  // RXEXCESSSIZEDISC
    R(REG_BLK_ALL_PORTS, 2, 1, 0x50a0, 4, 1, COUNTS32_fields, 0x0, SOC_REG_FLAG_ERR, 40),  // RXSYMBLERR
    R(REG_BLK_ALL_PORTS, 2, 1, 0x50a4, 4, 1, COUNTS32_fields, 0x0, 0, 41),  // RXQOSPKTS
    R(REG_BLK_ALL_PORTS, 2, 1, 0x50a8, 8, 1, COUNTS64_fields, 0x0, 0, 42),  // RXQOSOCTETS
};

// Revisions 1 and 2 differ from revision 0 only in the fields of a few
// registers; rows are indexed by register id.
constexpr std::array<soc_reg_info_t, std::size(bcm5324_regs)> make_a1_regs() {
    std::array<soc_reg_info_t, std::size(bcm5324_regs)> t{};
    // Copying first means that a register not named below stays the same in both maps, so a
    // correction in the base table reaches the later revisions too. The five registers below are
    // the exception and have to be corrected twice.
    for (size_t i = 0; i < t.size(); ++i) t[i] = bcm5324_regs[i];
    // Six fields instead of five; block, address, length and reset value repeat the base row.
    t[SPECIAL_MNGTr] = R(SOC_BLK_SYS, 1, 1, 0x0240, 1, 6, SPECIAL_MNGT_fields_a1, 0x0);
    // 12 fields instead of 11, for the added bit 6. The reset value stays 0x3, so the new flag
    // starts clear.
    t[FCON_FLOWMIXr] = R(SOC_BLK_SYS, 1, 1, 0x0a30, 2, 12, FCON_FLOWMIX_fields_a1, 0x3);
    // The count stays at 7, because one field changes its id and none is added.
    t[FCON_RSRV_BUFNUMr] = R(SOC_BLK_SYS, 1, 1, 0x0a90, 2, 7, FCON_RSRV_BUFNUM_fields_a1, 0x84);
    // Four fields instead of three, for the added bit 13.
    t[FCON_RX_FCON_CTRLr] = R(SOC_BLK_SYS, 1, 1, 0x0a92, 2, 4, FCON_RX_FCON_CTRL_fields_a1, 0x0);
    // One field instead of three. The reset value 0x1 is the same tag in both layouts.
    t[DEFAULT_1Q_TAGr] = R(REG_BLK_ALL_PORTS, 1, 27, 0x3410, 2, 1, DEFAULT_1Q_TAG_fields_a1, 0x1);
    return t;
}
// Built at compile time and kept at namespace scope, because the pointer table below stores
// addresses of its rows.
constexpr auto bcm5324_a1_regs = make_a1_regs();

// Register id -> descriptor: the ids of this chip's map come first, in row
// order; the rest of the id space is absent (null).
constexpr std::array<const soc_reg_info_t*, NUM_SOC_REG> row_pointers(const soc_reg_info_t* rows, size_t count) {
    // Starts with null in each slot, and the loop fills just the first count of them. Code that
    // looks up a register id must therefore be ready for null when the chip does not have that
    // register.
    std::array<const soc_reg_info_t*, NUM_SOC_REG> p{};
    // Row i goes to id i without a check of the name. More rows than NUM_SOC_REG would index past
    // the array, which fails to compile because the tables are constants.
    for (size_t i = 0; i < count; ++i) p[i] = rows + i;
    return p;
}
// Points into the base table; the second table below points into the patched copy. The same id
// gives two different records in them, even for registers that are equal.
constexpr auto bcm5324_reg_ptrs = row_pointers(bcm5324_regs, std::size(bcm5324_regs));
constexpr auto bcm5324_a1_reg_ptrs = row_pointers(bcm5324_a1_regs.data(), bcm5324_a1_regs.size());

}  // namespace

// Used by the revision A0 driver record. A register id indexes it directly, and the result may be
// null.
const soc_reg_info_t* const* const soc_bcm5324_reg_info = bcm5324_reg_ptrs.data();

// Used by the revision A1 driver record; it has the same indexing and the same null slots as the
// map above.
const soc_reg_info_t* const* const soc_bcm5324_a1_reg_info = bcm5324_a1_reg_ptrs.data();

// Names of the ids, then empty strings up to the end of the id space.
const char* const soc_robo_reg_name[NUM_SOC_REG + 1] = {
    "SWMODE",
    "PHYSCAN_CTL",
    "NEW_CONTROL",
    "PWR_DOWN_MODE",
    "DEBUG_REG",
    "DEBUG_STS",
    "SCAN_TIMEOUT",
    "BG_SEL",
    "WAN_PORT_SEL",
    "ULF_DROP_MAP",
    "MLF_DROP_MAP",
    "PROTECTED_SEL",
    "SW_FLOW_CON",
    "STRAP_STS",
    "SPARE_REG0",
    "SPARE_REG1",
    "SPARE_REG2",
    "LED_FLSH_CTL",
    "LED0_ST",
    "LED1_ST",
    "LED2_ST",
    "LED3_ST",
    "RGMII_TIME_DLY_GP",
    "STS_OVERRIDE_P",
    "STS_OVERRIDE_P24",
    "STS_OVERRIDE_GP",
    "SCAN_RSLT_GP",
    "TH_PCTL",
    "MII_PCTL",
    "G_PCTL",
    "BIST_STS",
    "LNKSTS",
    "LNKSTSCHG",
    "SPDSTS",
    "DUPSTS",
    "PAUSESTS",
    "GMNGCFG",
    "MNGPID",
    "SPTAGT",
    "RMONSTEER",
    "MIRCAPCTL",
    "IGMIRCTL",
    "IGMIRDIV",
    "IGMIRMAC",
    "EGMIRCTL",
    "EGMIRDIV",
    "EGMIRMAC",
    "SPECIAL_MNGT",
    "CHIP_REVID",
    "GARLCFG",
    "BPDU_MCADDR",
    "GRPADDR1",
    "PORTVEC1",
    "GRPADDR2",
    "PORTVEC2",
    "SEC_SPMSK",
    "SEC_DPMSK",
    "ARL_SPAREREG0",
    "ARL_SPAREREG1",
    "ARL_SPAREREG2",
    "ARL_SPAREREG3",
    "ARLA_RWCTL",
    "ARLA_MAC",
    "ARLA_VID",
    "ARLA_ENTRY0",
    "ARLA_ENTRY1",
    "ARLA_SRCH_CTL",
    "ARLA_SRCH_ADR",
    "ARLA_SRCH_RSLT",
    "ARLA_SRCH_RSLT_VID",
    "ARLA_VID_ENTRY0",
    "ARLA_VID_ENTRY1",
    "BUFCON_MEMADR",
    "BUFCON_MEMDAT0",
    "BUFCON_MEMDAT1",
    "FM_MEMADR",
    "FM_MEMDAT0",
    "FM_MEMDAT1",
    "MIBKILLOVR",
    "GENMEM_CTL",
    "GENMEM_ADDR",
    "GENMEM_DATA",
    "DIAGNOSIS",
    "FCON_DIAG_CTRL",
    "FCON_Q0_100_TH_CTRL_1",
    "FCON_Q0_100_TH_CTRL_2",
    "FCON_GLOB_TH_CTRL_1",
    "FCON_GLOB_TH_CTRL_2",
    "FCON_TXQ_FULL_TH",
    "FCON_FLOWCON_STATUS2",
    "FCON_FLOWCON_STATUS3",
    "FCON_FLOWCON_STATUS4",
    "FCON_FLOWCON_STATUS5",
    "FCON_FLOWCON_STATUS7",
    "FCON_FLOWCON_STATUS9",
    "FCON_FLOWCON_STATUS10",
    "FCON_FLOWCON_STATUS11",
    "FCON_FLOWMIX",
    "FCON_MISC_CTRL",
    "FCON_PERQ_TXDROP_CTRL",
    "FLOW_MON_BUS",
    "FCON_SPARE1",
    "FCON_SPARE2",
    "FCON_FLOWCON_STATUS12",
    "FCON_FLOWCON_STATUS13",
    "FCON_STRICT_HIQ_PRE_CTRL0",
    "FCON_STRICT_HIQ_PRE_CTRL1",
    "FCON_MISC_TXFLOW_CTRL",
    "FCON_FLOWCON_STATUS0",
    "FCON_FLOWCON_STATUS1",
    "FCON_FLOWCON_STATUS6",
    "FCON_FLOWCON_STATUS8",
    "FCON_Q0_TXDSC_CTRL_3",
    "FCON_Q1_100_TH_CTRL_1",
    "FCON_Q1_100_TH_CTRL_2",
    "FCON_Q1_TXDSC_CTRL_3",
    "FCON_Q2_100_TH_CTRL_1",
    "FCON_Q2_100_TH_CTRL_2",
    "FCON_Q2_TXDSC_CTRL_3",
    "FCON_Q3_100_TH_CTRL_1",
    "FCON_Q3_100_TH_CTRL_2",
    "FCON_Q3_TXDSC_CTRL_3",
    "FCON_RSRV_BUFNUM",
    "FCON_RX_FCON_CTRL",
    "FCON_DLF_TH_CTRL",
    "FCON_BCST_TH_CTRL",
    "MIBDIAG_PAGE",
    "TBI_CTL",
    "PRBS_CTL",
    "PRBS_STA",
    "MR_STA",
    "SGMII_CLR_CTL",
    "SGMII_CTL_GP",
    "SGMII_STA_GP",
    "LP_STA_GP",
    "CRC16_GP",
    "MIICTL",
    "MIISTS",
    "PHYIDH",
    "PHYIDL",
    "ANADV",
    "ANLPAR",
    "ANEXP",
    "ANNXP",
    "LPNXP",
    "HNDRD_ACTL",
    "HNDRD_ASTS",
    "HNDRD_RECNT",
    "HNDRD_FCSCNT",
    "ACTLSTS",
    "ASTSSUM",
    "AMODE2",
    "AEGSTS",
    "AMPHY",
    "BRCMTST",
    "QOS_MIB_QUE_SEL",
    "QOS_CTL",
    "QOS_1P_EN",
    "QOS_TOS_DIF_EN",
    "QOS_PAUSE_EN",
    "QOS_TCI_TH",
    "QOS_TOS_DIF_CTL",
    "QOS_D_TOS_TH",
    "QOS_T_TOS_TH",
    "QOS_R_TOS_TH",
    "QOS_M_TOS_TH",
    "QOS_DIFF_DSCP1",
    "QOS_DIFF_DSCP2",
    "PORT_VLAN_CTL",
    "GLOBAL_TRUNK_CTL",
    "TRUNK_GRP0_CTL",
    "TRUNK_GRP1_CTL",
    "VLAN_CTRL0",
    "VLAN_CTRL1",
    "VLAN_CTRL2",
    "VLAN_CTRL3",
    "VLAN_CTRL4",
    "VLAN_CTRL5",
    "DEFAULT_1Q_TAG",
    "VLAN_REMAP",
    "PORT_EAP_CON",
    "EAP_GLO_CON",
    "EAP_DIP",
    "MAC_SEC_CON0",
    "MAC_SEC_CON1",
    "MAC_SEC_CON3",
    "MAC_SEC_CON4",
    "MAC_SEC_CON2",
    "PORT_SA_CNT",
    "PORT_MAX_LEARN",
    "COMM_IRC_CON",
    "PORT_IRC_CON",
    "PORT_ERC_CON",
    "MCAST_SUP0",
    "MCAST_SUP1",
    "MST_CON",
    "AGEOUT_EN_VID",
    "CHIP0_PORT_AGE",
    "MST_TAB",
    "TXOCTETS",
    "TXDROPPKTS",
    "TXQOSPKTS",
    "TXBROADCASTPKTS",
    "TXMULTICASTPKTS",
    "TXUNICASTPKTS",
    "TXCOLLISIONS",
    "TXSINGLECOLLISION",
    "TXMULTIPLECOLLISION",
    "TXDEFERREDTRANSMIT",
    "TXLATECOLLISION",
    "TXEXCESSIVECOLLISION",
    "TXFRAMEINDISC",
    "TXPAUSEPKTS",
    "TXQOSOCTETS",
    "RXOCTETS",
    "RXUNDERSIZEPKTS",
    "RXPAUSEPKTS",
    "PKTS64OCTETS",
    "PKTS65TO127OCTETS",
    "PKTS128TO255OCTETS",
    "PKTS256TO511OCTETS",
    "PKTS512TO1023OCTETS",
    "PKTS1024TO1522OCTETS",
    "RXOVERSIZEPKTS",
    "RXJABBERS",
    "RXALIGNMENTERRORS",
    "RXFCSERRORS",
    "RXGOODOCTETS",
    "RXDROPPKTS",
    "RXUNICASTPKTS",
    "RXMULTICASTPKTS",
    "RXBROADCASTPKT",
    "RXSACHANGES",
    "RXFRAGMENTS",
    "RXEXCESSSIZEDISC",
    "RXSYMBLERR",
    "RXQOSPKTS",
    "RXQOSOCTETS",
    "CHIP_RST_CTL",
    "EXTPHY_SCAN_CTL",
    "LED_FUNC1_CTL",
    "STS_OVERRIDE_IMP",
    "WATCH_DOG_CTRL",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "",
};

// Indexed by field id, with the names spelled like the ids without their final f. The order is by
// character, not by number: MAC_SEC_CON_P10 comes right after MAC_SEC_CON_P1 and before
// MAC_SEC_CON_P2, so adding a port number to the position of P0 does not lead to that port's name.
// The list also holds names that no register table above uses, such as MSPT_ID and UNTAG_MAP.
// Empty strings fill the rest of the id space.
const char* const soc_robo_field_name[NUM_SOC_FIELD + 1] = {
    "AGE",
    "AGE_ACC",
    "AGE_EN_PRT",
    "AGE_EN_VID",
    "AGE_MODE_PRT",
    "AGE_MODE_SPT",
    "AGE_MODE_VLAN",
    "AGE_TIME",
    "AGGRESSIVE_DROP",
    "AN_EN",
    "ARLA_SRCH_ADR",
    "ARLA_SRCH_ADR_EN",
    "ARLA_SRCH_RSLT_ADDR",
    "ARLA_SRCH_RSLT_AGE",
    "ARLA_SRCH_RSLT_PRI",
    "ARLA_SRCH_RSLT_PRID",
    "ARLA_SRCH_RSLT_STATIC",
    "ARLA_SRCH_RSLT_VID",
    "ARLA_SRCH_RSLT_VLID",
    "ARLA_SRCH_STDN",
    "ARLA_SRCH_VLID",
    "ARLA_VIDTAB_INDX",
    "ARLA_VID_ENTRY0",
    "ARLA_VID_ENTRY1",
    "ARL_AGE",
    "ARL_CON",
    "ARL_CUSTOMER",
    "ARL_MACADDR",
    "ARL_MCAST_ID",
    "ARL_PID",
    "ARL_PRI",
    "ARL_RW",
    "ARL_SRCH_RSLT_CON",
    "ARL_SRCH_RSLT_CUSTOMER",
    "ARL_STATIC",
    "ARL_STRTDN",
    "ARL_VALID",
    "BCOUNTER",
    "BIST_CLRMEM",
    "BLK_NOT_MIR",
    "BPDU_MC_ADDR",
    "BT100_DROP_THRS",
    "BT100_HYST_THRS",
    "BT100_MCDROP_THRS",
    "BT100_PAUS_THRS",
    "BUCKET_SIZE",
    "BUCKET_SIZE0",
    "BUCKET_SIZE1",
    "BUF_RPT",
    "CFI_R",
    "CONTROL",
    "COUNTS",
    "CPU_CTRL_EN",
    "CPU_EPROM",
    "DEF_TAG",
    "DIS_ACAST_QOSREG",
    "DIS_EGRESS_BYPASS_TRUNK",
    "DIS_NEW_TXDIS",
    "DIS_OLD_MAN03",
    "DIS_RST_BYTELEN",
    "DNY_SA_LRN_OPT",
    "DROP_EN0",
    "DROP_EN1",
    "DROP_VTABLE_MISS",
    "DUPLEX_MOD",
    "DUPLX_MODE",
    "DUP_STS",
    "DYN_MAX_MAC_NO",
    "DYN_TRUNK_SEL",
    "D_TOS_000",
    "D_TOS_001",
    "D_TOS_010",
    "D_TOS_011",
    "D_TOS_100",
    "D_TOS_101",
    "D_TOS_110",
    "D_TOS_111",
    "EAP_BLK_MODE",
    "EAP_EN",
    "EAP_EN_UNI_DA",
    "EAP_UNI_DA",
    "EARLY_TX",
    "EEPROM_TYPE",
    "ENFDXFLOW",
    "ENG_RC_EN",
    "ENHDXFLOW",
    "EN_2_DIP",
    "EN_802_1S",
    "EN_AGE_STATIC",
    "EN_AGGRE",
    "EN_ALL0_DA_DROP",
    "EN_ARP",
    "EN_ARP_BYPASS_VLAN",
    "EN_CPU_RX_BYPASS_CRCCHK",
    "EN_DEL_DROP_MAP",
    "EN_DHCP",
    "EN_DOU_TAG",
    "EN_DROP_MISSVID_FM",
    "EN_DROP_NON1Q",
    "EN_EAP_PT_CHK",
    "EN_GMRP_GVRP_UNTAG_MAP",
    "EN_GMRP_GVRP_V_FWDMAP",
    "EN_GMRP_GVRP_V_TAG",
    "EN_GRX_FLOW",
    "EN_HW_RESET",
    "EN_IMPRX_PAUSE_NOTAG",
    "EN_INDV_DLF_BCATDROP_TH",
    "EN_INIT_CFG",
    "EN_IPMC_BYPASS_FWDMAP",
    "EN_IPMC_BYPASS_UNTAG",
    "EN_LCOL_FLUSH",
    "EN_MAC_02_04_0F",
    "EN_MAC_10",
    "EN_MAC_20",
    "EN_MAC_21",
    "EN_MAC_22",
    "EN_MAC_23",
    "EN_MAC_24",
    "EN_MAC_25",
    "EN_MAC_26",
    "EN_MAC_27",
    "EN_MAC_28",
    "EN_MAC_29",
    "EN_MAC_2A",
    "EN_MAC_2B",
    "EN_MAC_2C",
    "EN_MAC_2D",
    "EN_MAC_2E",
    "EN_MAC_2F",
    "EN_MAC_BPDU",
    "EN_MCAST_BLANCE",
    "EN_MCAST_DROP",
    "EN_MGE_REV_GMRP",
    "EN_MGE_REV_GVRP",
    "EN_MIIM_BYPASS_V_FWDMAP",
    "EN_MIIM_BYPASS_V_UNTAG",
    "EN_MIXUSE_10THRES",
    "EN_PHY_SCAN",
    "EN_QUARTER_DROP",
    "EN_RELOAD_ERR_PATH",
    "EN_REMAP_PRI",
    "EN_RST_REGFILE",
    "EN_RSV_MCAST_FWDMAP",
    "EN_RSV_MCAST_UNTAG",
    "EN_RSV_MCAST_V_TAG",
    "EN_RXCON_PAUSE_REMAP",
    "EN_RX_DROP",
    "EN_RX_PAUSE",
    "EN_SEBTRY_VLAN_CHK",
    "EN_SEC_DROP2MII",
    "EN_STRICT_HIQ_PRE",
    "EN_STS_OVERRIDE",
    "EN_TRUNK_GIGA",
    "EN_TRUNK_LOCAL",
    "EN_TWOSEC_FLUSH",
    "EN_TXQ_PAUSE",
    "EN_TX_CRC_GENA_RATION",
    "EN_UCAST_DROP",
    "EN_UNPAUSE_HDL",
    "EN_UNTAG_BYPASS_TAG",
    "EVEN_PBMP",
    "EVEN_VALID",
    "FAST_AGE_STDN",
    "FCON_GLOB_DROP_TH",
    "FCON_GLOB_HYST_TH",
    "FCON_GLOB_MCDROP_TH",
    "FCON_GLOB_PAUSE_TH",
    "FLOW_CNTL",
    "FORWARD_MAP",
    "FRM_MNGP",
    "F_SPD_SEL",
    "GENMEM_ADDR",
    "GENMEM_DATA",
    "GENMEM_STDN",
    "GIGA0_IFSEL",
    "GIGA1_IFSEL",
    "GIGA_PAUSE_EN",
    "GIGA_SPEED",
    "GRP_ADDR",
    "G_MISTP_STATE",
    "HASH_DISABLE",
    "HIRXPORT",
    "HW_FWDG_EN",
    "IGMPIP_SNOP_EN",
    "IGMPMAC_SNOP_EN",
    "INGR_VID_CHK",
    "ING_RC_EN",
    "IN_DIV_EN",
    "IN_MIR_FLTR",
    "IN_MIR_MAC",
    "IN_MIR_MSK",
    "IPG",
    "IP_MULTICAST",
    "ISOLATE",
    "LEARN_VID_VIO",
    "LEDMODE",
    "LED_MODE",
    "LED_SW",
    "LINK_STS",
    "LNK_STS",
    "LOCAL_PAUSE_EN",
    "LOOPBACK",
    "LP_FLOW_CTRL",
    "MACADDR",
    "MACADDR1",
    "MACADDR2",
    "MAC_ADDR_INDX",
    "MAC_SEC_1X_PASS",
    "MAC_SEC_BLK_MODE",
    "MAC_SEC_CON_P0",
    "MAC_SEC_CON_P1",
    "MAC_SEC_CON_P10",
    "MAC_SEC_CON_P11",
    "MAC_SEC_CON_P12",
    "MAC_SEC_CON_P13",
    "MAC_SEC_CON_P14",
    "MAC_SEC_CON_P15",
    "MAC_SEC_CON_P16",
    "MAC_SEC_CON_P17",
    "MAC_SEC_CON_P18",
    "MAC_SEC_CON_P19",
    "MAC_SEC_CON_P2",
    "MAC_SEC_CON_P20",
    "MAC_SEC_CON_P21",
    "MAC_SEC_CON_P22",
    "MAC_SEC_CON_P23",
    "MAC_SEC_CON_P3",
    "MAC_SEC_CON_P4",
    "MAC_SEC_CON_P5",
    "MAC_SEC_CON_P6",
    "MAC_SEC_CON_P7",
    "MAC_SEC_CON_P8",
    "MAC_SEC_CON_P9",
    "MARL_PBMP_IDX",
    "MDIX_DIS",
    "MEM_RW",
    "MII_FDX",
    "MII_LINK",
    "MII_MISTP_STATE",
    "MII_PAUSE_EN",
    "MII_SPD",
    "MII_SW_OR",
    "MIRX_BC_EN",
    "MIRX_DIS",
    "MIRX_MC_EN",
    "MIRX_UC_EN",
    "MIR_EN",
    "MISTP_STATE",
    "MITX_DIS",
    "MLF_FM_EN",
    "MLF_FWD_MAP",
    "MODE_HQ_PREEMPT",
    "MPADDR_EN",
    "MSPT_ID",
    "MSP_TREE_PORT0",
    "MSP_TREE_PORT1",
    "MSP_TREE_PORT10",
    "MSP_TREE_PORT11",
    "MSP_TREE_PORT12",
    "MSP_TREE_PORT13",
    "MSP_TREE_PORT14",
    "MSP_TREE_PORT15",
    "MSP_TREE_PORT16",
    "MSP_TREE_PORT17",
    "MSP_TREE_PORT18",
    "MSP_TREE_PORT19",
    "MSP_TREE_PORT2",
    "MSP_TREE_PORT20",
    "MSP_TREE_PORT21",
    "MSP_TREE_PORT22",
    "MSP_TREE_PORT23",
    "MSP_TREE_PORT24",
    "MSP_TREE_PORT25",
    "MSP_TREE_PORT26",
    "MSP_TREE_PORT3",
    "MSP_TREE_PORT4",
    "MSP_TREE_PORT5",
    "MSP_TREE_PORT6",
    "MSP_TREE_PORT7",
    "MSP_TREE_PORT8",
    "MSP_TREE_PORT9",
    "NOBLKCD",
    "ODD_PBMP",
    "ODD_VALID",
    "OPT_UTAG_LEN",
    "OUT_DIV_EN",
    "OUT_MIR_FLTR",
    "OUT_MIR_MAC",
    "OUT_MIR_MSK",
    "P8021_FM_CTRL",
    "PASS_ARP",
    "PASS_BPDU_REVMCAST",
    "PAUSE_STS",
    "PAUSE_STS_G0",
    "PAUSE_STS_G1",
    "PHT_POLL_DIS",
    "PHY_SCAN_EN",
    "PKT_MSK0",
    "PKT_MSK1",
    "PORTID_R",
    "PORT_EGRESS_EN",
    "PORT_ID",
    "PORT_SPD",
    "PORT_VCTR",
    "PRESV_NON1Q",
    "PRIORITY_R",
    "PRITAG_000",
    "PRITAG_001",
    "PRITAG_010",
    "PRITAG_011",
    "PRITAG_100",
    "PRITAG_101",
    "PRITAG_110",
    "PRITAG_111",
    "PRI_DSCP_000000",
    "PRI_DSCP_000001",
    "PRI_DSCP_000010",
    "PRI_DSCP_000011",
    "PRI_DSCP_000100",
    "PRI_DSCP_000101",
    "PRI_DSCP_000110",
    "PRI_DSCP_000111",
    "PRI_DSCP_001000",
    "PRI_DSCP_001001",
    "PRI_DSCP_001010",
    "PRI_DSCP_001011",
    "PRI_DSCP_001100",
    "PRI_DSCP_001101",
    "PRI_DSCP_001110",
    "PRI_DSCP_001111",
    "PRI_DSCP_010000",
    "PRI_DSCP_010001",
    "PRI_DSCP_010010",
    "PRI_DSCP_010011",
    "PRI_DSCP_010100",
    "PRI_DSCP_010101",
    "PRI_DSCP_010110",
    "PRI_DSCP_010111",
    "PRI_DSCP_011000",
    "PRI_DSCP_011001",
    "PRI_DSCP_011010",
    "PRI_DSCP_011011",
    "PRI_DSCP_011100",
    "PRI_DSCP_011101",
    "PRI_DSCP_011110",
    "PRI_DSCP_011111",
    "PRI_DSCP_100000",
    "PRI_DSCP_100001",
    "PRI_DSCP_100010",
    "PRI_DSCP_100011",
    "PRI_DSCP_100100",
    "PRI_DSCP_100101",
    "PRI_DSCP_100110",
    "PRI_DSCP_100111",
    "PRI_DSCP_101000",
    "PRI_DSCP_101001",
    "PRI_DSCP_101010",
    "PRI_DSCP_101011",
    "PRI_DSCP_101100",
    "PRI_DSCP_101101",
    "PRI_DSCP_101110",
    "PRI_DSCP_101111",
    "PRI_DSCP_110000",
    "PRI_DSCP_110001",
    "PRI_DSCP_110010",
    "PRI_DSCP_110011",
    "PRI_DSCP_110100",
    "PRI_DSCP_110101",
    "PRI_DSCP_110110",
    "PRI_DSCP_110111",
    "PRI_DSCP_111000",
    "PRI_DSCP_111001",
    "PRI_DSCP_111010",
    "PRI_DSCP_111011",
    "PRI_DSCP_111100",
    "PRI_DSCP_111101",
    "PRI_DSCP_111110",
    "PRI_DSCP_111111",
    "PRI_PMASK",
    "PRI_R",
    "PROTECTED_PORT_SELECT",
    "PTRY_LMT_DIS",
    "PWR_DOWN",
    "Q0_QUOTA_SIZE",
    "Q1_QUOTA_SIZE",
    "Q2_QUOTA_SIZE",
    "Q3_QUOTA_SIZE",
    "Q8021_FM_CTRL",
    "QOS_1P_EN",
    "QOS_EN",
    "QOS_TOS_DIFF_EN",
    "RATE_TYPE0",
    "RATE_TYPE1",
    "REF_CNT0",
    "REF_CNT1",
    "REF_CNTS",
    "RESERVED_R",
    "RESERVE_BLANCE",
    "RESET_R",
    "REVID_R",
    "RE_AN",
    "RST_CHIP",
    "RST_MIB_CNT",
    "RUNOFF",
    "RVS_MII_EN",
    "RXBASE_HYST_BUFNUM",
    "RXBASE_RESV_BUFNUM",
    "RXBPDU_EN",
    "RXFCON_PAUSE_TH",
    "RXFLOW_CNTL",
    "SKIP_SRAMBIST",
    "SMALLRUNOFF",
    "SMIR_CAP_PORT",
    "SOFTWARE_RESET",
    "SPEED_R",
    "STATIC",
    "STATIC_MAC_NO",
    "STD_OVSZ_DROP",
    "STP_STS",
    "STRICT_SFD_DETECT",
    "SW_FLOE_CON_EN",
    "SW_FLOW_CON",
    "SW_FWDG_EN",
    "SW_FWDG_MODE",
    "SW_ORD",
    "SW_SA_CNT_RST",
    "SYSFREQ0",
    "TOS_DIFF_SEL",
    "TOTAL_1QTH_DROP",
    "TRUNK_SEED",
    "TXFLOW_CNTL",
    "TXFLOW_HALF_MODE",
    "ULF_FM_EN",
    "UNTAG_MAP",
    "VALID_R",
    "VID_R",
    "VLAID",
    "VLAN_EN",
    "VLAN_LEARN_MODE",
    "WRALLPHY",
    "XLEN_EN",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "",
};
