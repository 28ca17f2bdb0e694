// The "rate" item sizes itself by what the chip answers, and so does the
// factory-defaults blob. These tests run without the chip model: unit 0 is
// a stand-in whose storm-limit and port rate getters answer as the BCM5324 does and
// whose other operations are unavailable, attached to the logical-port
// layer once per process, before the first blob is composed.
#pragma once
#include <gtest/gtest.h>

#include "core/sal.h"
#include "lport/bcmx.h"
#include "switchapi/dispatch.h"
#include "switchapi/init.h"
#include "switchapi/port.h"

namespace apptest {

inline int unit_unavail(int, ...) { return BCM_E_UNAVAIL; }
inline int unit_config(int, bcm_port_config_t* c) {
    *c = bcm_port_config_t{};
    c->fe = 0xFFFFFF;
    c->ge = (bcm_pbmp_t(1) << 25) | (bcm_pbmp_t(1) << 26);
    c->cpu = bcm_pbmp_t(1) << 24;
    c->ether = c->port = c->all = 0x7FFFFFF;
    return 0;
}
inline int unit_info(int, bcm_info_t* i) {
    *i = bcm_info_t{};
    return 0;
}
inline int unit_modid(int unit, int* m) {
    *m = unit;
    return 0;
}
inline int unit_rate_get(int, int* limit, int* flags) {
    *limit = *flags = 0;
    return 0;
}
inline int unit_kind_get(int, int* limit, int* flags, bcm_port_t) { return unit_rate_get(0, limit, flags); }
inline int unit_port_rate_get(int, bcm_port_t, uint32_t* rate, uint32_t* burst) {
    *rate = *burst = 0;
    return 0;
}

inline void attach_product_unit() {
    static bcm_dispatch_t table{};
    static bool attached = false;
    if (attached) return;
    attached = true;
    table.name = "robo";
    for (bcm_op_t& op : table.op) op = bcm_op_t(unit_unavail);
    table.op[BCM_SLOT_port_config_get] = bcm_op_t(unit_config);
    table.op[BCM_SLOT_info_get] = bcm_op_t(unit_info);
    table.op[BCM_SLOT_stk_my_modid_get] = bcm_op_t(unit_modid);
    table.op[BCM_SLOT_rate_get] = bcm_op_t(unit_rate_get);
    table.op[BCM_SLOT_port_rate_ingress_get] = bcm_op_t(unit_port_rate_get);
    table.op[BCM_SLOT_port_rate_egress_get] = bcm_op_t(unit_port_rate_get);
    for (int s : {BCM_SLOT_rate_bcast_get, BCM_SLOT_rate_mcast_get, BCM_SLOT_rate_dlfbc_get}) {
        table.op[s] = bcm_op_t(unit_kind_get);
    }
    auto* c = static_cast<bcm_control_t*>(sal_alloc(sizeof(bcm_control_t), "bcm_control"));
    *c = bcm_control_t{&table, 0, nullptr, BCM_CONTROL_F_LOCAL};
    bcm_control[0] = c;
    ASSERT_EQ(bcmx_unit_attach(0), 0);
}

}  // namespace apptest
