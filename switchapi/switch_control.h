// Switch API: unit-wide and per-port switch controls (copy-to-CPU controls
// in the chip's trap mask, denial-of-service protection).
#pragma once
#include <cstdint>

#include "switchapi/dispatch.h"

// Control types used on this chip (the value is the control's position in
// the list of 222 controls).
enum bcm_switch_control_t : int {
    bcmSwitchDosAttackToCpu = 50,
    bcmSwitchDosAttackSipEqualDip = 51,
    bcmSwitchDosAttackMinTcpHdrSize = 52,
    bcmSwitchDosAttackV4FirstFrag = 53,
    bcmSwitchDosAttackTcpFlags = 54,
    bcmSwitchDosAttackL4Port = 55,
    bcmSwitchDosAttackTcpFrag = 56,
    bcmSwitchDosAttackIcmp = 57,
    bcmSwitchDosAttackTcpHdrPartial = 67,
    bcmSwitchDosAttackPingFlood = 68,
    bcmSwitchDosAttackSynFlood = 69,
    bcmSwitchDosAttackTcpSmurf = 70,
    bcmSwitchMldPktToCpu = 87,
    bcmSwitchIgmpToCPU = 180,
    bcmSwitchBpduToCPU = 181,
    bcmSwitch8021xToCPU = 182,
    bcmSwitchBcstToCPU = 183,
    bcmSwitchControlCount = 222,
};

// Trap mask bits of drv_trap_set / drv_trap_get.
enum : uint32_t {
    DRV_SWITCH_TRAP_IGMP = 0x0002,
    DRV_SWITCH_TRAP_BPDU1 = 0x0040,
    DRV_SWITCH_TRAP_8021X = 0x0800,
    DRV_SWITCH_TRAP_BCST = 0x2000,
    DRV_SWITCH_TRAP_MLD = 0x8000,
};

int bcm_switch_control_set(int unit, bcm_switch_control_t type, int arg);
int bcm_switch_control_get(int unit, bcm_switch_control_t type, int* arg);
int bcm_switch_control_port_set(int unit, bcm_port_t port, bcm_switch_control_t type, int arg);
int bcm_switch_control_port_get(int unit, bcm_port_t port, bcm_switch_control_t type, int* arg);

int bcm_robo_switch_control_set(int unit, bcm_switch_control_t type, int arg);
int bcm_robo_switch_control_get(int unit, bcm_switch_control_t type, int* arg);
int bcm_robo_switch_control_port_set(int unit, bcm_port_t port, bcm_switch_control_t type, int arg);
int bcm_robo_switch_control_port_get(int unit, bcm_port_t port, bcm_switch_control_t type, int* arg);

int _bcm_robo_dos_rule_set(int unit, bcm_port_t port, bcm_switch_control_t type, int arg);
int _bcm_robo_dos_rule_get(int unit, bcm_port_t port, bcm_switch_control_t type, int* arg);
int _bcm_robo_dos_hw_set(int unit, bcm_switch_control_t type, int arg);
int _bcm_robo_dos_hw_get(int unit, bcm_switch_control_t type, int* arg);

// Tests: the protection table back to empty and the header size to 5.
void bcm_robo_dos_reset();
