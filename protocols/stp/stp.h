// The spanning-tree engines as the start-up and the settings registry call them.
#pragma once
#include "core/settings.h"

void FE_Rstp_ModuleInit();
int FL_RstpConfigHandler(int op, const serialize_access* access);

// ---- stand-in start
void FE_Mstp_ModuleInit();
int FL_MstpConfigHandler(int op, const serialize_access* access);
int FL_MstpExtendConfigHandler(int op, const serialize_access* access);
