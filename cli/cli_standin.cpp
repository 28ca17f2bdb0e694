// Stand-in of the SSH server until it lands; this file goes in the commit
// that brings it, so the two can never both link. The server starts
// nothing; the SSH switch cannot be set.
#include "cli/cli.h"

void sshd_start() {}
int sshd_enable_set(uint8_t) { return CLI_E_UNAVAILABLE; }
uint8_t sshd_enable_get() { return 0; }
