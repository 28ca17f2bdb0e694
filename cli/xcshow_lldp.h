// The LLDP forms of the global-mode "show" command: per-port counters, the
// switch's own advertised data, the neighbour table and one neighbour in
// full. They only read the LLDP agent.
#pragma once
#include <cstddef>

#include "cli/xcmd.h"

int xcshow_lldp_statistic(xcmd_ctx* ctx);
int xcshow_lldp_local(xcmd_ctx* ctx);
int xcshow_lldp_msap(xcmd_ctx* ctx);
int xcshow_lldp_msap_entry(xcmd_ctx* ctx);

// A text a neighbour sent, made safe for the operator's terminal: at most
// `max` bytes of `bytes` up to its first NUL, every byte outside printable
// ASCII written as '?'. `out` holds max + 1 bytes.
void xc_safe_text(const void* bytes, size_t max, char* out);
