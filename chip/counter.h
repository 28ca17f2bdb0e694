// Counter collection: a 64-bit software copy of every MIB counter of the
// collected ports, kept up to date by the thread "tCOUNTER.<unit>", and the
// counter access the statistics services read through.
#pragma once
#include <cstdint>

#include "chip/soc_driver.h"

// One entry of a counter map: the counter register id (-1: none) and 0.
struct soc_ctr_ref_t {
    int reg;
    int index;
};
constexpr int SOC_BCM5324_CTR_MAP_LEN = 43;

// Collection control.
int soc_robo_counter_start(int unit, uint32_t flags, int interval, soc_pbmp_t pbmp);
int soc_robo_counter_stop(int unit);
int soc_robo_counter_sync(int unit);
int soc_robo_counter_collect(int unit, int discard);

// Counter access by port and counter register id. A register that is not a
// counter reads as 0 and answers 0; a port without counters answers -4.
int soc_robo_counter_get(int unit, int port, int ctr_reg, uint64_t* val);
int soc_robo_counter_get32(int unit, int port, int ctr_reg, uint32_t* val);
int soc_robo_counter_get_zero(int unit, int port, int ctr_reg, uint64_t* val);
int soc_robo_counter_get32_zero(int unit, int port, int ctr_reg, uint32_t* val);
int soc_robo_counter_get_rate(int unit, int port, int ctr_reg, uint64_t* rate);
int soc_robo_counter_get32_rate(int unit, int port, int ctr_reg, uint32_t* rate);
int soc_robo_counter_set(int unit, int port, int ctr_reg, uint64_t val);
int soc_robo_counter_set32(int unit, int port, int ctr_reg, uint32_t val);
int soc_robo_counter_set_pbmp(int unit, soc_pbmp_t pbmp, uint64_t val);
int soc_robo_counter_set32_pbmp(int unit, soc_pbmp_t pbmp, uint32_t val);
int soc_robo_counter_set_all(int unit, int ctr_reg, uint64_t val);
int soc_robo_counter_set32_all(int unit, int ctr_reg, uint32_t val);
// Slot of (register, port) in the software arrays.
int soc_robo_counter_index(int unit, int ctr_reg, int port);
// Clears the three software arrays (the hardware counters were reset).
void soc_robo_counter_clear_all(int unit);
