// MAC guard: a global flag, a per-port guard table, each guarded port's
// authentication mode in the chip and up to 64 secure MAC entries, each a
// static address of the chip. Answers are 1 (true) for success and 0
// (false) for failure unless said otherwise.
#pragma once
#include <cstdint>

#include "lport/bcmx.h"

constexpr int SECMAC_ENTRIES_MAX = 64;
constexpr int SECMAC_PORT_TABLE = 64;  // one character per user port: '1' guarded, '0' not

// Mode words of the web: guard a port, release it.
constexpr int SECMAC_PORT_GUARD = 0x4;
constexpr int SECMAC_PORT_RELEASE = 0x1;

void vyx_secmacmgr_enable_set(int flag);
int vyx_secmacmgr_enable_get();
void vyx_secmacmgr_port_table_set(const char table[SECMAC_PORT_TABLE]);
void vyx_secmacmgr_port_table_get(char table[SECMAC_PORT_TABLE]);
// The result of bcmx_auth_mode_set.
int vyx_secmacmgr_port_mode_set(bcmx_lport_t port, int mode);
int vyx_secmacmgr_port_mode_get(bcmx_lport_t port, int* mode);
int vyx_secmacmgr_l2addr_maxnum_set(int max);
int vyx_secmacmgr_l2addr_maxnum_get();
int vyx_secmacmgr_l2addr_count_get();
int vyx_secmacmgr_l2addr_add(const bcmx_l2_addr_t* addr);
// 1 also when no such entry exists.
int vyx_secmacmgr_l2addr_delete(const bcmx_l2_addr_t* addr);
int vyx_secmacmgr_l2addr_get(int index, bcmx_l2_addr_t* addr);
int vyx_secmacmgr_l2addr_exists(const bcmx_l2_addr_t* addr);
