// The chip's forwarding plane, driven only by registers and tables as the
// firmware programs them, with frames injected on its ports.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "sim/switchchip/switch_chip.h"
#include "tests/support/test_board.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint64_t A = 0x020000000001ull, B = 0x020000000002ull, C = 0x020000000003ull;
constexpr uint64_t BCAST = 0xFFFFFFFFFFFFull, BPDU = 0x0180C2000000ull, EAPOL_DA = 0x0180C2000003ull;

void put_mac(Bytes& b, uint64_t m) {
    for (int i = 5; i >= 0; --i) b.push_back(static_cast<uint8_t>(m >> (8 * i)));
}

// An Ethernet frame of 60 bytes; vid < 0: untagged.
Bytes frame(uint64_t da, uint64_t sa, int vid = -1, uint16_t type = 0x0800, unsigned prio = 0) {
    Bytes b;
    put_mac(b, da);
    put_mac(b, sa);
    if (vid >= 0) {
        b.push_back(0x81), b.push_back(0x00);
        b.push_back(static_cast<uint8_t>(prio << 5 | ((vid >> 8) & 0xF))), b.push_back(static_cast<uint8_t>(vid));
    }
    b.push_back(static_cast<uint8_t>(type >> 8)), b.push_back(static_cast<uint8_t>(type));
    while (b.size() < 60) b.push_back(static_cast<uint8_t>(b.size()));
    return b;
}

uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

class Forwarding : public ::testing::Test {
protected:
    void SetUp() override {
        chip.set_port_tx([this](unsigned p, const uint8_t* f, size_t n) { sent[p].push_back(Bytes(f, f + n)); });
        chip.set_mgmt_tx([this](const uint8_t* f, size_t n) { cpu.push_back(Bytes(f, f + n)); });
        for (unsigned p = 0; p < 27; ++p)
            if (p != 24) chip.set_link(p, true, p >= 25 ? 1000 : 100);
    }
    // Injects a frame and answers the ports it left by.
    std::set<unsigned> rx(unsigned port, const Bytes& f) {
        sent.clear();
        cpu.clear();
        chip.receive_frame(port, f.data(), f.size());
        std::set<unsigned> s;
        for (auto& [p, v] : sent) s.insert(p);
        if (!cpu.empty()) s.insert(24);
        return s;
    }
    std::set<unsigned> all_but(std::set<unsigned> out) {
        std::set<unsigned> s;
        for (unsigned p = 0; p < 27; ++p)
            if (p != 24 && !out.count(p)) s.insert(p);
        return s;
    }
    // The chip initialisation's management set-up: managed mode, port 24
    // the frame management port, BPDUs to it, floods of every kind to it.
    void managed() {
        chip.set_reg("SWMODE", 0, 0x03);
        chip.set_reg("GMNGCFG", 0, 0x82);
        chip.set_reg("MII_PCTL", 0, 0x1C);
    }
    void vlan(unsigned vid, uint32_t members, uint32_t untag, unsigned msti = 0) {
        chip.mem_write(sim::SwitchChip::kMemVlan + vid,
                       (uint64_t(msti) << 54) | (uint64_t(untag) << 27) | members);
    }

    testsupport::TestBoard tb;
    sim::SwitchChip& chip = tb.board().switch_chip();
    std::map<unsigned, std::vector<Bytes>> sent;
    std::vector<Bytes> cpu;
};

TEST_F(Forwarding, ResetStateFloodsLearnsAndFilters) {
    EXPECT_EQ(rx(1, frame(B, A)), all_but({1}));  // unknown: every linked port but its own and the CPU
    EXPECT_EQ(rx(2, frame(A, B)), (std::set<unsigned>{1}));
    EXPECT_EQ(rx(1, frame(B, A)), (std::set<unsigned>{2}));
    EXPECT_EQ(sent[2][0], frame(B, A));  // unchanged
    EXPECT_EQ(rx(1, frame(A, C)), (std::set<unsigned>{}));  // behind the receiving port
    chip.set_link(2, false);
    EXPECT_EQ(rx(1, frame(B, A)), (std::set<unsigned>{}));
    EXPECT_EQ(chip.counter(1, "RXUNICASTPKTS"), 4u);
    EXPECT_EQ(chip.counter(1, "TXUNICASTPKTS"), 1u);
    EXPECT_EQ(chip.counter(2, "TXUNICASTPKTS"), 2u);
    EXPECT_EQ(chip.counter(1, "RXOCTETS"), 4u * 64);
}

TEST_F(Forwarding, DisabledPortsAndPortMasks) {
    chip.set_reg("TH_PCTL", 1, 0x01);  // receive disabled
    EXPECT_TRUE(rx(1, frame(BCAST, A)).empty());
    chip.set_reg("TH_PCTL", 1, 0x02);  // transmit disabled
    EXPECT_EQ(rx(2, frame(BCAST, B)), all_but({1, 2}));
    chip.set_reg("PORT_VLAN_CTL", 3, (1u << 4) | (1u << 5));  // port 3 may reach ports 4 and 5 only
    EXPECT_EQ(rx(3, frame(BCAST, C)), (std::set<unsigned>{4, 5}));
    chip.set_reg("PROTECTED_SEL", 0, (1u << 6) | (1u << 7));
    EXPECT_EQ(rx(6, frame(BCAST, A)).count(7), 0u);
}

TEST_F(Forwarding, VlanMembershipAndTagging) {
    chip.set_reg("VLAN_CTRL0", 0, 0x80);
    vlan(10, (1u << 1) | (1u << 2) | (1u << 3), 1u << 1);
    chip.set_reg("DEFAULT_1Q_TAG", 1, 0xA00A);  // port 1: VLAN 10, priority 5
    // Untagged from port 1: tagged to the other members, nowhere else.
    EXPECT_EQ(rx(1, frame(BCAST, A)), (std::set<unsigned>{2, 3}));
    Bytes t = frame(BCAST, A);
    Bytes want(t.begin(), t.begin() + 12);
    want.insert(want.end(), {0x81, 0x00, 0xA0, 0x0A});
    want.insert(want.end(), t.begin() + 12, t.end());
    EXPECT_EQ(sent[2][0], want);
    // Tagged from port 2: untagged to port 1, tagged to port 3.
    Bytes tagged = frame(BCAST, B, 10, 0x0800, 3);
    EXPECT_EQ(rx(2, tagged), (std::set<unsigned>{1, 3}));
    EXPECT_EQ(sent[3][0], tagged);
    Bytes untagged = frame(BCAST, B);
    Bytes got1 = sent[1][0];
    EXPECT_EQ(Bytes(got1.begin(), got1.begin() + 12), Bytes(untagged.begin(), untagged.begin() + 12));
    EXPECT_EQ(got1[12], 0x08);
    EXPECT_EQ(got1.size(), tagged.size() - 4);

    struct Case {
        const char* what;
        const char* reg;
        unsigned inst;
        uint64_t value;
        unsigned port;
        int vid;
        bool forwarded;
    } cases[] = {
        {"non-member, no ingress check", "VLAN_CTRL4", 0, 0x00, 4, 10, true},
        {"non-member, ingress check", "VLAN_CTRL4", 0, 0x40, 4, 10, false},
        {"unknown VLAN", "VLAN_CTRL5", 0, 0x00, 2, 20, true},
        {"unknown VLAN dropped", "VLAN_CTRL5", 0, 0x08, 2, 20, false},
        {"untagged allowed", "VLAN_CTRL3", 0, 0x0, 1, -1, true},
        {"untagged dropped", "VLAN_CTRL3", 0, 1u << 1, 1, -1, false},
        {"priority-tagged passes the untagged drop", "VLAN_CTRL3", 0, 1u << 1, 1, 0, true},
    };
    for (auto& c : cases) {
        uint64_t old = chip.reg(c.reg, c.inst);
        chip.set_reg(c.reg, c.inst, c.value);
        EXPECT_EQ(!rx(c.port, frame(BCAST, C, c.vid)).empty(), c.forwarded) << c.what;
        chip.set_reg(c.reg, c.inst, old);
    }
}

TEST_F(Forwarding, SpanningTreeStates) {
    // Single tree in the port control register of port 2; 802.1s tree in
    // the state table. Columns: takes frames in, learns, sends frames out.
    struct Case {
        unsigned ctl_state;   // MISTP_STATE
        unsigned mspt_state;  // 2-bit state table code
        bool in, learns, out;
    } cases[] = {
        {1, 0, false, false, false},  // disabled
        {2, 1, false, false, false},  // blocking
        {4, 2, false, true, false},   // learning
        {5, 3, true, true, true},     // forwarding
    };
    for (bool mst : {false, true}) {
        for (auto& c : cases) {
            chip.reset();
            SetUp();
            if (mst) {
                chip.set_reg("MST_CON", 0, 0x04);
                vlan(1, 0x07FFFFFF, 0, 3);
                uint64_t all_fwd = 0;
                for (unsigned p = 0; p < 27; ++p) all_fwd |= 3ull << (2 * p);
                all_fwd &= ~(3ull << 4);
                chip.mem_write(sim::SwitchChip::kMemMspt + 3, all_fwd | (uint64_t(c.mspt_state) << 4));
            } else {
                chip.set_reg("TH_PCTL", 2, c.ctl_state << 5);
            }
            SCOPED_TRACE(testing::Message() << "802.1s " << mst << " state " << c.ctl_state);
            EXPECT_EQ(!rx(2, frame(BCAST, B)).empty(), c.in);
            EXPECT_EQ(chip.arl_lookup(B, 1) >= 0, c.learns);
            EXPECT_EQ(rx(1, frame(BCAST, A)).count(2), c.out ? 1u : 0u);
        }
    }
}

TEST_F(Forwarding, TrunkMemberChoiceByHash) {
    const uint32_t members = (1u << 3) | (1u << 4) | (1u << 5);
    chip.set_reg("GLOBAL_TRUNK_CTL", 0, (2u << 3) | 0x02);  // hash on the destination address, groups on
    chip.set_reg("TRUNK_GRP0_CTL", 0, (1u << 27) | members);
    // Each destination goes to one member: the XOR of its bytes modulo the linked members.
    for (uint64_t da : {0x020000000010ull, 0x020000000011ull, 0x020000000012ull, 0xFFFFFFFFFFFFull}) {
        unsigned h = 0;
        for (int i = 0; i < 6; ++i) h ^= (da >> (8 * i)) & 0xFF;
        auto out = rx(1, frame(da, A));
        std::set<unsigned> in_trunk;
        for (unsigned p : out)
            if ((members >> p) & 1) in_trunk.insert(p);
        EXPECT_EQ(in_trunk, (std::set<unsigned>{3 + h % 3})) << std::hex << da;
    }
    // Source hash picks by the sender instead.
    chip.set_reg("GLOBAL_TRUNK_CTL", 0, (1u << 3) | 0x02);
    EXPECT_EQ(rx(1, frame(BCAST, 0x020000000005ull)).count(3 + (0x02 ^ 0x05) % 3), 1u);
    // A member without link is skipped; a frame from a member never returns into the trunk.
    chip.set_link(3, false);
    chip.set_link(4, false);
    EXPECT_EQ(rx(1, frame(BCAST, A)).count(5), 1u);
    auto back = rx(5, frame(BCAST, C));
    EXPECT_EQ(back.count(3) + back.count(4), 0u);
    EXPECT_EQ(back.count(1), 1u);
    // The gigabit trunk takes both gigabit ports.
    chip.set_reg("GLOBAL_TRUNK_CTL", 0, 0x01);
    auto g = rx(1, frame(BCAST, A));
    EXPECT_EQ(g.count(25) + g.count(26), 1u);
}

TEST_F(Forwarding, IngressAndEgressMirroring) {
    rx(2, frame(A, B));  // learn B on port 2
    rx(3, frame(A, C));  // and C on port 3
    chip.set_reg("MIRCAPCTL", 0, (1ull << 31) | (1u << 6));
    chip.set_reg("IGMIRCTL", 0, 1u << 1);
    EXPECT_EQ(rx(1, frame(B, A)), (std::set<unsigned>{2, 6}));
    EXPECT_EQ(sent[6][0], frame(B, A));
    // Egress mirroring shows the frame as it leaves the mirrored port.
    chip.set_reg("IGMIRCTL", 0, 0);
    chip.set_reg("EGMIRCTL", 0, 1u << 3);
    chip.set_reg("VLAN_CTRL0", 0, 0x80);
    vlan(1, 0x07FFFFFF, 0);  // everything leaves tagged
    EXPECT_EQ(rx(1, frame(C, A)), (std::set<unsigned>{3, 6}));
    EXPECT_EQ(sent[6][0], sent[3][0]);
    EXPECT_EQ(sent[6][0].size(), 64u);
    // The divider mirrors one frame of every n; the filter only matching addresses.
    chip.set_reg("EGMIRCTL", 0, (1u << 29) | (1u << 3));
    chip.set_reg("EGMIRDIV", 0, 3);
    int copies = 0;
    for (int i = 0; i < 9; ++i) copies += rx(1, frame(C, A)).count(6);
    EXPECT_EQ(copies, 3);
    chip.set_reg("EGMIRCTL", 0, (1u << 30) | (1u << 3));  // destination filter
    chip.set_reg("EGMIRMAC", 0, B);
    EXPECT_EQ(rx(1, frame(C, A)).count(6), 0u);
    // Mirroring off.
    chip.set_reg("MIRCAPCTL", 0, 1u << 6);
    EXPECT_EQ(rx(1, frame(C, A)), (std::set<unsigned>{3}));
    // Copies only: the capture port no longer takes floods.
    chip.set_reg("EGMIRCTL", 0, 0);
    chip.set_reg("MIRCAPCTL", 0, (1ull << 31) | (1ull << 30) | (1u << 6));
    EXPECT_EQ(rx(1, frame(BCAST, A)).count(6), 0u);
}

TEST_F(Forwarding, Dot1xPortStates) {
    managed();
    auto eapol = frame(EAPOL_DA, A, -1, 0x888E);
    auto ip = frame(B, A);
    auto arp = frame(BCAST, A, -1, 0x0806);
    struct Case {
        const char* what;
        uint64_t eap_con;
        uint64_t glo;
        bool ip_passes, arp_passes, eapol_to_cpu;
    } cases[] = {
        {"no 802.1X", 0, 0, true, true, false},
        {"unauthorised", (1ull << 50) | (1ull << 49), 0, false, false, true},
        {"unauthorised, ARP let through", (1ull << 50) | (1ull << 49), 1u << 21, false, true, true},
        {"authorised", 1ull << 50, 0, true, true, true},
    };
    for (auto& c : cases) {
        chip.set_reg("PORT_EAP_CON", 1, c.eap_con);
        chip.set_reg("EAP_GLO_CON", 0, c.glo);
        EXPECT_EQ(!rx(1, ip).empty(), c.ip_passes) << c.what;
        EXPECT_EQ(!rx(1, arp).empty(), c.arp_passes) << c.what;
        EXPECT_EQ(rx(1, eapol), c.eapol_to_cpu ? std::set<unsigned>{24} : std::set<unsigned>{}) << c.what;
    }
    // No learning from an unauthorised port.
    chip.set_reg("PORT_EAP_CON", 1, (1ull << 50) | (1ull << 49));
    rx(1, frame(B, C));
    EXPECT_LT(chip.arl_lookup(C, 1), 0);
}

TEST_F(Forwarding, LearningAndAgeing) {
    chip.set_reg("SPTAGT", 0, 10);  // 10 s
    rx(1, frame(BCAST, A));
    ASSERT_GE(chip.arl_lookup(A, 1), 0);
    int idx = chip.arl_lookup(A, 1);
    chip.set_arl_entry(100, sim::SwitchChip::ArlEntry{sim::SwitchChip::arl_make(C, 4, true), 1});
    tb.advance_ticks(1000);  // first sweep clears the age bit
    chip.run_timers();
    EXPECT_GE(chip.arl_lookup(A, 1), 0);
    EXPECT_FALSE((chip.arl_entry(idx).entry >> 55) & 1);
    rx(1, frame(BCAST, A));  // traffic refreshes it
    tb.advance_ticks(1000);
    chip.run_timers();
    EXPECT_GE(chip.arl_lookup(A, 1), 0);
    tb.advance_ticks(2000);  // two sweeps without traffic
    chip.run_timers();
    EXPECT_LT(chip.arl_lookup(A, 1), 0);
    EXPECT_TRUE(chip.arl_entry(100).valid());  // static entries stay
    // An address that moves is learnt on its new port.
    rx(1, frame(BCAST, B));
    rx(2, frame(BCAST, B));
    EXPECT_EQ(chip.arl_entry(chip.arl_lookup(B, 1)).port(), 2u);
    EXPECT_EQ(chip.counter(2, "RXSACHANGES"), 1u);
    // Age time 0: no ageing.
    chip.set_reg("SPTAGT", 0, 0);
    tb.advance_ticks(100000);
    chip.run_timers();
    EXPECT_GE(chip.arl_lookup(B, 1), 0);
}

TEST_F(Forwarding, IndependentLearningKeysByVlan) {
    chip.set_reg("VLAN_CTRL0", 0, 0x80 | 0x60);
    vlan(10, 0x07FFFFFF, 0);
    vlan(20, 0x07FFFFFF, 0);
    rx(1, frame(BCAST, A, 10));
    EXPECT_GE(chip.arl_lookup(A, 10), 0);
    EXPECT_LT(chip.arl_lookup(A, 20), 0);
    EXPECT_EQ(rx(2, frame(A, B, 10)), (std::set<unsigned>{1}));
    EXPECT_EQ(rx(2, frame(A, B, 20)).size(), 25u);  // unknown in VLAN 20: flooded
}

TEST_F(Forwarding, FramesForTheCpu) {
    Bytes bpdu = frame(BPDU, A, -1, 0x0026);
    // Reset state: no management port, the BPDU floods like any multicast.
    EXPECT_EQ(rx(1, bpdu), all_but({1}));
    managed();
    EXPECT_EQ(rx(1, bpdu), (std::set<unsigned>{24}));
    ASSERT_EQ(cpu.size(), 1u);
    const Bytes& t = cpu[0];
    ASSERT_EQ(t.size(), 60u + 6 + 4);
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 12), Bytes(bpdu.begin(), bpdu.begin() + 12));
    EXPECT_EQ(Bytes(t.begin() + 12, t.begin() + 18), (Bytes{0x88, 0x74, 0x00, 60, 0x00, 0x01}));  // length 60, port 1
    EXPECT_EQ(Bytes(t.begin() + 18, t.end() - 4), Bytes(bpdu.begin() + 12, bpdu.end()));
    uint32_t fcs = crc32(t.data(), t.size() - 4);
    EXPECT_EQ(Bytes(t.end() - 4, t.end()),
              (Bytes{uint8_t(fcs), uint8_t(fcs >> 8), uint8_t(fcs >> 16), uint8_t(fcs >> 24)}));
    // From a blocked port too; dropped when BPDUs are not taken.
    chip.set_reg("TH_PCTL", 3, 2u << 5);
    EXPECT_EQ(rx(3, bpdu), (std::set<unsigned>{24}));
    chip.set_reg("GMNGCFG", 0, 0x80);
    EXPECT_TRUE(rx(1, bpdu).empty());
    // Other reserved addresses (slow protocols) only when passed to the CPU.
    Bytes lacp = frame(0x0180C2000002ull, A, -1, 0x8809);
    EXPECT_TRUE(rx(1, lacp).empty());
    chip.set_reg("SPECIAL_MNGT", 0, 0x01);
    EXPECT_EQ(rx(1, lacp), (std::set<unsigned>{24}));
    // IGMP when snooping traps it.
    Bytes igmp = frame(0x01005E000001ull, A);
    igmp[14] = 0x45, igmp[23] = 2;
    EXPECT_EQ(rx(1, igmp).count(24), 1u);  // flooded, the management port takes multicast floods
    EXPECT_GT(rx(1, igmp).size(), 1u);
    chip.set_reg("GMNGCFG", 0, 0x88);
    EXPECT_EQ(rx(1, igmp), (std::set<unsigned>{24}));
    // Broadcasts reach the CPU only while it takes them.
    EXPECT_EQ(rx(1, frame(BCAST, A)).count(24), 1u);
    chip.set_reg("MII_PCTL", 0, 0x18);
    EXPECT_EQ(rx(1, frame(BCAST, A)).count(24), 0u);
    // The table sends an address to port 24.
    chip.set_arl_entry(chip.arl_bucket(C, 1) * 2, sim::SwitchChip::ArlEntry{sim::SwitchChip::arl_make(C, 24, true), 1});
    EXPECT_EQ(rx(1, frame(C, A)), (std::set<unsigned>{24}));
}

TEST_F(Forwarding, FramesFromTheCpu) {
    managed();
    rx(2, frame(BCAST, B));
    auto send = [&](uint32_t tag, const Bytes& f) {
        Bytes t(f.begin(), f.begin() + 12);
        t.insert(t.end(), {0x88, 0x74, uint8_t(tag >> 24), uint8_t(tag >> 16), uint8_t(tag >> 8), uint8_t(tag)});
        t.insert(t.end(), f.begin() + 12, f.end());
        uint32_t fcs = crc32(t.data(), t.size());
        for (int i = 0; i < 4; ++i) t.push_back(uint8_t(fcs >> (8 * i)));
        sent.clear();
        cpu.clear();
        chip.mgmt_receive(t.data(), t.size(), true);
        std::set<unsigned> s;
        for (auto& [p, v] : sent) s.insert(p);
        return s;
    };
    const uint64_t CPU = 0x001018583602ull;
    // Directed: exactly the tag's ports, as given, also out of a blocked port.
    chip.set_reg("TH_PCTL", 5, 2u << 5);
    Bytes bpdu = frame(BPDU, CPU, -1, 0x0026);
    EXPECT_EQ(send(0x60000000u | (1u << 5) | (1u << 7) | (1u << 24), bpdu), (std::set<unsigned>{5, 7}));
    EXPECT_EQ(sent[5][0], bpdu);
    // Opcode 0: the address table decides, and the CPU's address is learnt on port 24.
    EXPECT_EQ(send(0, frame(B, CPU)), (std::set<unsigned>{2}));
    EXPECT_EQ(rx(2, frame(CPU, B)), (std::set<unsigned>{24}));
    EXPECT_EQ(cpu[0][17], 2);  // source port in the tag
    EXPECT_EQ(chip.counter(24, "RXUNICASTPKTS"), 1u);
}

TEST_F(Forwarding, PortSecurity) {
    // Dynamic, at most two addresses on port 1.
    chip.set_reg("MAC_SEC_CON0", 0, 6u << 3);
    chip.set_reg("PORT_MAX_LEARN", 1, 2);
    EXPECT_FALSE(rx(1, frame(BCAST, A)).empty());
    EXPECT_FALSE(rx(1, frame(BCAST, B)).empty());
    EXPECT_TRUE(rx(1, frame(BCAST, C)).empty());
    EXPECT_FALSE(rx(1, frame(BCAST, A)).empty());  // known addresses still pass
    EXPECT_EQ(chip.reg("PORT_SA_CNT", 1), 2u);
    uint8_t pulse[4] = {0x02, 0, 0, 0};
    chip.reg_write(0x41, 0x14, pulse, 4);  // SW_SA_CNT_RST of port 1
    EXPECT_EQ(chip.reg("PORT_SA_CNT", 1), 0u);
    // Static accept: only the port's secure addresses.
    chip.set_reg("MAC_SEC_CON0", 0, 4u << 6);  // port 2
    chip.mem_write(sim::SwitchChip::kMemStsec + 2 * 24 + 5, (1ull << 48) | B);
    EXPECT_FALSE(rx(2, frame(BCAST, B)).empty());
    EXPECT_TRUE(rx(2, frame(BCAST, C)).empty());
    // Static reject: the secure addresses are refused; violations to the CPU on request.
    chip.set_reg("MAC_SEC_CON0", 0, 5u << 6);
    EXPECT_TRUE(rx(2, frame(BCAST, B)).empty());
    EXPECT_FALSE(rx(2, frame(BCAST, C)).empty());
    managed();
    chip.set_reg("SPECIAL_MNGT", 0, 0x10);
    EXPECT_EQ(rx(2, frame(BCAST, B)), (std::set<unsigned>{24}));
}

TEST_F(Forwarding, IngressRateAndStormLimits) {
    // 64 kbit/s with a 48 KB bucket, every packet type counted; the frozen
    // clock never refills, so exactly the bucket passes.
    chip.set_reg("COMM_IRC_CON", 0, 0x3F);
    chip.set_reg("PORT_IRC_CON", 1, (1u << 22) | 1);
    int passed = 0;
    for (int i = 0; i < 1000; ++i) passed += !rx(1, frame(BCAST, A)).empty();
    EXPECT_EQ(passed, 48 * 1024 / 64);
    tb.advance_ticks(100);  // one second refills 8,000 bytes
    passed = 0;
    for (int i = 0; i < 1000; ++i) passed += !rx(1, frame(BCAST, A)).empty();
    EXPECT_EQ(passed, 8000 / 64);
    // Storm control on port 2: broadcasts only, unicast unaffected.
    chip.set_reg("PORT_IRC_CON", 2, (1u << 22) | (1u << 11) | 254);
    chip.set_reg("MCAST_SUP0", 0, 0xCull << 8);  // SUP and BCAST of port 2
    passed = 0;
    for (int i = 0; i < 1000; ++i) passed += !rx(2, frame(BCAST, B)).empty();
    EXPECT_EQ(passed, 768);
    EXPECT_FALSE(rx(2, frame(A, B)).empty());
    EXPECT_EQ(chip.counter(2, "RXDROPPKTS"), 1000u - 768);
    // Egress limit on port 3.
    chip.set_reg("PORT_ERC_CON", 3, (1u << 11) | 1);
    passed = 0;
    for (int i = 0; i < 1000; ++i) passed += rx(4, frame(BCAST, C)).count(3);
    EXPECT_EQ(passed, 768);
    EXPECT_EQ(chip.counter(3, "TXDROPPKTS"), 1000u - 768);
}

// An IPv4 frame (unicast to a learnt address) with the given TOS byte.
Bytes ip_frame(uint64_t da, uint64_t sa, uint8_t tos, int vid = -1, unsigned prio = 0) {
    Bytes b = frame(da, sa, vid, 0x0800, prio);
    const size_t ip = vid >= 0 ? 18 : 14;
    b[ip] = 0x45;
    b[ip + 1] = tos;
    return b;
}

TEST_F(Forwarding, QosCountersCountTheSelectedQueue) {
    rx(2, frame(BCAST, B));  // B learnt on port 2
    chip.set_reg("QOS_TCI_TH", 0, 0x0003);            // priority 0 -> queue 3, others 0
    chip.set_reg("QOS_DIFF_DSCP2", 0, 1ull << 28);    // DSCP 46 -> queue 1
    chip.set_reg("QOS_D_TOS_TH", 0, 2ull << 10);      // precedence 5 -> queue 2
    chip.set_reg("QOS_TOS_DIF_EN", 0, 1u << 1);       // port 1 classifies by the IP header
    const struct {
        const char* what;
        unsigned in;
        Bytes f;
        unsigned tos_sel;
        unsigned queue;
    } cases[] = {
        {"DSCP 46 on a DSCP port", 1, ip_frame(B, A, 46 << 2), 0, 1},
        {"DSCP 0 on a DSCP port", 1, ip_frame(B, A, 0), 0, 0},
        {"precedence 5 with the precedence map", 1, ip_frame(B, A, 46 << 2), 1, 2},
        {"not IP: by priority 0", 1, frame(B, A, -1, 0x0806), 0, 3},
        {"IP on a port without IP classification", 3, ip_frame(B, C, 46 << 2), 0, 3},
        {"priority-tagged, priority 5", 3, ip_frame(B, C, 0, 0, 5), 0, 0},
    };
    for (const auto& c : cases) {
        chip.set_reg("QOS_TOS_DIF_CTL", 0, c.tos_sel);
        for (unsigned sel = 0; sel < 4; ++sel) {
            chip.set_reg("QOS_MIB_QUE_SEL", 0, sel);
            const uint64_t pkts = chip.counter(2, "TXQOSPKTS"), octets = chip.counter(2, "TXQOSOCTETS");
            ASSERT_EQ(rx(c.in, c.f), std::set<unsigned>{2}) << c.what;
            EXPECT_EQ(chip.counter(2, "TXQOSPKTS") - pkts, sel == c.queue ? 1u : 0u) << c.what << ", queue " << sel;
            EXPECT_EQ(chip.counter(2, "TXQOSOCTETS") - octets, sel == c.queue ? 64u : 0u) << c.what;
        }
    }
}

TEST_F(Forwarding, MulticastTableAndOversize) {
    const uint64_t G = 0x01005E010203ull;
    chip.set_reg("NEW_CONTROL", 0, 0x01);
    chip.set_arl_entry(chip.arl_bucket(G, 1) * 2,
                       sim::SwitchChip::ArlEntry{(1ull << 63) | (1ull << 62) | (5ull << 48) | G, 1});
    chip.mem_write(sim::SwitchChip::kMemMarlPbmp + 2, (1ull << 57) | ((uint64_t((1u << 7) | (1u << 8))) << 30));
    EXPECT_EQ(rx(1, frame(G, A)), (std::set<unsigned>{7, 8}));
    // Unknown multicast with the forward map on.
    chip.set_reg("NEW_CONTROL", 0, 0x81);
    chip.set_reg("MLF_DROP_MAP", 0, 1u << 9);
    EXPECT_EQ(rx(1, frame(0x01005E7F0000ull, A)), (std::set<unsigned>{9}));
    Bytes big = frame(B, A);
    big.resize(1515);
    EXPECT_TRUE(rx(1, big).empty());
    EXPECT_EQ(chip.counter(1, "RXOVERSIZEPKTS"), 1u);
}

// One rule at a time, from the chip's reset state: each case writes its
// registers and injects one frame; the first case of each group is the
// positive control the others differ from by one register or one field.
TEST_F(Forwarding, SingleRulesOfEachStage) {
    struct Reg {
        const char* name;
        unsigned inst;
        uint64_t value;
    };
    // Frames a rule singles out.
    auto ipv4 = [](uint64_t da, uint8_t proto, uint16_t dport) {
        Bytes f = frame(da, A);
        f[14] = 0x45, f[23] = proto;  // version 4, 20-byte header
        f[36] = uint8_t(dport >> 8), f[37] = uint8_t(dport);
        return f;
    };
    const Bytes plain = frame(BCAST, A);
    const Bytes dhcp = ipv4(BCAST, 17, 67), other_udp = ipv4(BCAST, 17, 53);
    const uint64_t unauth = (1ull << 50) | (1ull << 49);
    std::set<unsigned> flood = all_but({1}), flood_cpu = flood, to_cpu = {24}, none = {};
    flood_cpu.insert(24);  // floods reach the CPU once it is the frame management port
    const std::vector<Reg> mgmt = {{"SWMODE", 0, 0x03}, {"GMNGCFG", 0, 0x82}, {"MII_PCTL", 0, 0x1C}};
    struct Case {
        const char* what;
        std::vector<Reg> regs;
        Bytes frame;
        std::set<unsigned> want;
        bool managed = false;
        uint32_t vlan10 = 0;  // members of VLAN 10, when it is set up
    } cases[] = {
        // Filter: forwarding enable, source and destination addresses.
        {"forwarding on by strap", {}, plain, flood},
        {"strap and software switch off", {{"STRAP_STS", 0, 0x03}}, plain, none},
        {"software switch on", {{"STRAP_STS", 0, 0x03}, {"SWMODE", 0, 0x02}}, plain, flood},
        {"group source address", {}, frame(BCAST, 0x010000000001ull), none},
        {"all-zero destination floods", {}, frame(0, A), flood},
        {"all-zero destination dropped", {{"SPECIAL_MNGT", 0, 0x08}}, frame(0, A), none},
        // Filter: the VLAN ingress check that hands non-members to the CPU.
        {"non-member to the CPU", {{"VLAN_CTRL0", 0, 0x80}, {"VLAN_CTRL4", 0, 0xC0}}, frame(BCAST, A, 10), to_cpu, true, 0x0C},
        {"non-member forwarded", {{"VLAN_CTRL0", 0, 0x80}}, frame(BCAST, A, 10), {2, 3}, true, 0x0C},
        // 802.1X: what the global control lets through an unauthorised port.
        {"unauthorised, DHCP refused", {{"PORT_EAP_CON", 1, unauth}}, dhcp, none},
        {"unauthorised, DHCP let through", {{"PORT_EAP_CON", 1, unauth}, {"EAP_GLO_CON", 0, 1u << 23}}, dhcp, flood},
        {"unauthorised, other UDP refused", {{"PORT_EAP_CON", 1, unauth}, {"EAP_GLO_CON", 0, 1u << 23}}, other_udp, none},
        {"unauthorised, own address let through",
         {{"PORT_EAP_CON", 1, unauth | (1ull << 48) | B}}, frame(B, A), flood},
        {"unauthorised, 01-80-c2-00-00-10 let through",
         {{"PORT_EAP_CON", 1, unauth}, {"EAP_GLO_CON", 0, 1u << 4}}, frame(0x0180C2000010ull, A), flood},
        {"unauthorised, 01-80-c2-00-00-23 let through",
         {{"PORT_EAP_CON", 1, unauth}, {"EAP_GLO_CON", 0, 1u << (5 + 3)}}, frame(0x0180C2000023ull, A), flood},
        {"unauthorised, 01-80-c2-00-00-24 refused",
         {{"PORT_EAP_CON", 1, unauth}, {"EAP_GLO_CON", 0, 1u << (5 + 3)}}, frame(0x0180C2000024ull, A), none},
        // Port security mode 7: only sources the table has on the port.
        {"source match, unknown source", {{"MAC_SEC_CON0", 0, 7u << 3}}, plain, none},
        // Trap to the CPU.
        {"GVRP floods", {}, frame(0x0180C2000021ull, A), flood_cpu, true},
        {"GVRP to the CPU", {{"VLAN_CTRL4", 0, 0x20}}, frame(0x0180C2000021ull, A), to_cpu, true},
        {"GMRP to the CPU", {{"VLAN_CTRL4", 0, 0x10}}, frame(0x0180C2000020ull, A), to_cpu, true},
        {"pause address, not a pause frame", {{"SPECIAL_MNGT", 0, 0x01}}, frame(0x0180C2000001ull, A), none, true},
        {"IGMP by address", {{"GMNGCFG", 0, 0x86}}, ipv4(0x01005E000001ull, 2, 0), to_cpu, true},
        {"IGMP by address, other destination", {{"GMNGCFG", 0, 0x86}}, ipv4(0x01005F000001ull, 2, 0), flood_cpu,
         true},
        // Look-up: multiport addresses and the unknown-unicast map.
        {"multiport address", {{"GARLCFG", 0, 0x10}, {"GRPADDR1", 0, 0x0100CC000001ull}, {"PORTVEC1", 0, 0x30}},
         frame(0x0100CC000001ull, A), {4, 5}},
        {"second multiport address",
         {{"GARLCFG", 0, 0x10}, {"GRPADDR2", 0, 0x0100CC000002ull}, {"PORTVEC2", 0, 0x300}},
         frame(0x0100CC000002ull, A), {8, 9}},
        {"multiport addresses off",
         {{"GRPADDR1", 0, 0x0100CC000001ull}, {"PORTVEC1", 0, 0x30}}, frame(0x0100CC000001ull, A), flood},
        {"unknown unicast map", {{"NEW_CONTROL", 0, 0x40}, {"ULF_DROP_MAP", 0, 0x804}}, frame(B, A), {2, 11}},
    };
    for (auto& c : cases) {
        chip.reset();
        SetUp();
        if (c.managed)
            for (auto& r : mgmt) chip.set_reg(r.name, r.inst, r.value);
        for (auto& r : c.regs) chip.set_reg(r.name, r.inst, r.value);
        if (c.vlan10) vlan(10, c.vlan10, 0);
        EXPECT_EQ(rx(1, c.frame), c.want) << c.what;
    }
}

TEST_F(Forwarding, MacEndsRuntsAndPauseFrames) {
    Bytes runt = frame(BCAST, A);
    runt.resize(13);
    EXPECT_TRUE(rx(1, runt).empty());
    EXPECT_EQ(chip.counter(1, "RXFRAGMENTS"), 1u);
    Bytes pause = frame(0x0180C2000001ull, A, -1, 0x8808);
    EXPECT_TRUE(rx(1, pause).empty());
    EXPECT_EQ(chip.counter(1, "RXPAUSEPKTS"), 1u);
    EXPECT_EQ(chip.counter(1, "RXDROPPKTS"), 0u);
    // Positive control: the same address with another type is a frame like others.
    EXPECT_EQ(rx(1, frame(0x0180C2000001ull, A)), all_but({1}));
    EXPECT_EQ(chip.counter(1, "RXFRAGMENTS") + chip.counter(1, "RXPAUSEPKTS"), 2u);
}

TEST_F(Forwarding, ReservedMulticastToTheCpuFollowsTheVlanTaggingOnRequest) {
    managed();
    chip.set_reg("SPECIAL_MNGT", 0, 0x01);
    chip.set_reg("VLAN_CTRL0", 0, 0x80);
    vlan(1, 0x07FFFFFF, 0);  // every port tagged in VLAN 1
    const Bytes lacp = frame(0x0180C2000002ull, A, -1, 0x8809);
    ASSERT_EQ(rx(1, lacp), (std::set<unsigned>{24}));
    EXPECT_EQ(cpu[0].size(), 60u + 6 + 4);  // unchanged
    chip.set_reg("VLAN_CTRL1", 0, 0x02);
    ASSERT_EQ(rx(1, lacp), (std::set<unsigned>{24}));
    ASSERT_EQ(cpu[0].size(), 64u + 6 + 4);
    EXPECT_EQ(Bytes(cpu[0].begin() + 18, cpu[0].begin() + 22), (Bytes{0x81, 0x00, 0x00, 0x01}));
}

TEST_F(Forwarding, IngressMirrorFilterComparesTheUpperAddressBytes) {
    rx(2, frame(BCAST, B));  // B behind port 2, so the capture port is not among the destinations
    chip.set_reg("MIRCAPCTL", 0, (1ull << 31) | (1u << 6));
    chip.set_reg("IGMIRMAC", 0, 0x0200000000FFull);  // only 02-00-00 counts
    const uint64_t other = 0x0A0000000001ull;
    struct Case {
        uint64_t ctl;
        uint64_t sa;
        bool mirrored;
    } cases[] = {
        {1u << 1, other, true},                  // no filter
        {(2u << 30) | (1u << 1), A, true},       // source 02-00-00-...
        {(2u << 30) | (1u << 1), other, false},  // another source
        {(1u << 30) | (1u << 1), other, true},   // destination B is 02-00-00-...
        {2u << 30, A, false},                    // port 1 not mirrored
    };
    for (auto& c : cases) {
        chip.set_reg("IGMIRCTL", 0, c.ctl);
        std::set<unsigned> want = {2};
        if (c.mirrored) want.insert(6);
        EXPECT_EQ(rx(1, frame(B, c.sa)), want) << std::hex << c.ctl << " " << c.sa;
    }
    EXPECT_EQ(sent[2][0], frame(B, A));
    // The divider mirrors one frame in three.
    chip.set_reg("IGMIRCTL", 0, (1u << 29) | (1u << 1));
    chip.set_reg("IGMIRDIV", 0, 3);
    int copies = 0;
    for (int i = 0; i < 9; ++i) copies += static_cast<int>(rx(1, frame(B, A)).count(6));
    EXPECT_EQ(copies, 3);
}

TEST_F(Forwarding, ShortManagementTagIsAnOrdinaryFrame) {
    managed();
    // 0x8874 after the addresses but too short for the tag: the address
    // table forwards it like any frame from the CPU, nothing is read past its end.
    Bytes f = frame(BCAST, 0x001018583602ull, -1, 0x8874);
    f.resize(16);
    sent.clear();
    chip.mgmt_receive(f.data(), f.size(), false);
    std::set<unsigned> s;
    for (auto& [p, v] : sent) s.insert(p);
    EXPECT_EQ(s, all_but({}));
    EXPECT_EQ(sent[1][0], f);
}

}  // namespace
