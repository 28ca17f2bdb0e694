// CPU-port rate protection: the thread "impprot" moves the CPU port's egress
// limit between three rates by the load toward the CPU; and the link-state
// override that link scan writes on every link change.
#pragma once

// States of the protection: the rate applied.
enum : int { SOC_IMP_PROT_MAX = 0, SOC_IMP_PROT_MIDDLE = 1, SOC_IMP_PROT_MIN = 2 };

int soc_imp_prot_init(int unit);
// -4 unless 0 <= minimum <= middle <= maximum; the rate of the current
// state is applied at once.
int soc_imp_prot_set(int unit, int min_rate, int middle_rate, int max_rate);
void soc_imp_prot_show();
// The CPU MAC reported an error: the minimum rate, at once.
int soc_imp_prot_mac_error();
// Stops the protection thread when it runs for this unit.
int soc_imp_prot_detach(int unit);
// The current state (SOC_IMP_PROT_*), for diagnostics.
int soc_imp_prot_state_get();

int soc_port_link_override_set(int unit, int link, int port);
