// Stand-ins until this engine lands (weak, so the real code replaces them).
#include "protocols/framework/proto_framework.h"

#include "chip/chip_boot.h"
#include "switchapi/port.h"
#include "switchapi/stg.h"

__attribute__((weak)) void FE_ProtoSupInit() { }

// No spanning tree runs before the engines land, so every port of every
// unit forwards (the start-up left all but the CPU ports disabled).
__attribute__((weak)) void FE_ProtoSupForwardAllPorts() {
    for (int u = 0; u < soc_boot_attached_count(); ++u) {
        soc_boot_ports ports;
        if (soc_boot_ports_get(u, &ports) != 0) continue;
        for (int p = 0; p < 64; ++p)
            if (soc_boot_bmp_test(ports.port_bmp, p)) bcm_port_stp_set(u, p, BCM_STG_STP_FORWARD);
    }
}
