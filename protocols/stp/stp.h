// The spanning-tree engines as the start-up and the settings registry call them.
#pragma once
#include "core/settings.h"

// ---- stand-in start
void FE_Rstp_ModuleInit();
void FE_Mstp_ModuleInit();
int FL_RstpConfigHandler(int op, const serialize_access* access);
int FL_MstpConfigHandler(int op, const serialize_access* access);
int FL_MstpExtendConfigHandler(int op, const serialize_access* access);
