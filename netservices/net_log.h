// Log modules of the network services (the log's module table names them).
#pragma once
#include <cstdint>

#include "core/log.h"

constexpr uint32_t LOG_NETWORK = LOG_MODULE_NETWORK;
constexpr uint32_t LOG_TIME = LOG_MODULE_TIME;
constexpr uint32_t LOG_SNTP = LOG_MODULE_SNTP;
