// What the start-up spine and the board probe read of the switch chips once
// they are probed and attached: counts, the chip class of a unit and the
// port lists of its chip control record.
#pragma once
#include <cstdint>

constexpr uint32_t SOC_BLOCK_CPU_A = 0x20;  // block types of a CPU port
constexpr uint32_t SOC_BLOCK_CPU_B = 0x40;

// Devices found by sysconf_probe.
int soc_boot_probed_count();
// Switch units attached.
int soc_boot_attached_count();
// Switch units the configuration manager counts.
int soc_boot_switch_count();
// Chip class flag of an attached unit (0 for none).
uint32_t soc_boot_chip_class(int unit);

// The port lists of a unit that start-up and restart walk. Bitmaps are two
// 32-bit words, word 0 ports 0-31.
struct soc_boot_ports {
    uint32_t port_bmp[2];   // FE, GE, XE, HG ports and the CPU port
    uint32_t hg_bmp[2];     // HG list
    uint32_t cpu_bmp[2];    // ports whose block type is a CPU block
    int ether_min;          // Ethernet list, -1 when empty
    int ether_max;
    uint32_t ether_bmp[2];
};
// 0, or -3 for a unit that is not attached.
int soc_boot_ports_get(int unit, soc_boot_ports* out);

inline bool soc_boot_bmp_test(const uint32_t bmp[2], int port) {
    return port >= 0 && port < 64 && ((bmp[port / 32] >> (port % 32)) & 1u);
}


// CPU-port rate protection rates of a unit (minimum, middle, maximum, kbit/s).
int soc_imp_prot_set(int unit, int min_kbps, int mid_kbps, int max_kbps);
