// Switch API: packet transmit.
// Until this family is built, its operations take any arguments and answer
// -16 ("Feature unavailable"), except the steps of unit initialisation,
// which answer 0; the family's own module replaces this header and
// switchapi/pending/tx.cpp.
#pragma once

int bcm_tx(int unit, ...);
int bcm_tx_init(int unit, ...);

int bcm_robo_tx(int unit, ...);
int bcm_robo_tx_init(int unit, ...);
