// Files fetched by TFTP ("[user[%pass]@]host:file" names) for the switch
// SDK's application support layer: read-only, each a local temporary copy
// in the current directory while it is open.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int MAX_NETIO_OPEN = 5;
constexpr int SAL_NETIO_BUF = 131072;  // the largest file fetched
constexpr int SAL_NETIO_TMP_MAX = 32;  // name of the temporary copy

// The TFTP read the layer fetches with: the file from the server (IPv4
// address, network order) into buf; the bytes read, or -1. The network
// services register it at start-up; without it no name opens.
typedef int (*sal_netio_get_t)(const char* file, uint32_t server, uint8_t* buf, int capacity);
void sal_netio_get_set(sal_netio_get_t fn);

// True for a TFTP name: it has a ':' and what comes before it is not the
// flash file store's device name ("flash:path" is a local file).
bool sal_netio_name(const char* name);

// Opening a TFTP name: -1 / null on failure, with its message printed.
int sal_netio_open(const char* name, int flags);
FILE* sal_netio_fopen(const char* name, const char* mode);
// Close a descriptor or stream of a TFTP name and remove its copy; 1 when
// it is not one (nothing done).
int sal_netio_close(int fd);
int sal_netio_fclose(FILE* f);

// The operations TFTP names do not offer: print why, answer -1.
int sal_netio_refuse(const char* op);
