// Inside platform/: the host half of the lab TAP (kept apart from the
// stack's headers, whose interface flags clash with the host's).
#pragma once
#include <cstddef>

// Creates the TAP in the current namespace: its descriptor, or -1 with the
// reason in `error`.
int plat_lab_tap_open(const char* ifname, char* error, size_t size);
