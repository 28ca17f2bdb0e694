// The 802.1X authenticator as the start-up and the settings registry call it.
#pragma once
#include "core/settings.h"

// ---- stand-in start
void FE_Dot1X_Init();
int FL_Dot1X_ConfigHandler(int op, const serialize_access* access);
