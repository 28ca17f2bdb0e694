// The chip driver services table: 150 operations in a fixed slot order, each
// taking the unit first. A slot the chip lacks answers SOC_E_UNAVAIL (-16).
// Callers reach it as SOC_CONTROL(unit)->chip_driver->services->slot.
#pragma once
#include <cstdint>

#include "chip/soc_driver.h"

// The switch API's multicast address record, filled by slot 98.
struct bcm_mcast_addr_t {
    // Six bytes in the order mem_field_to_mac produces from the two-word MAC field.
    uint8_t mac[6];
    // Also the entry number under which drv_mcast_entry_get looks up the VLAN table.
    uint16_t vid;
    // drv_mcast_entry_get clears this and puts nothing else in it.
    int cos_dst;
    // Member ports, as decoded from the multicast entry by slot 99.
    soc_pbmp_t pbmp;
    // Comes from the VLAN entry, not the multicast entry, and is not masked with pbmp. A port can
    // therefore appear here without being a member of the group.
    soc_pbmp_t ubmp;
    // drv_mcast_entry_get fills this from the DEST_BITMAP field, and just on the chips its mask
    // selects.
    int32_t l2mc_index;  // -1: none
};

// Slots without an operation on this chip take the unit and whatever their
// callers pass.
typedef int (*drv_unavail_f)(int unit, ...);

// The member order is the interface: bcm5324_drv_services is initialised by position. A slot
// added, removed or moved here needs the same change at the same place in that table, and in the
// slot count below.
struct drv_services_t {
    // Registers
    int (*reg_read)(int unit, uint32_t addr, uint32_t* data, int len);                              // 0
    // The data goes in through a pointer with a length beside it, unlike miim_write, which takes
    // its 16-bit value directly.
    int (*reg_write)(int unit, uint32_t addr, uint32_t* data, int len);                             // 1
    // There is no output pointer, so the length has to come back as the return value.
    int (*reg_length_get)(int unit, uint32_t reg);                                                  // 2
    // The one slot that returns an unsigned value instead of an int. Its result is an address, so
    // a test for a negative error code can never succeed on it.
    uint32_t (*reg_addr)(int unit, uint32_t reg, int port, int index);                              // 3
    // Takes a register id and the caller's register buffer, but no port or index; those two belong
    // to reg_addr.
    int (*reg_field_set)(int unit, uint32_t reg, uint32_t* regbuf, uint32_t field, uint32_t* fldbuf);  // 4
    int (*reg_field_get)(int unit, uint32_t reg, uint32_t* regbuf, uint32_t field, uint32_t* fldbuf);  // 5
    int (*miim_read)(int unit, uint8_t phy_addr, uint8_t reg, uint16_t* data);                      // 6
    int (*miim_write)(int unit, uint8_t phy_addr, uint8_t reg, uint16_t data);                      // 7
    // Null in the BCM5324 table. A caller that walks the slots must test for null here, since
    // there is no function to answer SOC_E_UNAVAIL.
    drv_unavail_f reserved_8;                                                                        // 8 (null)
    drv_unavail_f reserved_9;                                                                        // 9 (null)
    // Table memories
    int (*mem_length_get)(int unit, uint32_t mem, uint32_t* count);                                 // 10
    // Gives the bytes per entry, which a caller needs to size the buffers for mem_read and
    // mem_write. A width of 12 means three 32-bit words.
    int (*mem_width_get)(int unit, uint32_t mem, uint32_t* width);                                  // 11
    // The entry buffer must have room for count entries of the memory's width. Reading one VLAN
    // entry needs 24 bytes, or uint32_t[6]. A negative result is a failure.
    int (*mem_read)(int unit, uint32_t mem, uint32_t entry_id, uint32_t count, uint32_t* entry);    // 12
    int (*mem_write)(int unit, uint32_t mem, uint32_t entry_id, uint32_t count, uint32_t* entry);   // 13
    // Picks a field out of an entry the caller already holds. The output size depends on the
    // field: drv_mcast_entry_get passes two words for a MAC address and one for a VLAN id.
    int (*mem_field_get)(int unit, uint32_t mem, uint32_t field, uint32_t* entry, uint32_t* fld);   // 14
    // Same argument order as the getter. The entry and the field value are both uint32_t pointers,
    // so the compiler does not notice if they are exchanged.
    int (*mem_field_set)(int unit, uint32_t mem, uint32_t field, uint32_t* entry, uint32_t* fld);   // 15
    int (*mem_clear)(int unit, uint32_t mem);                                                       // 16
    // Has two separate entry buffers after the key, while insert and delete take one.
    int (*mem_search)(int unit, uint32_t mem, uint32_t* key, uint32_t* entry, uint32_t* entry1,
                      uint32_t flags);                                                              // 17
    int (*mem_insert)(int unit, uint32_t mem, uint32_t* entry, uint32_t flags);                     // 18
    int (*mem_delete)(int unit, uint32_t mem, uint32_t* entry, uint32_t flags);                     // 19
    int (*mem_cache_get)(int unit, uint32_t mem, uint32_t* enable);                                 // 20
    int (*mem_cache_set)(int unit, uint32_t mem, uint32_t enable);                                  // 21
    // Counters
    int (*counter_thread_set)(int unit, uint32_t thread_op, uint32_t flags, int interval,
                              soc_pbmp_t bmp);                                                      // 22
    // The setter addresses a bitmap of ports, the getter below a single port number. Values are 64
    // bits wide on both sides.
    int (*snmp_counter_set)(int unit, soc_pbmp_t bmp, uint32_t counter_type, uint64_t val);         // 23
    int (*snmp_counter_get)(int unit, uint32_t port, uint32_t counter_type, uint64_t* val);         // 24
    int (*counter_reset)(int unit);                                                                 // 25
    // VLANs
    int (*vlan_mode_set)(int unit, uint32_t mode);                                                  // 26
    int (*vlan_mode_get)(int unit, uint32_t* mode);                                                 // 27
    // Takes a port number, not a bitmap. The VLAN id and priority are adjacent and of the same
    // type, so their order needs care.
    int (*port_vlan_pvid_set)(int unit, uint32_t port, uint32_t vid, uint32_t prio);                // 28
    int (*port_vlan_pvid_get)(int unit, uint32_t port, uint32_t* vid, uint32_t* prio);              // 29
    int (*port_vlan_set)(int unit, uint32_t port, soc_pbmp_t bmp);                                  // 30
    int (*port_vlan_get)(int unit, uint32_t port, soc_pbmp_t* bmp);                                 // 31
    // prop_type is one of the DRV_VLAN_PROP values. Zero is a real property there, so it cannot
    // serve as "no property".
    int (*vlan_prop_set)(int unit, uint32_t prop_type, uint32_t prop_val);                          // 32
    int (*vlan_prop_get)(int unit, uint32_t prop_type, uint32_t* prop_val);                         // 33
    // Typed as variadic because the table has drv_unavail here. A real operation needs its own
    // prototype in this place: calling an ordinary function through a variadic pointer type is
    // undefined behaviour.
    drv_unavail_f vlan_ctrl_set;                                                                     // 34
    drv_unavail_f vlan_ctrl_get;                                                                     // 35
    // This slot and the next hold their positions so that vlan_xlate_add stays at 38.
    drv_unavail_f unavail_36;                                                                        // 36
    drv_unavail_f unavail_37;                                                                        // 37
    drv_unavail_f vlan_xlate_add;                                                                    // 38
    drv_unavail_f vlan_xlate_delete;                                                                 // 39
    drv_unavail_f vlan_xlate_delete_all;                                                             // 40
    // Trunks
    int (*trunk_set)(int unit, int tid, soc_pbmp_t bmp, uint32_t flag, uint32_t hash_op);           // 41
    // The flag is an input here as well; the results are the bitmap and the hash selection.
    int (*trunk_get)(int unit, int tid, soc_pbmp_t* bmp, uint32_t flag, uint32_t* hash_op);         // 42
    int (*trunk_hash_field_add)(int unit, uint32_t field_type);                                     // 43
    int (*trunk_hash_field_remove)(int unit, uint32_t field_type);                                  // 44
    // Queues
    int (*queue_mode_set)(int unit, uint32_t bmp, uint32_t mode);                                   // 45
    int (*queue_mode_get)(int unit, uint32_t port, uint32_t* mode);                                 // 46
    // Addressed by port type, not by port number or bitmap, like the weight slots 49 and 50.
    int (*queue_count_set)(int unit, uint32_t port_type, uint8_t count);                            // 47
    int (*queue_count_get)(int unit, uint32_t port_type, uint8_t* count);                           // 48
    // The BCM5324 table puts the chip's own drv_5324_queue_WRR_weight_set here, but the getter
    // without a chip number in slot 50. The largest weight that dev_prop_get reports is 55.
    int (*queue_WRR_weight_set)(int unit, uint32_t port_type, uint8_t queue, uint32_t weight);      // 49
    int (*queue_WRR_weight_get)(int unit, uint32_t port_type, uint8_t queue, uint32_t* weight);     // 50
    // Priority and queue are both uint8_t, so an exchanged pair compiles. dev_prop_get reports 4
    // queues.
    int (*queue_prio_set)(int unit, uint8_t prio, uint8_t queue);                                   // 51
    int (*queue_prio_get)(int unit, uint8_t prio, uint8_t* queue);                                  // 52
    // IP precedence is a three-bit field, so its values run from 0 to 7.
    int (*queue_tos_set)(int unit, uint8_t precedence, uint8_t queue);                              // 53
    int (*queue_tos_get)(int unit, uint8_t precedence, uint8_t* queue);                             // 54
    // A DSCP is a six-bit field, so its values run from 0 to 63.
    int (*queue_dfsv_set)(int unit, uint8_t dscp, uint8_t queue);                                   // 55
    int (*queue_dfsv_get)(int unit, uint8_t dscp, uint8_t* queue);                                  // 56
    // Sets one mapping type on a bitmap of ports; the getter below asks about one port and one
    // type at a time.
    int (*queue_mapping_type_set)(int unit, soc_pbmp_t bmp, uint32_t type, uint8_t enable);         // 57
    int (*queue_mapping_type_get)(int unit, uint32_t port, uint32_t type, uint8_t* enable);         // 58
    // Ageing, special MAC addresses, mirroring
    int (*age_timer_set)(int unit, uint32_t enable, uint32_t age);                                  // 59
    int (*age_timer_get)(int unit, uint32_t* enable, uint32_t* age);                                // 60
    // The setter takes the bitmap and an extra value. The getter takes one port, hands the bitmap
    // back as a result and has no output for the value.
    int (*mac_set)(int unit, soc_pbmp_t bmp, uint32_t mac_type, uint8_t* mac, uint32_t value);      // 61
    int (*mac_get)(int unit, uint32_t port, uint32_t mac_type, soc_pbmp_t* bmp, uint8_t* mac);      // 62
    // mport is a single port number while the two masks are bitmaps. The masks have the same type
    // and differ just by position.
    int (*mirror_set)(int unit, uint32_t enable, uint32_t mport, soc_pbmp_t imask, soc_pbmp_t emask);  // 63
    int (*mirror_get)(int unit, uint32_t* enable, uint32_t* mport, soc_pbmp_t* imask,
                      soc_pbmp_t* emask);                                                           // 64
    // Ports
    int (*port_oper_mode_set)(int unit, soc_pbmp_t bmp, uint32_t mode);                             // 65
    // In the BCM5324 table this logs and returns SOC_E_UNAVAIL, so *mode is never filled in.
    int (*port_oper_mode_get)(int unit, int port, uint32_t* mode);                                  // 66
    // The value is a word wide enough for the pointer of the medium
    // configuration codes.
    int (*port_set)(int unit, soc_pbmp_t bmp, uint32_t prop_type, uintptr_t prop_val);             // 67
    // The result is 32 bits although port_set takes a uintptr_t. On a 64-bit host a pointer passed
    // to port_set could not be read back through this slot.
    int (*port_get)(int unit, int port, uint32_t prop_type, uint32_t* prop_val);                    // 68
    int (*port_advertise_set)(int unit, soc_pbmp_t bmp, uint32_t prop_mask);                        // 69
    int (*port_advertise_get)(int unit, int port, uint32_t* prop_mask);                             // 70
    int (*port_status_get)(int unit, uint32_t port, uint32_t status_type, uint32_t* val);           // 71
    int (*port_sw_mac_update)(int unit, soc_pbmp_t bmp);                                            // 72
    int (*port_bitmap_get)(int unit, uint32_t port_type, soc_pbmp_t* bitmap);                       // 73
    int (*security_set)(int unit, soc_pbmp_t bmp, uint32_t state, uint32_t mask);                   // 74
    int (*security_get)(int unit, uint32_t port, uint32_t* state, uint32_t* mask);                  // 75
    int (*port_prop17_set)(int unit, soc_pbmp_t bmp, uint32_t val);                                 // 76
    int (*port_prop17_get)(int unit, uint32_t port, uint32_t* val);                                 // 77
    // Spanning tree, CPU traps and snooping
    int (*mstp_config_set)(int unit, uint32_t vlan_id, uint32_t mstp_gid);                          // 78
    // The group id found here is what mstp_port_set and mstp_port_get take. dev_prop_get reports
    // 32 for DRV_DEV_PROP_MSTP_NUM.
    int (*mstp_config_get)(int unit, uint32_t vlan_id, uint32_t* mstp_gid);                         // 79
    // The group comes before the port. Both are uint32_t, so a call with the two exchanged still
    // compiles.
    int (*mstp_port_set)(int unit, uint32_t mstp_gid, uint32_t port, uint32_t port_state);          // 80
    int (*mstp_port_get)(int unit, uint32_t mstp_gid, uint32_t port, uint32_t* port_state);         // 81
    // There is no port argument: the mask stands for the whole unit, as it does for the snoop
    // slots.
    int (*trap_set)(int unit, uint32_t trap_mask);                                                  // 82
    int (*trap_get)(int unit, uint32_t* trap_mask);                                                 // 83
    int (*snoop_set)(int unit, uint32_t snoop_mask);                                                // 84
    int (*snoop_get)(int unit, uint32_t* snoop_mask);                                               // 85
    // Rates and storm control
    int (*rate_config_set)(int unit, soc_pbmp_t bmp, uint32_t config_type, uint32_t value);         // 86
    int (*rate_config_get)(int unit, uint32_t port, uint32_t config_type, uint32_t* value);         // 87
    int (*rate_set)(int unit, soc_pbmp_t bmp, uint32_t direction, uint32_t limit,
                    uint32_t burst_size);                                                           // 88
    int (*rate_get)(int unit, uint32_t port, uint32_t direction, uint32_t* limit,
                    uint32_t* burst_size);                                                          // 89
    // Enabling works on one port number, while the limit in slot 92 is set for a bitmap of ports.
    int (*storm_control_enable_set)(int unit, uint32_t port, uint8_t enable);                       // 90
    int (*storm_control_enable_get)(int unit, uint32_t port, uint8_t* enable);                      // 91
    int (*storm_control_set)(int unit, soc_pbmp_t bmp, uint32_t type, uint32_t limit,
                             uint32_t burst_size);                                                  // 92
    int (*storm_control_get)(int unit, uint32_t port, uint32_t* type, uint32_t* limit,
                             uint32_t* burst_size);                                                 // 93
    // Device properties, multicast, address table
    int (*dev_prop_get)(int unit, uint32_t prop_type, uint32_t* prop_val);                          // 94
    // Keeps mcast_init at slot 96.
    drv_unavail_f unavail_95;                                                                        // 95
    int (*mcast_init)(int unit);                                                                    // 96
    // The destination comes first: this slot fills an entry from a record, and slot 98 fills a
    // record from an entry. The pointer types differ, so a mixed-up call does not compile.
    int (*mcast_entry_set)(int unit, uint32_t* entry, bcm_mcast_addr_t* mcaddr);                    // 97
    int (*mcast_entry_get)(int unit, bcm_mcast_addr_t* mcaddr, uint32_t* entry);                     // 98
    // Works on a multicast entry the caller already has, without a memory id or entry number.
    // drv_mcast_entry_get calls it for the member ports.
    int (*mcast_bmp_get)(int unit, uint32_t* entry, soc_pbmp_t* bmp);                               // 99
    int (*mcast_bmp_set)(int unit, uint32_t* entry, soc_pbmp_t bmp, uint32_t flag);                 // 100
    int (*arl_lookup)(int unit, uint32_t* key, uint32_t* entry);                                    // 101
    // The BCM5324 table fills this with soc_arl_sync, which has no drv_ twin.
    int (*arl_sync)(int unit, int* index, uint32_t* old_entry, uint32_t* new_entry);                // 102
    int (*arl_learn_enable_set)(int unit, soc_pbmp_t bmp, uint32_t mode);                           // 103
    int (*arl_learn_enable_get)(int unit, int port, uint32_t* mode);                                // 104
    // One array covers 30 slots, so 105 + 30 puts the next member at 135. In the table it is a
    // nested brace list; leaving out a U there would give a null slot, which the size check below
    // does not see.
    drv_unavail_f unavail_105_134[30];                                                               // 105-134
    // Ethernet AV, chip protection
    drv_unavail_f eav_control_set;                                                                   // 135
    drv_unavail_f eav_control_get;                                                                   // 136
    drv_unavail_f eav_enable_set;                                                                    // 137
    drv_unavail_f eav_enable_get;                                                                    // 138
    drv_unavail_f eav_link_status_set;                                                               // 139
    drv_unavail_f eav_link_status_get;                                                               // 140
    drv_unavail_f eav_timestamp_get;                                                                 // 141
    drv_unavail_f eav_time_sync_set;                                                                 // 142
    drv_unavail_f eav_time_sync_get;                                                                 // 143
    drv_unavail_f eav_queue_control_set;                                                             // 144
    drv_unavail_f eav_queue_control_get;                                                             // 145
    // This slot and the next keep switch_ctrl_set at 148.
    drv_unavail_f unavail_146;                                                                       // 146
    drv_unavail_f unavail_147;                                                                       // 147
    drv_unavail_f switch_ctrl_set;                                                                   // 148
    drv_unavail_f switch_ctrl_get;                                                                   // 149
};
constexpr int DRV_SERVICES_SLOTS = 150;
// All members are function pointers, taken to be of equal size, so the struct has no padding and
// its size is the slot count times one pointer: 1200 bytes with 8-byte pointers. This catches a
// missing or extra member, but not two members in the wrong order.
static_assert(sizeof(drv_services_t) == DRV_SERVICES_SLOTS * sizeof(void (*)()), "150 slots");

// The BCM5324 table, shared by both of its driver records.
extern const drv_services_t bcm5324_drv_services;

// Device property selectors of slot 94.
enum : uint32_t {
    // Selectors start at 1, so a zero selector gets SOC_E_PARAM.
    DRV_DEV_PROP_MCAST_NUM = 1,
    DRV_DEV_PROP_AGE_TIMER_MAX_S = 2,
    DRV_DEV_PROP_TRUNK_NUM = 3,
    DRV_DEV_PROP_TRUNK_MAX_PORT_NUM = 4,
    DRV_DEV_PROP_COSQ_NUM = 5,
    DRV_DEV_PROP_MSTP_NUM = 6,
    DRV_DEV_PROP_SEC_MAC_NUM_PER_PORT = 7,
    DRV_DEV_PROP_COSQ_MAX_WEIGHT_VALUE = 8,
    // The selectors ending in PBMP ask for a port bitmap, the others for a number, though both
    // come back in the same uint32_t.
    DRV_DEV_PROP_AUTH_PBMP = 9,
    DRV_DEV_PROP_RATE_CONTROL_PBMP = 10,
    DRV_DEV_PROP_VLAN_ENTRY_NUM = 11,
    DRV_DEV_PROP_BPDU_NUM = 12,
    // drv_dev_prop_get has no case for this selector or the next and answers SOC_E_PARAM.
    DRV_DEV_PROP_INTERNAL_MII_PBMP = 13,
    DRV_DEV_PROP_EXTERNAL_MII_PBMP = 14,
};

// VLAN modes (slots 26-27) and VLAN property types (slots 32-33).
enum : uint32_t {
    // The modes start at 1, so zero is not a mode.
    DRV_VLAN_MODE_TAG = 1,  // IEEE 802.1Q VLANs on
    DRV_VLAN_MODE_NONE = 2,
    // Property types are numbered separately from the modes but share the enum. The value 2 is
    // both DRV_VLAN_MODE_NONE and DRV_VLAN_PROP_SHARED_LEARNING, so the compiler cannot tell a
    // mode from a property passed by mistake.
    DRV_VLAN_PROP_VTABLE_MISS_DROP = 0,
    DRV_VLAN_PROP_SHARED_LEARNING = 2,
};
// Tests: forget the port egress masks that the VLAN services keep.
void drv_port_vlan_copy_reset();

// Trunk helpers beside slots 41-44 (the trunk id argument is ignored where
// the register is switch-wide).
int drv_trunk_local_enable(int unit, int tid, int enable);
// Like the other helpers here it has no slot in the services table, so callers use it by name.
int drv_trunk_group_enable_get(int unit, int tid, int* enable);
int drv_trunk_giga_enable_set(int unit, int tid, int enable);
int drv_trunk_giga_enable_get(int unit, int tid, int* enable);
// Tests: the default hash selection back to its start value.
void drv_trunk_state_reset();

// Storm types of slots 90-93 and the per-port helpers beside them.
enum : uint32_t {
    // The types are single bits and can be combined: broadcast with DLF is 0x01 | 0x04 = 0x05.
    DRV_STORM_BCAST = 0x01,
    DRV_STORM_MCAST = 0x02,
    DRV_STORM_DLF = 0x04,
};
// The types argument is a mask, and the one enable value goes with all the types named in it.
int drv_storm_type_set(int unit, uint32_t port, uint32_t types, int enable);
// Returns the types as one mask, so test single bits rather than comparing for equality.
int drv_storm_type_get(int unit, uint32_t port, uint32_t* types);

// Table memory ids and entry field ids of the services.
enum : uint32_t {
    // Memory ids and field ids both start at 0x10000, so DRV_MEM_ARL equals DRV_MEM_FIELD_MAC. The
    // field services take the memory first and the field second, and a swapped pair compiles.
    DRV_MEM_ARL = 0x10000,
    DRV_MEM_VLAN = 0x10001,
    DRV_MEM_MSTP = 0x10002,
    DRV_MEM_MCAST = 0x10003,
    DRV_MEM_SECMAC = 0x10004,
    DRV_MEM_GEN = 0x10005,
    // drv_mem_width_get refuses this id with SOC_E_PARAM, so a buffer cannot be sized through it.
    DRV_MEM_ARL_HW = 0x10006,
    // The layout of the entry that drv_mcast_entry_get expects from its caller: 12 bytes, or three
    // words.
    DRV_MEM_MARL = 0x10007,
    // Needs a two-word buffer.
    DRV_MEM_FIELD_MAC = 0x10000,
    DRV_MEM_FIELD_VLANID = 0x10001,
    DRV_MEM_FIELD_SRC_PORT = 0x10002,
    // For a multicast entry on some chips this is reported as an index, so use slot 99 to get the
    // ports.
    DRV_MEM_FIELD_DEST_BITMAP = 0x10003,
    // Read from a DRV_MEM_VLAN entry, not a multicast one. The field ids are not consecutive: this
    // one follows 0x10003.
    DRV_MEM_FIELD_OUTPUT_UNTAG = 0x1000e,
};

// Services this layer implements itself.
int drv_dev_prop_get(int unit, uint32_t prop_type, uint32_t* prop_val);
int drv_mem_width_get(int unit, uint32_t mem, uint32_t* width);
// Calls back into the services table of the unit for its field, memory and bitmap reads, so the
// table must be reachable through the unit first.
int drv_mcast_entry_get(int unit, bcm_mcast_addr_t* mcaddr, uint32_t* entry);
int drv_port_oper_mode_set(int unit, soc_pbmp_t bmp, uint32_t mode);
int drv_port_oper_mode_get(int unit, int port, uint32_t* mode);
// Must stay variadic to match drv_unavail_f.
int drv_unavail(int unit, ...);

// Every other slot's operation, by name, implemented by its own layer.
int drv_reg_read(int unit, uint32_t addr, uint32_t* data, int len);
// The prototypes from here on must match their slots' types exactly, or the table's initialisers
// do not compile.
int drv_reg_write(int unit, uint32_t addr, uint32_t* data, int len);
int drv_reg_length_get(int unit, uint32_t reg);
uint32_t drv_reg_addr(int unit, uint32_t reg, int port, int index);
int drv_reg_field_set(int unit, uint32_t reg, uint32_t* regbuf, uint32_t field, uint32_t* fldbuf);
int drv_reg_field_get(int unit, uint32_t reg, uint32_t* regbuf, uint32_t field, uint32_t* fldbuf);
int drv_miim_read(int unit, uint8_t phy_addr, uint8_t reg, uint16_t* data);
int drv_miim_write(int unit, uint8_t phy_addr, uint8_t reg, uint16_t data);
int drv_mem_length_get(int unit, uint32_t mem, uint32_t* count);
int drv_mem_read(int unit, uint32_t mem, uint32_t entry_id, uint32_t count, uint32_t* entry);
int drv_mem_write(int unit, uint32_t mem, uint32_t entry_id, uint32_t count, uint32_t* entry);
int drv_mem_field_get(int unit, uint32_t mem, uint32_t field, uint32_t* entry, uint32_t* fld);
int drv_mem_field_set(int unit, uint32_t mem, uint32_t field, uint32_t* entry, uint32_t* fld);
int drv_mem_clear(int unit, uint32_t mem);
int drv_mem_search(int unit, uint32_t mem, uint32_t* key, uint32_t* entry, uint32_t* entry1, uint32_t flags);
int drv_mem_insert(int unit, uint32_t mem, uint32_t* entry, uint32_t flags);
int drv_mem_delete(int unit, uint32_t mem, uint32_t* entry, uint32_t flags);
int drv_mem_cache_get(int unit, uint32_t mem, uint32_t* enable);
int drv_mem_cache_set(int unit, uint32_t mem, uint32_t enable);
int drv_counter_thread_set(int unit, uint32_t thread_op, uint32_t flags, int interval, soc_pbmp_t bmp);
int drv_snmp_counter_set(int unit, soc_pbmp_t bmp, uint32_t counter_type, uint64_t val);
int drv_snmp_counter_get(int unit, uint32_t port, uint32_t counter_type, uint64_t* val);
int drv_counter_reset(int unit);
int drv_vlan_mode_set(int unit, uint32_t mode);
int drv_vlan_mode_get(int unit, uint32_t* mode);
int drv_port_vlan_pvid_set(int unit, uint32_t port, uint32_t vid, uint32_t prio);
int drv_port_vlan_pvid_get(int unit, uint32_t port, uint32_t* vid, uint32_t* prio);
int drv_port_vlan_set(int unit, uint32_t port, soc_pbmp_t bmp);
int drv_port_vlan_get(int unit, uint32_t port, soc_pbmp_t* bmp);
int drv_vlan_prop_set(int unit, uint32_t prop_type, uint32_t prop_val);
int drv_vlan_prop_get(int unit, uint32_t prop_type, uint32_t* prop_val);
int drv_trunk_set(int unit, int tid, soc_pbmp_t bmp, uint32_t flag, uint32_t hash_op);
int drv_trunk_get(int unit, int tid, soc_pbmp_t* bmp, uint32_t flag, uint32_t* hash_op);
int drv_trunk_hash_field_add(int unit, uint32_t field_type);
int drv_trunk_hash_field_remove(int unit, uint32_t field_type);
// The ports come as a plain uint32_t, not the soc_pbmp_t used by most setters that take a bitmap.
int drv_queue_mode_set(int unit, uint32_t bmp, uint32_t mode);
int drv_queue_mode_get(int unit, uint32_t port, uint32_t* mode);
int drv_queue_count_set(int unit, uint32_t port_type, uint8_t count);
int drv_queue_count_get(int unit, uint32_t port_type, uint8_t* count);
// Goes into slot 49; the name carries the chip number, the slot's does not.
int drv_5324_queue_WRR_weight_set(int unit, uint32_t port_type, uint8_t queue, uint32_t weight);
int drv_queue_WRR_weight_get(int unit, uint32_t port_type, uint8_t queue, uint32_t* weight);
int drv_queue_prio_set(int unit, uint8_t prio, uint8_t queue);
int drv_queue_prio_get(int unit, uint8_t prio, uint8_t* queue);
int drv_queue_tos_set(int unit, uint8_t precedence, uint8_t queue);
int drv_queue_tos_get(int unit, uint8_t precedence, uint8_t* queue);
int drv_queue_dfsv_set(int unit, uint8_t dscp, uint8_t queue);
int drv_queue_dfsv_get(int unit, uint8_t dscp, uint8_t* queue);
int drv_queue_mapping_type_set(int unit, soc_pbmp_t bmp, uint32_t type, uint8_t enable);
int drv_queue_mapping_type_get(int unit, uint32_t port, uint32_t type, uint8_t* enable);
int drv_age_timer_set(int unit, uint32_t enable, uint32_t age);
int drv_age_timer_get(int unit, uint32_t* enable, uint32_t* age);
int drv_mac_set(int unit, soc_pbmp_t bmp, uint32_t mac_type, uint8_t* mac, uint32_t value);
int drv_mac_get(int unit, uint32_t port, uint32_t mac_type, soc_pbmp_t* bmp, uint8_t* mac);
int drv_mirror_set(int unit, uint32_t enable, uint32_t mport, soc_pbmp_t imask, soc_pbmp_t emask);
int drv_mirror_get(int unit, uint32_t* enable, uint32_t* mport, soc_pbmp_t* imask, soc_pbmp_t* emask);
int drv_port_set(int unit, soc_pbmp_t bmp, uint32_t prop_type, uintptr_t prop_val);
int drv_port_get(int unit, int port, uint32_t prop_type, uint32_t* prop_val);
int drv_port_advertise_set(int unit, soc_pbmp_t bmp, uint32_t prop_mask);
int drv_port_advertise_get(int unit, int port, uint32_t* prop_mask);
int drv_port_status_get(int unit, uint32_t port, uint32_t status_type, uint32_t* val);
int drv_port_sw_mac_update(int unit, soc_pbmp_t bmp);
int drv_port_bitmap_get(int unit, uint32_t port_type, soc_pbmp_t* bitmap);
int drv_security_set(int unit, soc_pbmp_t bmp, uint32_t state, uint32_t mask);
int drv_security_get(int unit, uint32_t port, uint32_t* state, uint32_t* mask);
int drv_port_prop17_set(int unit, soc_pbmp_t bmp, uint32_t val);
int drv_port_prop17_get(int unit, uint32_t port, uint32_t* val);
int drv_mstp_config_set(int unit, uint32_t vlan_id, uint32_t mstp_gid);
int drv_mstp_config_get(int unit, uint32_t vlan_id, uint32_t* mstp_gid);
int drv_mstp_port_set(int unit, uint32_t mstp_gid, uint32_t port, uint32_t port_state);
int drv_mstp_port_get(int unit, uint32_t mstp_gid, uint32_t port, uint32_t* port_state);
int drv_trap_set(int unit, uint32_t trap_mask);
int drv_trap_get(int unit, uint32_t* trap_mask);
int drv_snoop_set(int unit, uint32_t snoop_mask);
int drv_snoop_get(int unit, uint32_t* snoop_mask);
int drv_rate_config_set(int unit, soc_pbmp_t bmp, uint32_t config_type, uint32_t value);
int drv_rate_config_get(int unit, uint32_t port, uint32_t config_type, uint32_t* value);
int drv_rate_set(int unit, soc_pbmp_t bmp, uint32_t direction, uint32_t limit, uint32_t burst_size);
int drv_rate_get(int unit, uint32_t port, uint32_t direction, uint32_t* limit, uint32_t* burst_size);
int drv_storm_control_enable_set(int unit, uint32_t port, uint8_t enable);
int drv_storm_control_enable_get(int unit, uint32_t port, uint8_t* enable);
int drv_storm_control_set(int unit, soc_pbmp_t bmp, uint32_t type, uint32_t limit, uint32_t burst_size);
int drv_storm_control_get(int unit, uint32_t port, uint32_t* type, uint32_t* limit, uint32_t* burst_size);
int drv_mcast_init(int unit);
int drv_mcast_entry_set(int unit, uint32_t* entry, bcm_mcast_addr_t* mcaddr);
int drv_mcast_bmp_get(int unit, uint32_t* entry, soc_pbmp_t* bmp);
int drv_mcast_bmp_set(int unit, uint32_t* entry, soc_pbmp_t bmp, uint32_t flag);
int drv_arl_lookup(int unit, uint32_t* key, uint32_t* entry);
// Fills slot 102, arl_sync. The index is a pointer, unlike the plain entry number of drv_mem_read.
int soc_arl_sync(int unit, int* index, uint32_t* old_entry, uint32_t* new_entry);
int drv_arl_learn_enable_set(int unit, soc_pbmp_t bmp, uint32_t mode);
// Asks about one port, while the setter above applies a mode to a bitmap.
int drv_arl_learn_enable_get(int unit, int port, uint32_t* mode);
