// The reduced backplane utilities of the switch drivers' CPU MAC: one
// Ethernet core reached through its configuration-manager device record
// (directly at the record's mapped base when it has one, else through the
// record's read and write vectors) instead of a mapped window.
#pragma once
#include <cstdint>

struct sb_soc_handle {
    uint32_t chip;
    uint32_t chip_rev;
    uint32_t board_type;
    uint32_t board_vendor;
    uint32_t bus_type;
    int unit;       // configuration-manager device number
    uint32_t regs;  // window of the Ethernet core
    uint32_t regs2;
};

// A register of the unit's core window (offset 0-0xFFF; a full window
// address is taken by its offset).
uint32_t sb_soc_reg_read(int unit, uint32_t off);
void sb_soc_reg_write(int unit, uint32_t off, uint32_t value);

sb_soc_handle* sb_soc_attach(uint32_t devid, int unit, uint32_t regs, uint32_t bustype);
void sb_soc_detach(sb_soc_handle* sbh);
uint32_t sb_soc_chip(sb_soc_handle* sbh);
uint32_t sb_soc_chiprev(sb_soc_handle* sbh);
uint32_t sb_soc_bustype(sb_soc_handle* sbh);
uint32_t sb_soc_coreid(sb_soc_handle* sbh);
uint32_t sb_soc_corevendor(sb_soc_handle* sbh);
uint32_t sb_soc_corerev(sb_soc_handle* sbh);
// Core flags of state_low (within 0x7FFE0000) and state_high (within
// 0x1FFF0000); a mask or value outside them is an assertion.
uint32_t sb_soc_coreflags(sb_soc_handle* sbh, uint32_t mask, uint32_t val);
uint32_t sb_soc_coreflagshi(sb_soc_handle* sbh, uint32_t mask, uint32_t val);
bool sb_soc_iscoreup(sb_soc_handle* sbh);
void sb_soc_core_disable(sb_soc_handle* sbh, uint32_t bits);
void sb_soc_core_reset(sb_soc_handle* sbh, uint32_t bits);
void sb_soc_pci_timeouts(sb_soc_handle* sbh);
bool sb_soc_pci_abort_clear(sb_soc_handle* sbh);
