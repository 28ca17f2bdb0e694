// IGMP snooping as the start-up and the settings registry call it.
#pragma once
#include "core/settings.h"

// ---- stand-in start
void igmpsnoop_init();
int igmpsnoop_config_handler(int op, const serialize_access* access);
