// Log modules of the network services (the log's module table names them).
#pragma once
#include <cstdint>

constexpr uint32_t LOG_NETWORK = 38;  // "NETWORK"
constexpr uint32_t LOG_TIME = 65;     // "TIME"
constexpr uint32_t LOG_SNTP = 66;     // "SNTP"
