// Stand-ins until the protocol framework lands; this file goes in the commit
// that brings it, so the two can never both link. Init does nothing; with no
// spanning tree yet, every port forwards.
#include "protocols/framework/proto_framework.h"

#include "chip/chip_boot.h"
#include "switchapi/port.h"
#include "switchapi/stg.h"

void FE_ProtoSupInit() { }

// No spanning tree runs before the engines land, so every port of every
// unit forwards (the start-up left all but the CPU ports disabled).
void FE_ProtoSupForwardAllPorts() {
    for (int u = 0; u < soc_boot_attached_count(); ++u) {
        soc_boot_ports ports;
        if (soc_boot_ports_get(u, &ports) != 0) continue;
        for (int p = 0; p < 64; ++p)
            if (soc_boot_bmp_test(ports.port_bmp, p)) bcm_port_stp_set(u, p, BCM_STG_STP_FORWARD);
    }
}
