// The product board's factory-defaults blob in the RAM medium's format: a
// u32 total length, then every item that has data in the blob, in registry
// order, each in a slot of its size (strings one byte more).
#pragma once
#include <cstdint>

// Builds the blob once for the current board (N from board_info) and
// answers it with its size; null when memory is short.
uint8_t* factory_defaults_blob(uint32_t* size);
