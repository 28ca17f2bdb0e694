// The VLAN commands' membership helpers: membership strings (one character
// per user port, '0' not a member, '1' untagged, '2' tagged, anything else
// counts as '0'), port masks (bit p-1 for user port p) and the one place
// that changes a VLAN's members for the command line.
#pragma once
#include <cstdint>

#include "lport/bcmx_lplist.h"
#include "managers/uport_map.h"

// Capacity of a membership string buffer: every user port and the end.
constexpr int VLAN_CLI_STRING_MAX = 64 + 1;

// Fills s (VLAN_CLI_STRING_MAX bytes) with VLAN vid's membership and ends
// it; every port '0' when the VLAN does not exist.
void vlan_cli_array_get(int vid, char* s);
uint64_t vlan_cli_lplist_to_mask(const bcmx_lplist_t* list);
void vlan_cli_mask_to_lplist(uint64_t mask, bcmx_lplist_t* list);
// Reads at most the board's user-port count of characters of s (up to its
// end): the member mask ('1' and '2'), the untagged mask ('1') and the mask
// of every user port; a null out is skipped.
void vlan_cli_array_to_masks(const char* s, uint64_t* members, uint64_t* untagged, uint64_t* ports);
void vlan_cli_array_to_upbmps(const char* s, upbmp* members, upbmp* untagged);
// VLAN vid gets the membership of s, VLAN 1 keeps the ports that belong to
// no other VLAN and trunks stay whole: 1 when changed, 0 when refused.
int vlan_cli_members_apply(const char* s, int vid);
