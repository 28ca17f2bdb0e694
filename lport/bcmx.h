// The logical-port switch API: logical ports and their units, port lists,
// the L2 address, VLAN, port property and multicast families, transmit,
// the receive, link-change and L2-change registries.
#pragma once
#include <cstdint>

#include "lport/bcmx_auth_cosq.h"
#include "lport/bcmx_field.h"
#include "lport/bcmx_l2.h"
#include "lport/bcmx_lplist.h"
#include "lport/bcmx_mirror.h"
#include "lport/bcmx_notify.h"
#include "lport/bcmx_mcast.h"
#include "lport/bcmx_port.h"
#include "lport/bcmx_port_prop.h"
#include "lport/bcmx_rx.h"
#include "lport/bcmx_tx.h"
#include "lport/bcmx_vlan.h"
#include "lport/bcmx_stg_rate.h"
#include "lport/bcmx_trunk.h"
