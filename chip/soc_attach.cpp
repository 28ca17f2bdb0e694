// Chip control records: set-up and identification, attach of switch and CPU
// MAC units, chip information, per-unit initialisation and detach.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "chip/arl.h"
#include "chip/counter.h"
#include "chip/drv_services.h"
#include "chip/et_soc.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/soc_property.h"
#include "core/sal_dpc.h"

// Builds a control record per unit, identifies its chip and takes it into and out of service. Both
// attach paths start with soc_robo_control_setup; the switch path then derives the port and block
// tables and creates the locks, while the CPU MAC path hands over to et_soc. soc_robo_do_init
// needs an attached unit and programs the chip before it starts the threads. Detach stops the
// threads before it destroys what they take, and leaves the record in soc_control for the next
// attach. The attach count decides when the shared spi_mutex may go.
soc_control_t* soc_control[SOC_MAX_NUM_DEVICES];
// The first CPU MAC unit that was set up, or -1 while there is none.
int soc_mac_unit = -1;
int soc_mac_ndev = 0;
// Counts switch units only. Going from 0 to 1 runs the drivers' init hooks; coming back to 0 in a
// complete detach releases spi_mutex.
int soc_attach_count = 0;
sal_mutex_t spi_mutex = nullptr;

namespace {

// Takes the handle by reference and clears it, so a second call does nothing and the next attach
// sees that it must create the mutex again.
void destroy_mutex(sal_mutex_t& m) {
    if (m) {
        sal_mutex_destroy(m);
        m = nullptr;
    }
}

// What the address-table thread takes: freed only once it has left.
void release_arl_locks(soc_control_t* soc) {
    destroy_mutex(soc->arl.arl_table_mutex);
    destroy_mutex(soc->arl.arl_mem_search_mutex);
    destroy_mutex(soc->arl.mem_rwctrl_reg_mutex);
    if (soc->arl.arl_notify) {
        sal_sem_destroy(soc->arl.arl_notify);
        soc->arl.arl_notify = nullptr;
    }
    for (auto& ms : soc->mem_state) destroy_mutex(ms.lock);
}

// Stops the unit's threads, the last started first, and waits until each
// has left: the re-initialisation rewrites the record they read. The init
// starts the address-table and protection threads again; the rest of the
// detach stops those before it frees what they use.
int stop_unit_threads(int unit) {
    // Each stop runs only if the one before succeeded, so the first failure is the answer and the
    // remaining threads are left running.
    int rv = soc_robo_counter_stop(unit);
    if (rv >= 0) rv = soc_imp_prot_detach(unit);
    if (rv >= 0) rv = soc_arl_mode_set(unit, 0);
    return rv;
}

// Tears a unit's attach down. A failed attach skips the chip
// re-initialisation: its locks may be missing.
int soc_detach_unit(int unit, bool reinit) {
    // The attached flag makes a second detach answer SOC_E_UNIT instead of lowering the count
    // twice.
    if (unit < 0 || unit >= soc_ndev || !soc_control[unit] || !(soc_control[unit]->soc_flags & SOC_F_ATTACHED)) {
        return SOC_E_UNIT;
    }
    soc_control_t* soc = soc_control[unit];
    // Deferred calls are cancelled by the unit number cast to a pointer, before anything they
    // could use is taken apart.
    sal_dpc_cancel(reinterpret_cast<void*>(intptr_t(unit)));
    if (reinit) {
        // A thread that will not leave would read the record while it is
        // rewritten: the unit stays attached and the failure is answered.
        int rv = stop_unit_threads(unit);
        if (rv < 0) return rv;
        // The result is not looked at: the detach goes on even when the chip cannot be initialised
        // again.
        soc_robo_reset_init(unit);
    }
    // Comes before the locks are freed and the count is lowered, so after a failure the unit still
    // counts as attached and can be detached again.
    if (soc_cm_interrupt_disconnect(unit) < 0) {
        soc_cm_print("soc_detach: could not disconnect interrupt line\n");
        return SOC_E_INTERNAL;
    }
    // The protection thread takes "Override" and "SPI": stop it first.
    soc_imp_prot_detach(unit);
    soc_robo_counter_detach(unit);
    destroy_mutex(soc->override_lock);

    // Clearing a flag reads and writes the whole word; raising the interrupt level keeps an update
    // from interrupt code from being lost in between.
    int s = sal_splhi();
    soc->soc_flags &= ~SOC_F_ATTACHED;
    sal_spl(s);

    // A thread that will not leave still takes its locks, its semaphore,
    // the memory locks and "SPI": they are kept (and reused by the next
    // attach) and the detach answers the failure.
    if (soc_arl_mode_set(unit, ARL_MODE_NONE) < 0) {
        // The unit is no longer flagged attached, so the count must drop here too. spi_mutex stays
        // even at zero, because the thread may still take it.
        --soc_attach_count;
        return SOC_E_INTERNAL;
    }
    release_arl_locks(soc);
    if (--soc_attach_count == 0) destroy_mutex(spi_mutex);
    return SOC_E_NONE;
}

}  // namespace

void soc_control_reset() {
    et_soc_release();
    for (int unit = 0; unit < SOC_MAX_NUM_DEVICES; unit++) {
        // A reference to the table slot, so that clearing it at the end also empties soc_control.
        soc_control_t*& soc = soc_control[unit];
        if (soc) {
            // A detach whose stop timed out left the address-table thread
            // running on this record: it goes first, then what it took. A
            // unit left attached that way had its other threads stopped; what
            // they kept goes too (no step here waits on the clock, which a
            // test may have frozen).
            soc_arl_exit_wait(unit);
            release_arl_locks(soc);
            // Detach does not free the table; it lives as long as the record.
            sal_free(soc->arl.arl_table);
            if ((soc->soc_flags & SOC_F_ATTACHED) && SOC_UNIT_VALID(unit)) soc_robo_counter_detach(unit);
            destroy_mutex(soc->override_lock);
            // The record was built with placement new in memory from sal_alloc, so it is destroyed
            // by hand and returned with sal_free; a plain delete would not match.
            soc->~soc_control_t();
            sal_free(soc);
            soc = nullptr;
        }
    }
    soc_mac_unit = -1;
    soc_mac_ndev = 0;
    soc_attach_count = 0;
    destroy_mutex(spi_mutex);
}

const soc_driver_t* soc_chip_driver_find(uint16_t dev_id, uint8_t rev_id) {
    uint16_t drv_dev;
    uint8_t drv_rev;
    // The chip's own ids are first mapped to those of the driver that serves it. The table is then
    // searched for exactly that device and revision.
    if (soc_cm_get_id_driver(dev_id, rev_id, &drv_dev, &drv_rev) < 0) return nullptr;
    for (const soc_driver_t* d : soc_robo_base_driver_table) {
        // Entries without block information cannot describe a chip's layout and are passed over,
        // as in the fallback of soc_robo_control_setup.
        if (d && d->block_info && d->pci_device == drv_dev && d->pci_revision == drv_rev) return d;
    }
    return nullptr;
}

const soc_functions_t* _soc_functions_find(const soc_driver_t* drv) {
    // Relies on the order of the chip type values: a type placed between these two is accepted
    // without a further check.
    if (drv && drv->type >= SOC_CHIP_BCM5324_A0 && drv->type <= SOC_CHIP_BCM53262_A0) return &soc_robo_drv_funs;
    soc_cm_print("_soc_functions_find: no functions for this chip\n");
    // There is no value to return after this, so the call must not come back.
    soc_assert_fail("0", "drv.c", __LINE__);
}

int soc_robo_control_setup(int unit) {
    // An existing record is kept as it is. Both attach functions treat only SOC_E_MEMORY as fatal,
    // which is how a detached unit gets attached again on its old record.
    if (soc_control[unit]) return SOC_E_EXISTS;
    void* mem = sal_alloc(sizeof(soc_control_t), "soc_control");
    if (!mem) return SOC_E_MEMORY;
    // The empty braces start the handles as null; the attach creates a lock only where it finds
    // null.
    soc_control_t* soc = new (mem) soc_control_t{};
    soc_control[unit] = soc;

    // A CPU MAC has no switch driver: chip_driver stays null, and soc_chip_info_init stops early
    // on that.
    if (soc_cm_get_dev_type(unit) & SOC_CM_DEV_MAC) {
        if (soc_mac_unit == -1) soc_mac_unit = unit;
        soc_mac_ndev++;
        return SOC_E_NONE;
    }

    uint16_t dev_id = 0;
    uint8_t rev_id = 0;
    soc_cm_get_id(unit, &dev_id, &rev_id);
    const soc_driver_t* drv = soc_chip_driver_find(dev_id, rev_id);
    if (!drv) {
        int chip;
        // An unknown chip gets the first table entry that has block information. The assertion
        // catches a table in which no entry has any.
        for (chip = 0; chip < SOC_ROBO_NUM_SUPPORTED_CHIPS; chip++) {
            if (soc_robo_base_driver_table[chip]->block_info) break;
        }
        SOC_ASSERT(chip < SOC_ROBO_NUM_SUPPORTED_CHIPS, "drv.c");
        drv = soc_robo_base_driver_table[chip];
        soc_cm_print("#### \n");
        soc_cm_print("#### Chip not recognized. \n");
        soc_cm_print("#### Device id:  0x%04x.  Rev id:  0x%02x\n", dev_id, rev_id);
        soc_cm_print("#### Installing default driver for device %s.\n", soc_chip_type_names[drv->type]);
        soc_cm_print("#### Unpredictable behavior may result.\n");
        soc_cm_print("#### \n");
    }
    soc->chip_driver = drv;
    soc->soc_functions = _soc_functions_find(drv);
    return SOC_E_NONE;
}

int soc_robo_attach(int unit) {
    int rv = soc_robo_control_setup(unit);
    soc_control_t* soc = soc_control[unit];
    // SOC_E_EXISTS passes on purpose, since the record is there and can be used.
    if (rv == SOC_E_MEMORY || !soc) {
        soc_cm_debug(DK_ERR, "soc_robo_attach: unit %d failed\n", unit);
        return SOC_E_MEMORY;
    }

    // Flag and count are set before the locks exist, so that soc_detach_unit accepts the unit and
    // undoes both if a later step fails.
    soc->soc_flags |= SOC_F_ATTACHED;
    if (++soc_attach_count == 1) {
        for (const soc_driver_t* d : soc_robo_base_driver_table) {
            if (d && d->init) d->init();
        }
    }

    soc_chip_info_init(unit, soc);
    soc_feature_init(unit);

    bool ok = true;
    // A handle that is already there is reused, here and below; a detach that could not stop the
    // address-table thread leaves some behind.
    if (!soc->override_lock) soc->override_lock = sal_mutex_create("Override");
    ok = soc->override_lock != nullptr;
    if (ok && soc_robo_counter_attach(unit) != 0) ok = false;
    // The loop condition includes ok, so creation stops at the first memory lock that fails.
    for (int m = 0; ok && m < NUM_SOC_ROBO_MEM; m++) {
        if (!soc->mem_state[m].lock) soc->mem_state[m].lock = sal_mutex_create(soc_robo_mem_name[m]);
        ok = soc->mem_state[m].lock != nullptr;
    }
    if (ok && !spi_mutex) {
        spi_mutex = sal_mutex_create("SPI");
        ok = spi_mutex != nullptr;
    }
    if (ok) {
        soc_arl_state_t& arl = soc->arl;
        if (!arl.arl_table_mutex) arl.arl_table_mutex = sal_mutex_create("ARL_SW_TABLE");
        if (!arl.arl_mem_search_mutex) arl.arl_mem_search_mutex = sal_mutex_create("ARL_MEM_SEARCH");
        if (!arl.mem_rwctrl_reg_mutex) arl.mem_rwctrl_reg_mutex = sal_mutex_create("MEM_RWCTRL_REG");
        // A semaphore kept by a detach whose stop timed out comes with a
        // thread that still runs: its handle stays.
        if (!arl.arl_notify) {
            arl.arl_notify = sal_sem_create("ARL interrupt", 1, 0);
            // A new semaphore has no thread waiting on it, so the thread handle starts as "none".
            arl.arl_pid = SAL_THREAD_ERROR;
        }
        ok = arl.arl_table_mutex && arl.arl_mem_search_mutex && arl.mem_rwctrl_reg_mutex && arl.arl_notify;
    }
    if (!ok) {
        soc_cm_debug(DK_ERR, "soc_robo_attach: unit %d failed\n", unit);
        // Frees whatever was created so far; the handles still null are skipped.
        soc_detach_unit(unit, false);
        return SOC_E_MEMORY;
    }

    uint32_t bus = soc_cm_get_bus_type(unit);
    // The bus type is a set of bits and PCI is tested first. It only selects the message; with
    // neither bit set nothing is printed.
    if (bus & 0x1) {
        soc_cm_print("PCI device %s attached as unit %d.\n", soc_cm_get_name(unit), unit);
    } else if (bus & 0x2) {
        soc_cm_print("SPI device %s attached as unit %d.\n", soc_cm_get_name(unit), unit);
    }
    return SOC_E_NONE;
}

int soc_robo_dma_attach(int unit) {
    int rv = soc_robo_control_setup(unit);
    // Other results go on: a record left by an earlier call is used again.
    if (rv == SOC_E_MEMORY) return rv;
    soc_control[unit]->stat_dv_alloc = 0;
    soc_control[unit]->stat_dv_free = 0;
    rv = et_soc_attach(unit);
    if (rv != 0) {
        soc_cm_print("soc_robo_dma_attach: et_soc_attach failed %d\n", rv);
        // The record stays in soc_control after this failure, so a later call finds it and tries
        // et_soc_attach again.
        return rv;
    }
    return et_soc_up(unit);
}

namespace {

// Port names by block type: fe, ge, hg, xe, cpu, spi, exp.
const char* port_type_prefix(uint32_t t) {
    // Compares the whole value, not single bits: a type with two bits set has no prefix, and its
    // port is named "?" plus its number.
    switch (t) {
    case 0x1: return "fe";
    case 0x2: case 0x400: case 0x4000000: case 0x8000000: return "ge";
    case 0x4: case 0x8: case 0x800: case 0x400000: return "hg";
    case 0x10: return "xe";
    case 0x20: case 0x40: return "cpu";
    case 0x800000: return "spi";
    case 0x1000000: return "exp";
    default: return nullptr;
    }
}

const char* block_type_prefix(uint32_t t) {
    switch (t) {
    case 0x1: return "epic";
    case 0x2: return "gpic";
    case 0x4: return "hpic";
    case 0x8: return "ipic";
    case 0x10: return "xpic";
    case 0x20: return "cmic";
    case 0x40: return "cpic";
    case 0x80: return "arl";
    case 0x100: return "mmu";
    case 0x200: return "mcu";
    case 0x400: return "gport";
    case 0x800: return "xport";
    default: return nullptr;
    }
}

void ptype_clear(soc_ptype_t& pt) {
    pt.num = 0;
    // Below zero marks an empty set, which is what ptype_add tests for.
    pt.min = -1;
    pt.max = -1;
    pt.bitmap = 0;
}

void ptype_add(soc_ptype_t& pt, int port) {
    // The list is bounded by the array, but num goes on counting past it.
    if (pt.num < SOC_MAX_NUM_PORTS) pt.port[pt.num] = port;
    pt.num++;
    // Only the first port sets min, so ports must be added in rising order, as the loop in
    // soc_chip_info_init does. Adding 3 and then 7 gives min 3, max 7 and bitmap 0x88.
    if (pt.min < 0) pt.min = port;
    if (port > pt.max) pt.max = port;
    pt.bitmap |= SOC_PBMP_PORT(port);
}

}  // namespace

void soc_chip_info_init(int unit, soc_control_t* soc) {
    soc_info_t& si = soc->info;
    // Starts from an empty structure, because this runs at attach and again at each
    // initialisation; old counts and bitmaps would otherwise add up.
    si = soc_info_t{};
    const soc_driver_t* drv = soc->chip_driver;
    if (!drv) return;

    uint16_t dev_id = 0, drv_dev_id = 0;
    uint8_t rev_id = 0, drv_rev_id = 0;
    soc_cm_get_id(unit, &dev_id, &rev_id);
    soc_cm_get_id_driver(dev_id, rev_id, &drv_dev_id, &drv_rev_id);
    si.driver_type = drv->type;
    si.driver_group = soc_chip_type_to_group(drv->type);
    si.chip = soc_chip_class_flag(drv_dev_id, drv_rev_id);

    soc_pbmp_t valid = soc_property_get_pbmp(unit, "pbmp_valid", 1);
    if (si.chip & SOC_CLASS_BCM5324) {
        // Removes ports 16-23; the next property removes 8-23. Both only narrow the configured
        // set.
        if (soc_property_get(unit, "bcm5321", 0)) valid &= ~soc_pbmp_t(0x00ff0000);
        if (soc_property_get(unit, "bcm5320", 0)) valid &= ~soc_pbmp_t(0x00ffff00);
    }
    // Removes ports 5-7 for this one device and revision.
    if ((si.chip & SOC_CLASS_BCM5389) && dev_id == 0x86 && rev_id == 1) valid &= ~soc_pbmp_t(0xe0);

    for (soc_ptype_t* pt : {&si.fe, &si.ge, &si.xe, &si.hg, &si.other[0], &si.other[1], &si.other[2],
                            &si.other[3], &si.port, &si.ether, &si.all}) {
        ptype_clear(*pt);
    }
    si.ipic_port = si.ipic_block = -1;
    si.cmic_port = si.cmic_block = -1;
    si.arl_block = si.mmu_block = si.mcu_block = -1;
    si.exp_port = si.exp_block = -1;
    si.spi_port = si.spi_block = -1;
    si.inter_block = si.exter_block = -1;
    // A negative value means that no port of the block has been seen; the port loop replaces it
    // with the first one.
    for (int b = 0; b < SOC_MAX_NUM_BLKS; b++) si.block_port[b] = -10;

    const bool robo = (si.chip & SOC_CLASS_ROBO_ALL) != 0;
    int port;
    for (port = 0; drv->port_info && port < SOC_MAX_NUM_PORTS; port++) {
        const soc_port_info_t& pi = drv->port_info[port];
        // Both values negative end the list. A negative block alone is a gap: the port keeps its
        // number but is not used.
        if (pi.blk < 0 && pi.bindex < 0) break;
        const int blk = pi.blk;
        const uint32_t t = blk >= 0 ? uint32_t(drv->block_info[blk].type) : 0;
        const bool cpu = (t & (SOC_BLK_CMIC | SOC_BLK_CPIC)) != 0;
        // The CPU port is kept even when the valid mask lacks it. A port left out here enters no
        // bitmap and no count, and its offset is its own number.
        if (blk < 0 || (!SOC_PBMP_MEMBER(valid, port) && !cpu)) {
            std::snprintf(si.port_name[port], SOC_PBLK_NAME_LEN, "?%d", port);
            si.port_offset[port] = port;
            continue;
        }
        int index = 0;
        switch (t) {
        case SOC_BLK_EPIC:
        case SOC_BLK_GPIC:
        case SOC_BLK_XPIC: {
            soc_ptype_t& kind = t == SOC_BLK_EPIC ? si.fe : t == SOC_BLK_GPIC ? si.ge : si.xe;
            // Read before the port is added, so it is the zero-based place within its kind: the
            // third fast-Ethernet port is named fe2.
            index = kind.num;
            ptype_add(kind, port);
            ptype_add(si.port, port);
            ptype_add(si.ether, port);
            ptype_add(si.all, port);
            break;
        }
        case SOC_BLK_HPIC:
        case SOC_BLK_IPIC:
            index = si.hg.num;
            ptype_add(si.hg, port);
            ptype_add(si.port, port);
            ptype_add(si.all, port);
            if (t == SOC_BLK_IPIC) {
                si.ipic_port = port;
                si.ipic_block = blk;
            }
            break;
        case SOC_BLK_CMIC:
        case SOC_BLK_CPIC:
            si.cmic_port = port;
            si.cmic_block = blk;
            si.cmic_bitmap |= SOC_PBMP_PORT(port);
            // On these chips the CPU port also counts as an Ethernet port, so loops over si.ether
            // and si.port include it.
            if (robo) {
                ptype_add(si.ether, port);
                ptype_add(si.port, port);
            }
            ptype_add(si.all, port);
            break;
        case SOC_BLK_SPI:
            si.spi_port = port;
            si.spi_block = blk;
            si.spi_bitmap |= SOC_PBMP_PORT(port);
            ptype_add(si.all, port);
            break;
        case SOC_BLK_EXP:
            si.exp_port = port;
            si.exp_block = blk;
            ptype_add(si.all, port);
            break;
        default:
            break;
        }
        if (t == 0x400 || t == 0x4000000 || t == 0x8000000) index = si.ge.num;
        if (t == 0x800 || t == 0x400000) index = si.hg.num;
        const char* prefix = port_type_prefix(t);
        if (prefix) {
            std::snprintf(si.port_name[port], SOC_PBLK_NAME_LEN, "%s%d", prefix, index);
        } else {
            std::snprintf(si.port_name[port], SOC_PBLK_NAME_LEN, "?%d", port);
        }
        si.port_type[port] = t;
        si.port_offset[port] = index;
        if (blk < SOC_MAX_NUM_BLKS) {
            si.block_port_count[blk]++;
            if (si.block_port[blk] < 0) si.block_port[blk] = port;
            si.block_bitmap[blk] |= SOC_PBMP_PORT(port);
        }
    }
    // The length of the port list, gaps and unused ports included, not the number of usable ports.
    si.port_num = port;

    int blk;
    for (blk = 0; drv->block_info && blk < SOC_MAX_NUM_BLKS && drv->block_info[blk].type != -1; blk++) {
        const uint32_t t = uint32_t(drv->block_info[blk].type);
        si.has_block |= t;
        switch (t) {
        case SOC_BLK_ARL: si.arl_block = blk; break;
        case SOC_BLK_MMU: si.mmu_block = blk; break;
        case SOC_BLK_MCU: si.mcu_block = blk; break;
        case SOC_BLK_INTER:
            si.inter_block = blk;
            if (si.chip & 0x24000000) {
                uint32_t v = 0;
                // The driver's answer replaces the bitmap collected by the port loop; if the call
                // fails, the collected one stays.
                if (drv->services->dev_prop_get(unit, DRV_DEV_PROP_INTERNAL_MII_PBMP, &v) == 0) si.block_bitmap[blk] = v;
            }
            break;
        case SOC_BLK_EXTER:
            si.exter_block = blk;
            if (si.chip & 0x4000000) {
                uint32_t v = 0;
                if (drv->services->dev_prop_get(unit, DRV_DEV_PROP_EXTERNAL_MII_PBMP, &v) == 0) si.block_bitmap[blk] = v;
            }
            break;
        default: break;
        }
        const char* prefix = block_type_prefix(t);
        // Uses the number from the driver's table, which need not equal the index blk.
        std::snprintf(si.block_name[blk], SOC_PBLK_NAME_LEN, "%s%d", prefix ? prefix : "?",
                      drv->block_info[blk].number);
    }
    si.block_num = blk;

    for (int m = 0; m < NUM_SOC_ROBO_MEM; m++) {
        // Stays -1 unless a block turns up that is of one of the memory's block types and has at
        // least one port in use.
        si.mem_block_any[m] = -1;
        const soc_mem_info_t* mi = drv->mem_info ? drv->mem_info[m] : nullptr;
        if (!mi || !(mi->flags & SOC_MEM_FLAG_VALID)) continue;
        for (int i = mi->index_min; i <= mi->index_max && i < si.block_num; i++) {
            if (i < 0) continue;
            if ((uint32_t(drv->block_info[i].type) & mi->blocks) && si.block_port_count[i] > 0) {
                si.mem_block_any[m] = i;
                break;
            }
        }
    }
}

int soc_robo_do_init(int unit, int full) {
    SOC_ASSERT(SOC_UNIT_VALID(unit), "drv.c");
    soc_control_t* soc = soc_control[unit];
    // The record outlives a detach, so its presence alone does not show that the unit is attached.
    if (!(soc->soc_flags & SOC_F_ATTACHED)) return SOC_E_UNIT;
    soc_chip_info_init(unit, soc);
    int rv;
    // Only a full initialisation resets the chip and, further down, sets up port forwarding; the
    // other steps run in both cases.
    if (full && (rv = soc_chip_reset(unit)) < 0) return rv;
    if (soc_chip_reg_init(unit) != 0) return SOC_E_INTERNAL;
    if (soc_misc_init(unit) != 0) return SOC_E_INTERNAL;
    soc_feature_init(unit);
    if ((rv = soc_phy_probe_init(unit)) < 0) return rv;
    if (full && (rv = soc_port_forward_init(unit)) < 0) return rv;
    // Started last, when the chip has been programmed, so the threads do not run against a
    // half-initialised chip. Neither result is checked.
    soc_arl_mode_set(unit, 4);
    soc_imp_prot_init(unit);
    return SOC_E_NONE;
}

int soc_robo_reset_init(int unit) { return soc_robo_do_init(unit, 1); }

// For a chip whose reset must be avoided. Its registers are still initialised and its threads
// started.
int soc_robo_init_noreset(int unit) { return soc_robo_do_init(unit, 0); }

int soc_detach(int unit) { return soc_detach_unit(unit, true); }
