// The spanning-tree engines as the start-up and the settings registry call them.
#pragma once
#include "core/settings.h"
#include "protocols/stp/mstp.h"

void FE_Rstp_ModuleInit();
int FL_RstpConfigHandler(int op, const serialize_access* access);
