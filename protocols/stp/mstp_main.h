// What the MSTP engine's files share of its life and port facts.
#pragma once
#include <cstdint>

extern int32_t VG_MstpDefaultGroup;

void FL_SetDefaults();
void FE_PortStateChange(int port, int state);
void FE_PortSpeedChange(int port, int speed, int duplex);
void FL_MstpPortLinkChange(int port, int link);
void FL_MstpPollPortStatus(int mask);
void FL_MstpRestartPorts();
