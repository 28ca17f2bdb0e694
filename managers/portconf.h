// The port configuration tables: each port's configured speed, duplex and
// flow control (which the chip cannot tell back while autonegotiation runs)
// and the "portconf" item that saves them with the ports' other settings.
// The command line, the web pages and the SNMP agent reach them from above.
#pragma once
#include "core/settings.h"
#include "lport/bcmx_port_prop.h"

// The "portconf" item.
int portconf_serializer(int op, const serialize_access* a);

// Each port's configured speed (10, 100, 1000; 0 automatic), duplex (1
// full) and flow control (1 on), by port index (user port - 1). The
// "portconf" item loads it and saves from it; setting it saves nothing. An
// index outside 0..127 stores nothing and reads 0.
int portconf_speed_duplex_set(int port_index, int speed, int duplex);
int portconf_flowctrl_set(int port_index, int flag);
int portconf_speed_get(int port_index);
int portconf_duplex_get(int port_index);
int portconf_flowctrl_get(int port_index);

// "speed 1000fd" on a combo port, which the item keeps (byte 0, bit 7): the
// copper side forced to 1000 full and advertising 1000 full with the slower
// modes but not 1000 half (nothing without autonegotiation). Otherwise the
// copper side advertises every mode, as the PHY starts.
bool portconf_copper_1000fd(const bcm_phy_config_t& copper);
// Forces 1000 full and the advertisement of "speed 1000fd" (on) or of every
// mode (off) into a copper medium configuration.
void portconf_copper_1000fd_set(bcm_phy_config_t* copper, bool on);
