// The two values of the SNMP agent's system group that LLDP advertises: the
// system description and the system object identifier. They live here, in
// their least form, until the SNMP agent takes them over.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t SNMP_SYSDESCR_MAX = 255;
constexpr int SNMP_SYSOBJECTID_SUBIDS = 8;

// Copies the system description (the board name until a set replaces it)
// into out, cut to size - 1 characters and terminated.
void snmp_sysdescr_get(char* out, size_t size);
// Replaces it (cut to 255 characters).
void snmp_sysdescr_set(const char* text);
// The switch's system object identifier: its sub-identifiers and count.
const uint32_t* snmp_sysobjectid_get(int* count);
// The BER encoding of an object identifier's contents (no tag, no length):
// the bytes written, or -1 when they do not fit in size.
int snmp_oid_encode(const uint32_t* subids, int count, uint8_t* out, size_t size);
