// The LLDP agent as the start-up and the settings registry call it.
#pragma once
#include "core/settings.h"

// ---- stand-in start
void FE_LLDP_Init();
int FE_LLDP_Serializer(int op, const serialize_access* access);
