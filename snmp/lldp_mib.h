// The four LLDP MIB modules ("lldpMIB", "lldpXdot1MIB", "lldpXdot3MIB",
// "lldpXMedMIB") as the rest of the firmware sees them: no net-snmp types.
#pragma once

// Hands the modules' registrations to the agent's module list (their rows
// are hooked); the agent runs them on its thread.
void lldpmib_hooks_set();

// The registrations themselves (agent thread): each registers its
// variables and allocates its request block.
void lldpmib_init();
void lldpmib_dot1_init();
void lldpmib_dot3_init();
void lldpmib_med_init();
