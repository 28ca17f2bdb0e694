/*
 * Gives the board code its small helpers: text to numbers and MAC addresses, board variables,
 * delays, PCI configuration access, packet buffers and DMA memory. A variable is searched for in
 * the caller's block first and then in NVRAM. Packets and plain DMA blocks come from the same
 * platform allocator, and devices get a translated bus address instead of the pointer. The one
 * state kept here is the flag that lets the PCI start run once.
 */
#include "board/bcmutils.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/pci.h"
#include "core/sal.h"
#include "platform/hw.h"

// NVRAM variables (core/).
const char* nvram_get(const char* name);

namespace {

constexpr int kPciRetries = 11;

}  // namespace

int board_atoi(const char* text) {
    // Signs and leading blanks are not accepted: "12ab" gives 12, while "-5" and null give 0.
    uint32_t n = 0;
    for (const char* p = text; p && *p >= '0' && *p <= '9'; ++p) n = n * 10u + static_cast<uint32_t>(*p - '0');
    return static_cast<int>(n);
}

char* board_ether_ntoa(const uint8_t ea[6], char* buf) {
    std::snprintf(buf, 18, "%02x:%02x:%02x:%02x:%02x:%02x", ea[0], ea[1], ea[2], ea[3], ea[4], ea[5]);
    return buf;
}

bool board_ether_aton(const char* text, uint8_t ea[6]) {
    if (!text) return false;
    char* p = const_cast<char*>(text);
    int i;
    // Success means that the sixth number was reached. "00:11:22" stops at i = 2 and returns
    // false, with three bytes of ea already written.
    for (i = 0; i < 6; ++i) {
        ea[i] = static_cast<uint8_t>(board_strtoul(p, &p, 16));
        // One separator of any kind; the text may end after the sixth number.
        if (!*p || i == 5) break;
        ++p;
    }
    return i == 5;
}

const char* board_getvar(const char* vars, const char* name) {
    if (!name) return nullptr;
    size_t len = std::strlen(name);
    for (const char* s = vars; s && *s; s += std::strlen(s) + 1) {
        // The '=' test stops a name from matching a longer one: "et0" does not find "et0mac=1".
        if (std::strncmp(s, name, len) == 0 && s[len] == '=') return s + len + 1;
    }
    return nvram_get(name);
}

int board_getintvar(const char* vars, const char* name) {
    const char* v = board_getvar(vars, name);
    return v ? board_strtoul(v, nullptr, 0) : 0;
}

void board_udelay(uint32_t us) { sal_udelay(us); }

void board_mdelay(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) board_udelay(1000);
}


void board_pci_init_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        cyg_pci_set_memory_base(0x08000000);
        cyg_pci_set_io_base(0);
        cyg_pci_init();
    });
}

uint32_t board_pci_cfg_read(board_pci_dev dev, uint32_t offset) {
    // All ones is what a PCI read without an answer gives, so it is retried; a register that
    // really holds it costs 11 reads.
    uint32_t v = 0xffffffffu;
    for (int i = 0; i < kPciRetries && v == 0xffffffffu; ++i)
        cyg_pci_read_config_uint32(dev, static_cast<uint8_t>(offset), &v);
    return v;
}

void board_pci_cfg_write(board_pci_dev dev, uint32_t offset, uint32_t value) {
    for (int i = 0; i < kPciRetries; ++i) {
        cyg_pci_write_config_uint32(dev, static_cast<uint8_t>(offset), value);
        // The backplane window register must hold before the core behind it
        // is touched; every other register is written once.
        if (offset != BOARD_PCI_BAR0_WIN) return;
        uint32_t back = 0;
        cyg_pci_read_config_uint32(dev, static_cast<uint8_t>(offset), &back);
        if (back == value) return;
    }
}

void board_pcmcia_attr_read(void*, uint32_t, void*, int) {}
void board_pcmcia_attr_write(void*, uint32_t, void*, int) {}

board_pkt* board_pkt_get(uint32_t len) {
    if (len > BOARD_PKT_DATA_MAX) return nullptr;
    static_assert(BOARD_PKT_DATA_MAX % alignof(board_pkt) == 0);
    auto* head = static_cast<uint8_t*>(plat_dma_alloc(BOARD_PKT_DATA_MAX + sizeof(board_pkt)));
    if (!head) return nullptr;
    // The record sits at a fixed offset, so each block has the full size whatever len is.
    auto* p = new (head + BOARD_PKT_DATA_MAX) board_pkt{};
    p->head = head;
    p->data = head;
    p->len = len;
    return p;
}

void board_pkt_free(board_pkt* chain) {
    while (chain) {
        // The link must be read first, because the record lies inside the block being freed.
        board_pkt* next = chain->next;
        plat_dma_free(chain->head);
        chain = next;
    }
}

void* board_dma_alloc(size_t size, uint32_t* phys) {
    void* p = plat_dma_alloc(size ? size : 1);
    if (phys) *phys = p ? plat_virt_to_phys(p) : 0;
    return p;
}

void board_dma_free(void* p) {
    if (p) plat_dma_free(p);
}

uint32_t board_dma_map(void* mem, size_t size, int direction) {
    // Sent data is written back to memory before the device reads it; for receiving, cached lines
    // are dropped so that the CPU does not read old contents.
    if (direction == BOARD_DMA_TX) {
        plat_cache_flush(mem, size);
    } else {
        plat_cache_invalidate(mem, size);
    }
    return plat_virt_to_phys(mem);
}
