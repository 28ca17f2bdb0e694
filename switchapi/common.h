// Switch API: common records and names.
// Until that module is built, only the topology port lookup behind
// bcm_topo_port_get is declared; it answers -16 ("Feature unavailable") from
// switchapi/pending/common.cpp, which the module replaces.
#pragma once
#include "switchapi/dispatch.h"

int bcm_topo_port_lookup(int unit, int dest_modid, bcm_port_t* exit_port);
