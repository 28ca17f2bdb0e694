// Boot glue between the device enumerator and the configuration manager:
// probe every enumerated device, attach it, and start each switch unit.
#pragma once
#include <cstdint>

int sysconf_init();
int sysconf_probe();
int sysconf_attach(int unit);
int sysconf_detach(int unit);
int system_init(int unit);
// The switch API's unit init, run by system_init after the chip init; the
// start-up registers it before the first unit starts (a unit started
// without it gets no switch API init).
void system_init_register_bcm_init(int (*bcm_init)(int unit));
int sysconf_pci_override(int dev, uint16_t* dev_id, uint8_t* rev_id);
int sysconf_probe_one(int dev);

// Forgets that the probe ran (tests: a fresh board in one process).
void sysconf_reset();
