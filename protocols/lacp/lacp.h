// Link aggregation as the start-up and the settings items call it.
#pragma once
#include "core/settings.h"

struct LamPortInfo;

// The "trunk" item.
int trunk_serializer(int op, const serialize_access* a);

// ---- stand-in start
void FE_LamInit();
void FE_LamRestoreConfig();
int FE_LamGetPortInfo(int port_index, LamPortInfo* info);
int FL_LamConfigHandler(int op, const serialize_access* access);
