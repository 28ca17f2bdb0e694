// Unit properties with their fallbacks, the unit's chip features, port and
// block type names, link hooks and unit checks.
#pragma once
#include <cstdint>

#include "chip/soc_driver.h"

// "name.<unit>", then "name.<chip type>" (e.g. "BCM5324_A1"), then
// "name.<chip group>" ("BCM5324"), then "name".
const char* soc_property_get_str(int unit, const char* name);
int soc_property_get(int unit, const char* name, int def);
soc_pbmp_t soc_property_get_pbmp(int unit, const char* name, int defneg);
int soc_property_port_get(int unit, int port, const char* name, int def);
int soc_property_ch_get(int unit, int channel, const char* name, int def);
int soc_property_cos_get(int unit, int cos, const char* name, int def);

void soc_feature_init(int unit);

const char* soc_port_type_name(uint32_t type);
uint32_t soc_port_type_by_name(const char* name);
const char* soc_block_name(uint32_t type);
uint32_t soc_block_type_by_name(const char* name);

int soc_link_fwd_set(int unit, soc_pbmp_t fwd);
int soc_link_fwd_get(int unit, soc_pbmp_t* fwd);
int soc_linkscan_register(int unit, int (*hook)(int unit));
int soc_linkscan_hw_stub(int unit, ...);
void soc_linkscan_pause(int unit);
void soc_linkscan_continue(int unit);

int soc_attached(int unit);
const char* soc_dev_name(int unit);
int soc_misc_init(int unit);
