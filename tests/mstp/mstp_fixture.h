// A small MSTP engine for unit tests: four ports on the bridge
// 00:10:18:00:00:01 with the start values, no switch behind it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/helpers.h"
#include "protocols/stp/mstp_engine.h"

namespace mstptest {

constexpr uint8_t kOwnMac[6] = {0x00, 0x10, 0x18, 0x00, 0x00, 0x01};
constexpr uint8_t kPeerMac[6] = {0x00, 0x10, 0x18, 0x00, 0x00, 0x99};

inline MstpBridgeId id_of(uint16_t prio, const uint8_t mac[6]) {
    MstpBridgeId id{};
    id.prio = prio;
    std::memcpy(id.mac, mac, 6);
    return id;
}

class MstpCore : public ::testing::Test {
protected:
    static constexpr int kPorts = 4;
    void SetUp() override {
        ASSERT_EQ(FG_MstpAllocPorts(kPorts), nullptr);
        FG_MstpBridgeDefaults(kOwnMac);
        FG_MstpPortDefaults();
    }
    void TearDown() override { FG_MstpFreePorts(); }

    // Puts MSTIs 1..n in use with the given MSTIDs.
    static void use_mstis(std::initializer_list<uint16_t> mstids) {
        int k = 0;
        for (uint16_t id : mstids) {
            ++k;
            VG_MstpBridge.instTable[k].mstid = id;
            VG_MstpBridge.tree[k].BridgeIdentifier.prio = uint16_t((VG_MstpBridge.tree[k].BridgeIdentifier.prio & 0xF000) | id);
            for (int p = 0; p < kPorts; ++p) FG_MstpXst(p, k).mstid = id;
        }
        VG_MstiCount = uint8_t(k);
    }

    static MstpEvent event(int code, int port, int tree = 0) {
        return MstpEvent{code, uint16_t(port), uint16_t(port), uint16_t(tree), 0, nullptr};
    }
};

// The bytes of an encoded BPDU.
inline std::vector<uint8_t> encode(const bpdu_fields& f) {
    std::vector<uint8_t> out(size_t(bpdu_length(f)));
    frame_writer w(out.data(), out.size());
    EXPECT_TRUE(bpdu_encode(f, w));
    return out;
}

}  // namespace mstptest
