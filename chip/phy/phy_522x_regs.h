// Registers and register access shared by the 522X driver and the Fast
// Ethernet cable tests (internal to chip/phy).
#pragma once
#include <cstdint>

namespace phy522x {

// Family members as the identifier registers give them.
enum class Member { Bcm5218, Bcm5238, Bcm5248, Bcm5324Fe, Bcm5348Fe, Other };

constexpr uint8_t kRegAuxStatus = 0x19;   // bit 2: link up
constexpr uint8_t kRegAuxMode4 = 0x1E;    // bit 3: PHY disabled
constexpr uint8_t kRegAuxMode2 = 0x1C;    // crossover mode and state
constexpr uint8_t kRegTest = 0x1F;        // shadow register set on/off
constexpr uint8_t kShadowAuxCtl = 0x10;   // bit 14: automatic crossover forced on
constexpr uint8_t kShadowAux1 = 0x14;
constexpr uint8_t kShadowCableCtl = 0x13;
constexpr uint8_t kShadowLinkLen = 0x18;  // bits 14:9: link-up length code
constexpr uint8_t kRegFeLinkLen = 0x1B;   // bits 14:12: link-up length code

constexpr uint16_t kShadowOn = 0x008B, kShadowOff = 0x000B;
constexpr uint16_t kAuxMode4Disable = 0x0008;
constexpr uint16_t kMdixModeMask = 0x1800, kMdixStraight = 0x0800, kMdixCrossed = 0x1800;
constexpr uint16_t kMdixCrossedState = 0x2000;
constexpr uint16_t kShadowForceAuto = 0x4000;

int member_get(int unit, int port, Member* m);

}  // namespace phy522x
