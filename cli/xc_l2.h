// The configure-mode "static-address" commands: static unicast entries of
// the MAC address table, kept by the MAC-table manager.
#pragma once
#include "cli/xcmd.h"

int xchandler_configure_static_address(int id, xcmd_ctx* ctx);
int xcgen_configure_static_address(int id, int index, xcmd_ctx* ctx);
