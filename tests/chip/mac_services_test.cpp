// Ageing timer, special MAC addresses, the per-port secure address table,
// mirroring and the 802.1X global set-up against the switch chip model.
#include <gtest/gtest.h>

#include <cstring>

#include "chip/drv_services.h"
#include "chip/port.h"
#include "chip/soc_error.h"
#include "tests/chip/unit_fixture.h"

namespace {

// Calls each service through the driver and then reads the chip model's registers, so a set and a
// get that err in the same way are still caught. Getters are checked against the same values where
// a test uses them. Secure entries are counted by secure_count, which walks a port's slots with
// driver memory reads. Steps inside a test build on each other: a refused call is judged by
// whether the value left by the last accepted call is still there.
class MacServicesTest : public unittest::UnitTest {
protected:
    // Secure entries of a port that hold an address.
    int secure_count(int port) {
        // A port owns 24 consecutive slots, so port 3 covers indexes 72 to 95 and port 23 ends at
        // 575.
        int n = 0;
        for (int i = 0; i < 24; i++) {
            uint32_t e[3] = {0, 0, 0}, valid[2] = {0, 0};
            // EXPECT is needed here because a fatal ASSERT returns without a value, which a
            // function returning int does not allow.
            EXPECT_EQ(drv_mem_read(0, DRV_MEM_SECMAC, uint32_t(port * 24 + i), 1, e), 0);
            drv_mem_field_get(0, DRV_MEM_SECMAC, 0x10007, e, valid);
            n += valid[0] ? 1 : 0;
        }
        return n;
    }
};

TEST_F(MacServicesTest, AgeTimer) {
    // Starting at 9 shows that the getter really writes both results, since neither expected value
    // is 9.
    uint32_t en = 9, age = 9;
    EXPECT_EQ(drv_age_timer_set(0, 1, 600), 0);
    EXPECT_EQ(chip().reg("SPTAGT"), 600u);
    EXPECT_EQ(drv_age_timer_get(0, &en, &age), 0);
    EXPECT_EQ(en, 1u);
    EXPECT_EQ(age, 600u);
    // Disabling stores 0 instead of keeping 600, so the getter afterwards has no old age to
    // report.
    EXPECT_EQ(drv_age_timer_set(0, 0, 600), 0);
    EXPECT_EQ(chip().reg("SPTAGT"), 0u);
    EXPECT_EQ(drv_age_timer_get(0, &en, &age), 0);
    EXPECT_EQ(en, 0u);
    EXPECT_EQ(age, 0u);
    // 0x100000 needs 21 bits and is refused; the register keeps the 0 from the disable above.
    EXPECT_EQ(drv_age_timer_set(0, 1, 0x100000), SOC_E_PARAM);
    EXPECT_EQ(chip().reg("SPTAGT"), 0u);
}

TEST_F(MacServicesTest, Mirroring) {
    EXPECT_EQ(drv_mirror_set(0, 1, 25, SOC_PBMP_PORT(3) | SOC_PBMP_PORT(4), SOC_PBMP_PORT(5)), 0);
    // Bit 31 is the enable and the capture port is held as a mask: port 25 gives 1 << 25 =
    // 0x2000000.
    EXPECT_EQ(chip().reg("MIRCAPCTL"), 0x80000000u | 0x2000000u);
    EXPECT_EQ(chip().reg("IGMIRCTL") & 0x7ffffff, 0x18u);
    EXPECT_EQ(chip().reg("EGMIRCTL") & 0x7ffffff, 0x20u);
    uint32_t en = 0, mport = 0;
    soc_pbmp_t in = 0, out = 0;
    EXPECT_EQ(drv_mirror_get(0, &en, &mport, &in, &out), 0);
    EXPECT_EQ(en, 1u);
    EXPECT_EQ(mport, 25u);
    EXPECT_EQ(in, SOC_PBMP_PORT(3) | SOC_PBMP_PORT(4));
    EXPECT_EQ(out, SOC_PBMP_PORT(5));

    // Disable: both masks still written, only the enable cleared.
    EXPECT_EQ(drv_mirror_set(0, 0, 0, SOC_PBMP_PORT(7), 0), 0);
    // The port argument was 0, yet the mask of port 25 stays from the first call.
    EXPECT_EQ(chip().reg("MIRCAPCTL"), 0x2000000u);
    EXPECT_EQ(chip().reg("IGMIRCTL") & 0x7ffffff, 0x80u);
    EXPECT_EQ(drv_mirror_get(0, &en, &mport, &in, &out), 0);
    EXPECT_EQ(en, 0u);
    EXPECT_EQ(mport, 0x2000000u);  // the raw capture mask

    // Out of range: refused before any write.
    EXPECT_EQ(drv_mirror_set(0, 1, 27, SOC_PBMP_PORT(3), 0), SOC_E_PARAM);
    // The capture port is valid this time; bit 27 of the ingress bitmap alone causes the refusal,
    // as ports end at 26.
    EXPECT_EQ(drv_mirror_set(0, 1, 3, soc_pbmp_t(1) << 27, 0), SOC_E_PARAM);
    EXPECT_EQ(chip().reg("IGMIRCTL") & 0x7ffffff, 0x80u);
}

TEST_F(MacServicesTest, SpecialAddresses) {
    uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    uint8_t got[6] = {};
    soc_pbmp_t value = 0;

    // Ingress mirror address keeps only its upper three bytes.
    EXPECT_EQ(drv_mac_set(0, 0, 5, mac, 0), 0);
    // The register holds the address as a 48-bit number, so shifting out 24 bits leaves bytes 00,
    // 11 and 22.
    EXPECT_EQ(chip().reg("IGMIRMAC") >> 24, 0x001122u);
    EXPECT_EQ(drv_mac_get(0, 0, 5, &value, got), 0);
    const uint8_t want5[6] = {0x00, 0x11, 0x22, 0, 0, 0};
    EXPECT_EQ(std::memcmp(got, want5, 6), 0);

    EXPECT_EQ(drv_mac_set(0, 0, 6, mac, 0), 0);
    EXPECT_EQ(chip().reg("EGMIRMAC"), 0x001122334455u);
    EXPECT_EQ(drv_mac_get(0, 0, 6, &value, got), 0);
    EXPECT_EQ(std::memcmp(got, mac, 6), 0);

    // BPDU address and a multiport address with its port vector.
    const uint8_t bpdu[6] = {0x01, 0x80, 0xc2, 0x00, 0x00, 0x01};
    EXPECT_EQ(drv_mac_set(0, 0, 1, const_cast<uint8_t*>(bpdu), 0), 0);
    EXPECT_EQ(chip().reg("BPDU_MCADDR"), 0x0180c2000001u);
    // Ports 2 and 9 give 0x4 + 0x200 = 0x204 in the port vector.
    EXPECT_EQ(drv_mac_set(0, SOC_PBMP_PORT(2) | SOC_PBMP_PORT(9), 2, mac, 0), 0);
    EXPECT_EQ(chip().reg("GRPADDR1"), 0x001122334455u);
    EXPECT_EQ(chip().reg("PORTVEC1"), 0x204u);
    EXPECT_EQ(chip().reg("GARLCFG") & 0x10, 0x10u);
    EXPECT_EQ(drv_mac_get(0, 0, 2, &value, got), 0);
    EXPECT_EQ(value, 0x204u);
    EXPECT_EQ(std::memcmp(got, mac, 6), 0);

    // 802.1X destination: the address changes, 802.1X stays on.
    chip().set_reg("PORT_EAP_CON", 3, uint64_t(1) << 50);
    EXPECT_EQ(drv_mac_set(0, SOC_PBMP_PORT(3), 4, mac, 0), 0);
    EXPECT_EQ(chip().reg("PORT_EAP_CON", 3), (uint64_t(1) << 50) | 0x001122334455u);
    // The getter takes the plain port number 3 here, while the set above took a bitmap.
    EXPECT_EQ(drv_mac_get(0, 3, 4, &value, got), 0);
    EXPECT_EQ(std::memcmp(got, mac, 6), 0);

    // Kinds 0 and 11 fall outside the accepted numbers; 7 lies within them but answers with its
    // own code.
    EXPECT_EQ(drv_mac_set(0, 0, 0, mac, 0), SOC_E_PARAM);
    EXPECT_EQ(drv_mac_set(0, 0, 11, mac, 0), SOC_E_PARAM);
    EXPECT_EQ(drv_mac_set(0, 0, 7, mac, 0), SOC_E_UNAVAIL);
}

TEST_F(MacServicesTest, SecureAddressTable) {
    uint8_t mac[6] = {0x00, 0x10, 0x18, 0x00, 0x00, 0x01};
    // The same address twice takes one entry.
    EXPECT_EQ(drv_mac_set(0, SOC_PBMP_PORT(3), 8, mac, 0), 0);
    EXPECT_EQ(drv_mac_set(0, SOC_PBMP_PORT(3), 8, mac, 0), 0);
    EXPECT_EQ(secure_count(3), 1);
    // The address ending in 1 is already stored, so 23 more fill all 24 slots.
    for (int i = 2; i <= 24; i++) {
        mac[5] = uint8_t(i);
        ASSERT_EQ(drv_mac_set(0, SOC_PBMP_PORT(3), 8, mac, 0), 0) << i;
    }
    EXPECT_EQ(secure_count(3), 24);
    mac[5] = 25;
    // A full port refuses a new address and evicts nothing.
    EXPECT_EQ(drv_mac_set(0, SOC_PBMP_PORT(3), 8, mac, 0), SOC_E_FULL);
    EXPECT_EQ(secure_count(3), 24);

    // Delete looks only at the lowest port of the bitmap.
    mac[5] = 1;
    EXPECT_EQ(drv_mac_set(0, SOC_PBMP_PORT(5), 8, mac, 0), 0);
    EXPECT_EQ(drv_mac_set(0, SOC_PBMP_PORT(3) | SOC_PBMP_PORT(5), 9, mac, 0), 0);
    EXPECT_EQ(secure_count(3), 23);
    EXPECT_EQ(secure_count(5), 1);
    // Port 3 no longer has the address; port 5 still does but is not tried, so the answer is not
    // found.
    EXPECT_EQ(drv_mac_set(0, SOC_PBMP_PORT(3) | SOC_PBMP_PORT(5), 9, mac, 0), SOC_E_NOT_FOUND);
    EXPECT_EQ(drv_mac_set(0, 0, 9, mac, 0), 0);

    // Unlike the delete, kind 10 empties every port in the bitmap, and it needs no address.
    EXPECT_EQ(drv_mac_set(0, SOC_PBMP_PORT(3) | SOC_PBMP_PORT(5), 10, nullptr, 0), 0);
    EXPECT_EQ(secure_count(3), 0);
    EXPECT_EQ(secure_count(5), 0);
    // Ports without entries: the table answers -4.
    EXPECT_EQ(drv_mac_set(0, SOC_PBMP_PORT(24), 8, mac, 0), SOC_E_PARAM);
}

TEST_F(MacServicesTest, Dot1xGlobalSetUp) {
    // Presetting 24 one bits shows that the set-up replaces the value: OR-ing 0x0c in would leave
    // 0xffffff.
    chip().set_reg("EAP_GLO_CON", 0, 0xffffff);
    EXPECT_EQ(drv_dot1x_config_set(0), 0);
    EXPECT_EQ(chip().reg("MAC_SEC_CON0") >> 48, 1u);
    EXPECT_EQ(chip().reg("MAC_SEC_CON3") & 0xffffff, 0xffffffu);
    EXPECT_EQ(chip().reg("EAP_GLO_CON"), 0x0cu);
}

}  // namespace
