// Stand-ins of the chip layer's boot until probe, attach and init land:
// one BCM5324 (unit 0) appears attached, with the product board's ports
// (0-23 fast Ethernet, 24 the CPU port, 25-26 gigabit). Weak, so the real
// chip layer replaces them.
#include "chip/chip_boot.h"

__attribute__((weak)) int sysconf_init() { return 0; }
__attribute__((weak)) int sysconf_probe() { return 0; }
__attribute__((weak)) int sysconf_attach(int) { return 0; }
__attribute__((weak)) int system_init(int) { return 0; }
__attribute__((weak)) int soc_imp_prot_set(int, int, int, int) { return 0; }

__attribute__((weak)) int soc_boot_probed_count() { return 2; }
__attribute__((weak)) int soc_boot_attached_count() { return 1; }
__attribute__((weak)) int soc_boot_switch_count() { return 1; }
__attribute__((weak)) uint32_t soc_boot_chip_class(int unit) { return unit == 0 ? 0x600000u : 0; }
__attribute__((weak)) int soc_boot_ports_get(int unit, soc_boot_ports* out) {
    if (unit != 0) return -3;
    *out = soc_boot_ports{};
    out->port_bmp[0] = (1u << 27) - 1;
    out->cpu_bmp[0] = 1u << 24;
    out->ether_min = 0;
    out->ether_max = 26;
    out->ether_bmp[0] = (1u << 27) - 1;
    return 0;
}
