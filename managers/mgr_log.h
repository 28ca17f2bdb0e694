// Log modules of the feature managers (the log's module table names them).
#pragma once
#include <cstdint>

#include "core/log.h"

constexpr uint32_t LOG_VLAN = LOG_MODULE_VLAN;
