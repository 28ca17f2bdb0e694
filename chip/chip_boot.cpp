// The start-up's view of the chip layer's state after probe and attach.
#include "chip/chip_boot.h"

#include "chip/cm.h"
#include "chip/soc_control.h"

int soc_boot_probed_count() { return soc_cm_device_count; }
int soc_boot_attached_count() { return soc_attach_count; }
int soc_boot_switch_count() { return soc_ndev; }

uint32_t soc_boot_chip_class(int unit) {
    // The range test guards the array index and has to come first; a slot within range can still
    // be null when no unit is attached there.
    if (unit < 0 || unit >= SOC_MAX_NUM_DEVICES || !soc_control[unit]) return 0;
    return soc_control[unit]->info.chip;
}

int soc_boot_ports_get(int unit, soc_boot_ports* out) {
    *out = soc_boot_ports{};
    // The output is already zeroed here, so a caller that ignores -3 sees empty bitmaps.
    if (unit < 0 || unit >= SOC_MAX_NUM_DEVICES || !soc_control[unit]) return -3;
    const soc_info_t& si = soc_control[unit]->info;
    for (int w = 0; w < 2; ++w) {
        out->port_bmp[w] = SOC_PBMP_WORD_GET(si.port.bitmap, w);
        out->hg_bmp[w] = SOC_PBMP_WORD_GET(si.hg.bitmap, w);
        out->ether_bmp[w] = SOC_PBMP_WORD_GET(si.ether.bitmap, w);
    }
    // Port p goes to word p / 32, bit p % 32: port 24 sets bit 24 of word 0.
    for (int p = 0; p < SOC_MAX_NUM_PORTS; ++p)
        if (si.port_type[p] == SOC_BLOCK_CPU_A || si.port_type[p] == SOC_BLOCK_CPU_B) out->cpu_bmp[p / 32] |= 1u << (p % 32);
    out->ether_min = si.ether.min;
    out->ether_max = si.ether.max;
    return 0;
}
