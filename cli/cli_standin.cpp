// Stand-ins of the telnet and SSH servers until they land; this file goes in
// the commit that brings them, so the two can never both link. The servers
// start nothing; the SSH switch cannot be set.
#include "cli/cli.h"

void telnetd_start() {}
void sshd_start() {}
int sshd_enable_set(uint8_t) { return CLI_E_UNAVAILABLE; }
uint8_t sshd_enable_get() { return 0; }
