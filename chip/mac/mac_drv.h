// MAC drivers of the BCM5324: the 10/100 driver (Fast Ethernet ports and the
// CPU port) and the 10/100/1000 driver (the gigabit ports), and the choice
// of a port's driver at port initialisation.
#pragma once
#include <cstdint>

#include "chip/port.h"

extern const mac_driver_t drv_mac_fe;  // "drv 10/100mb MAC Driver"
extern const mac_driver_t drv_mac_ge;  // "drv 10/100/1000Mb MAC Driver"

// The port's MAC driver: 0, or -16 for a port of no MAC class (-14 for a
// CPU port of a chip class without a CPU-port MAC driver).
int mac_probe(int unit, int port, const mac_driver_t** macd);

int drv_mac_fe_init(int unit, int port);
int drv_mac_ge_init(int unit, int port);
int drv_mac_fe_enable_set(int unit, int port, int enable);
int drv_mac_ge_enable_set(int unit, int port, int enable);
int drv_mac_fe_enable_get(int unit, int port, int* enable);
int drv_mac_ge_enable_get(int unit, int port, int* enable);

int drv_mac_fe_ge_duplex_set(int unit, int port, int duplex);
int drv_mac_fe_ge_duplex_get(int unit, int port, int* duplex);
int drv_mac_fe_ge_speed_set(int unit, int port, int speed);
int drv_mac_fe_ge_speed_get(int unit, int port, int* speed);
int drv_mac_fe_ge_pause_set(int unit, int port, int pause_tx, int pause_rx);
int drv_mac_fe_ge_pause_get(int unit, int port, int* pause_tx, int* pause_rx);
int drv_mac_fe_ge_pause_addr_set(int unit, int port, uint8_t* mac);
int drv_mac_fe_ge_pause_addr_get(int unit, int port, uint8_t* mac);
int drv_mac_fe_ge_loopback_set(int unit, int port, int loopback);
int drv_mac_fe_ge_loopback_get(int unit, int port, int* loopback);
int drv_mac_fe_ge_interface_set(int unit, int port, int pif);
int drv_mac_fe_ge_interface_get(int unit, int port, int* pif);
int drv_mac_fe_ge_ability_get(int unit, int port, uint32_t* mode);
int drv_mac_fe_ge_frame_max_set(int unit, int port, int size);
int drv_mac_fe_ge_frame_max_get(int unit, int port, int* size);
int drv_mac_fe_ge_ifg_set(int unit, int port, int speed, int duplex, int ifg);
int drv_mac_fe_ge_ifg_get(int unit, int port, int speed, int duplex, int* ifg);
