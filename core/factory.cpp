/*
 * Loads a list of name=value texts from the boot sector into memory, lets callers read, extend or
 * clear it, and writes it back on request. fcfg_open checks the header and builds a linked list
 * through add, which fcfg_set also uses, so one capacity rule covers both paths. Changes stay in
 * memory until fcfg_commit, or fcfg_close with commit set, rebuilds the block inside a copy of the
 * whole boot sector. The caller owns the opened block and must end with fcfg_close, which frees
 * it.
 */
#include "core/factory.h"

#include <cstring>

#include "core/cursor.h"
#include "core/flashdrv.h"
#include "core/sal.h"
#include "platform/flash.h"
#include "platform/hw.h"

namespace {
// The block: "FCFG", its capacity (u16, little-endian), then texts
// "name=value" each ending in a NUL, and an empty text.
constexpr uint8_t kMagic[4] = {'F', 'C', 'F', 'G'};

// Before a probe has set flashDesc.base the default address is used, so the block can be read
// early.
uint32_t flash_base() { return flashDesc.base ? flashDesc.base : FLASH_BASE; }

// The boot sector's size; without a probed device the smallest sector the
// driver knows.
uint32_t boot_sector_size() { return flashDesc.sector_size ? flashDesc.sector_size : 64 * 1024; }

// The source need not end at n (a name is followed by '='), so the NUL is added here. Null when
// the allocation fails.
char* dup(const char* s, size_t n) {
    auto* p = static_cast<char*>(sal_alloc(n + 1, "fcfg_tuple"));
    if (p) {
        std::memcpy(p, s, n);
        p[n] = 0;
    }
    return p;
}

void free_tuple(fcfg_tuple* t) {
    sal_free(t->name);
    sal_free(t->value);
    sal_free(t);
}

// Appends at the tail, which keeps file order. The 2 extra bytes are '=' and the NUL: an empty
// list uses 7, and "mtu=1500" (3 + 4 + 2) raises that to 16. Returns 0 and leaves the list
// unchanged when the text does not fit or memory runs out.
int add(fcfg_block* b, const char* name, size_t nl, const char* value, size_t vl) {
    if (b->used + nl + vl + 2 > b->capacity) return 0;
    auto* t = static_cast<fcfg_tuple*>(sal_alloc(sizeof(fcfg_tuple), "fcfg_tuple"));
    if (!t) return 0;
    t->name = dup(name, nl);
    t->value = dup(value, vl);
    t->next = nullptr;
    if (!t->name || !t->value) {
        free_tuple(t);
        return 0;
    }
    fcfg_tuple** pp = &b->head;
    while (*pp) pp = &(*pp)->next;
    *pp = t;
    b->used += static_cast<uint32_t>(nl + vl + 2);
    return 1;
}
}  // namespace

fcfg_block* fcfg_open() {
    const uint32_t addr = flash_base() + FCFG_OFFSET;
    // Held across the header and body reads so that no erase or program sequence of another thread
    // runs between them; each exit below has to release it.
    flashLock();
    uint8_t header[FCFG_HEADER_LEN];
    for (uint32_t i = 0; i < FCFG_HEADER_LEN; ++i) header[i] = hw_read8(addr + i);
    frame_reader h(header);
    uint8_t magic[sizeof kMagic];
    h.get_bytes(magic, sizeof magic);
    const uint16_t cap = h.get_le16();
    // A capacity that cannot hold an empty list, or that runs past the boot
    // sector, is not a block.
    if (std::memcmp(magic, kMagic, sizeof kMagic) != 0 || cap < FCFG_EMPTY_USED || FCFG_OFFSET + cap > boot_sector_size()) {
        flashUnlock();
        return nullptr;
    }
    auto* b = static_cast<fcfg_block*>(sal_alloc(sizeof(fcfg_block), "fcfg_block"));
    auto* buf = static_cast<uint8_t*>(sal_alloc(cap, "fcfg_buf"));
    if (!b || !buf) {
        flashUnlock();
        sal_free(b);
        sal_free(buf);
        return nullptr;
    }
    for (uint32_t i = 0; i < cap; ++i) buf[i] = hw_read8(addr + i);
    flashUnlock();
    *b = fcfg_block{nullptr, FCFG_EMPTY_USED, cap};

    bool damaged = false;
    uint32_t off = FCFG_HEADER_LEN;
    while (off < cap && buf[off]) {
        auto* text = reinterpret_cast<const char*>(buf + off);
        size_t n = strnlen(text, cap - off);
        if (n == cap - off) {  // runs past the capacity
            damaged = true;
            break;
        }
        const char* eq = static_cast<const char*>(std::memchr(text, '=', n));
        // The first '=' splits the text, so a value may contain more of them: "a=b=c" has n = 5
        // and gives name "a" and a value of 5 - 1 - 1 = 3 bytes, "b=c".
        if (!eq || !add(b, text, static_cast<size_t>(eq - text), eq + 1, n - static_cast<size_t>(eq - text) - 1)) {
            damaged = true;
            break;
        }
        off += static_cast<uint32_t>(n) + 1;
    }
    if (off >= cap) damaged = true;  // no room for the ending empty text
    // A damaged list is dropped whole, but the block is still returned, empty and with its
    // capacity, so it can be filled and committed again.
    if (damaged) fcfg_clear(b);
    sal_free(buf);
    return b;
}

const char* fcfg_get(fcfg_block* b, const char* name) {
    if (!b || !name) return nullptr;
    // With duplicate names the earliest one wins. The returned text belongs to the block and dies
    // with fcfg_clear or fcfg_close.
    for (fcfg_tuple* t = b->head; t; t = t->next)
        if (std::strcmp(t->name, name) == 0) return t->value;
    return nullptr;
}

int fcfg_set(fcfg_block* b, const char* name, const char* value) {
    if (!b || !name || !value) return 0;
    return add(b, name, std::strlen(name), value, std::strlen(value));
}

void fcfg_clear(fcfg_block* b) {
    if (!b) return;
    while (b->head) {
        fcfg_tuple* n = b->head->next;
        free_tuple(b->head);
        b->head = n;
    }
    b->used = FCFG_EMPTY_USED;
}

uint32_t fcfg_length(fcfg_block* b) { return b ? b->capacity : 0; }

void fcfg_print(fcfg_block* b, fcfg_print_fn print) {
    if (!b || !print) return;
    for (fcfg_tuple* t = b->head; t; t = t->next) print("%s=%s\n", t->name, t->value);
}

int fcfg_commit(fcfg_block* b) {
    if (!b || !flashDesc.sector_size) return 0;
    const uint32_t ss = flashDesc.sector_size;
    if (FCFG_OFFSET + b->capacity > ss) return 0;
    auto* sector = static_cast<uint8_t*>(sal_alloc(ss, "fcfg_commit"));
    auto* old = static_cast<uint8_t*>(sal_alloc(ss, "fcfg_commit"));
    if (!sector || !old) {
        sal_free(sector);
        sal_free(old);
        return 0;
    }
    int ok = 0;
    // Erasing works on whole sectors, so everything around the block has to be read first and
    // written back with it.
    if (flashBlkRead(0, old, 0, ss) == 0) {
        std::memcpy(sector, old, ss);
        frame_writer w(sector + FCFG_OFFSET, b->capacity);
        // The zeros supply the final empty text and the padding. fill leaves the cursor at the
        // end, hence the seek back to 0.
        w.fill(0, b->capacity);
        w.seek(0);
        w.put_bytes(kMagic, sizeof kMagic);
        w.put_le16(static_cast<uint16_t>(b->capacity));
        for (fcfg_tuple* t = b->head; t; t = t->next) {
            if (!t->name || !t->value) continue;
            size_t nl = std::strlen(t->name), vl = std::strlen(t->value);
            // The final empty text stays; the set rule keeps this from happening.
            if (nl + vl + 2 + 1 > w.remaining()) break;
            w.put_bytes(t->name, nl);
            w.put_u8('=');
            w.put_bytes(t->value, vl + 1);
        }
        if (std::memcmp(sector, old, ss) == 0) {
            ok = 1;  // nothing changed: the boot sector is not touched
        } else {
            uint32_t err_addr = 0;
            ok = flash_erase(flashDesc.base, ss, &err_addr) == FLASH_ERR_OK &&
                 flash_program(flashDesc.base, sector, ss, &err_addr) == FLASH_ERR_OK;
        }
    }
    sal_free(sector);
    sal_free(old);
    return ok;
}

int fcfg_close(fcfg_block* b, int commit) {
    if (!b) return 0;
    // Without a commit the answer is 1. The block is freed even when the commit fails, so the
    // caller must not use it again.
    int r = commit ? fcfg_commit(b) : 1;
    fcfg_clear(b);
    sal_free(b);
    return r;
}
