// The spanning-tree commands of the configure and interface modes, their
// running-configuration generators, and the VLAN-list check and writer of
// the MST instance commands.
#pragma once
#include <cstdint>

#include "cli/xcmd.h"

int xchandler_configure_spanning_tree(int id, xcmd_ctx* ctx);
int xcgen_configure_spanning_tree(int id, int index, xcmd_ctx* ctx);
int xchandler_interface_spanning_tree(int id, xcmd_ctx* ctx);
int xcgen_interface_spanning_tree(int id, int index, xcmd_ctx* ctx);

// The VLAN list of an MST instance command, read left to right within its
// `len` bytes; the first fault ends the read. The two commands that take a
// list read it in slightly different ways (the action id names the form).
enum : int {
    XC_VLIST_INSTANCE_ADD = 13,   // "mst instance add vlan <list> ..."
    XC_VLIST_INSTANCE_VLAN = 79,  // "mst vlan <id> <list> add|delete"
};
enum : int {
    XC_VLIST_OK = 0,
    XC_VLIST_SHAPE = 1,           // a ',' or '-' out of place
    XC_VLIST_CHAR = 2,            // a character other than digits, ',' and '-'
    XC_VLIST_RANGE_MISSING = 3,   // *vid: the first VLAN of a range that does not exist
    XC_VLIST_SINGLE_MISSING = 4,  // *vid: a single VLAN that does not exist
};
// Numbers are read up to this value; longer ones stay at it (no VLAN).
constexpr int XC_VLIST_NUMBER_CAP = 999999;
int xc_stp_vlist_check(const char* text, int len, int form, int (*exists)(int vid), int* vid);

// The longest VLAN list the MST commands take.
constexpr int XC_VLIST_FIELD_MAX = 20;
// The VLANs set in `bitmap` (bit v for VLAN v, 1..4095) as ranges "a-b" and
// single VLANs joined by ',', cut at ',' into parts of at most 20
// characters. Calls `part`(text, length) for each in order; the number of
// parts.
int xc_stp_vlist_parts(const uint8_t* bitmap, void (*part)(const char* text, int len, void* arg), void* arg);
