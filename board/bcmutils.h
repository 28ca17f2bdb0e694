// Board utilities of the board-support code and the "eth0" driver: number
// parsing with a character-class table, MAC address text, board variables,
// delays, CRC-8, one-time PCI start, packet buffers, PCI configuration
// access of a bus device and DMA-safe memory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/board_text.h"

int board_atoi(const char* text);
char* board_ether_ntoa(const uint8_t ea[6], char* buf);  // 18 bytes
bool board_ether_aton(const char* text, uint8_t ea[6]);

// Board variables: "name=value" texts, each NUL-terminated, the block
// ending with an empty text; a missing variable is looked up in NVRAM.
const char* board_getvar(const char* vars, const char* name);
int board_getintvar(const char* vars, const char* name);

void board_mdelay(uint32_t ms);
void board_udelay(uint32_t us);


void board_pci_init_once();
// A PCI device by its configuration id: bus << 16 | (device * 8 + function) << 8.
typedef uint32_t board_pci_dev;
uint32_t board_pci_cfg_read(board_pci_dev dev, uint32_t offset);
void board_pci_cfg_write(board_pci_dev dev, uint32_t offset, uint32_t value);
constexpr uint32_t BOARD_PCI_BAR0_WIN = 0x80;  // backplane window register
void board_pcmcia_attr_read(void* dev, uint32_t offset, void* buf, int size);
void board_pcmcia_attr_write(void* dev, uint32_t offset, void* buf, int size);

// Packets of the network-interface driver: one 4096-byte DMA-able block per
// packet whose data area is at most 4072 bytes; the header record sits
// behind the data area in the same allocation.
constexpr uint32_t BOARD_PKT_BUFSZ = 4096;
constexpr uint32_t BOARD_PKT_DATA_MAX = 4072;
struct board_pkt {
    board_pkt* next;  // chain of packets
    board_pkt* link;
    uint8_t* head;    // start of the allocation
    uint8_t* data;    // start of the frame
    uint32_t len;
    uint32_t spare;
};
board_pkt* board_pkt_get(uint32_t len);
void board_pkt_free(board_pkt* chain);

// DMA-safe memory: `phys` receives the bus address that devices use.
void* board_dma_alloc(size_t size, uint32_t* phys);
void board_dma_free(void* p);
enum : int { BOARD_DMA_TX = 0, BOARD_DMA_RX = 1 };
uint32_t board_dma_map(void* mem, size_t size, int direction);
