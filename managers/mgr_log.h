// Log modules of the feature managers (the log's module table names them).
#pragma once
#include <cstdint>

constexpr uint32_t LOG_VLAN = 51;  // "VLAN"
constexpr uint32_t LOG_MODULE_PORT = 52;
constexpr uint32_t LOG_MODULE_L2 = 53;
constexpr uint32_t LOG_MODULE_AGING = 57;
constexpr uint32_t LOG_MODULE_TRUNKING = 58;
constexpr uint32_t LOG_MODULE_MACGUARD = 64;
constexpr uint32_t LOG_MODULE_LOCKPORT = 67;
