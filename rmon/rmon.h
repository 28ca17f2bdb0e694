// The RMON probe as the system core calls it.
#pragma once
#include "core/settings.h"

// ---- stand-in start
void rmon_init();
int rmon_serializer(int op, const serialize_access* access);
