// Command-line helpers: the console key poll, logger numbering, the storm
// read-back, port names and the typed argument converters.
#pragma once
#include <cstdint>

#include "cli/xcmd.h"

struct logger;
struct upbmp;

// One console character without waiting: 1 with it, 0 when none waits.
int xc_console_key_poll(char* c);
// Waits for a key, a tick between polls: 1 with it, 0 when the session's
// input is over (the console delivered the end-of-session code).
int xc_console_key_wait(char* c);
// The logger numbered n (1..7) among the existing RAM, flash, console and
// syslog loggers; null for none.
logger* xc_logger_by_number(int n);
// A port's storm-control kind (1 disabled .. 5 all-cast) and rate read back
// from the switch: 1, or 0 when a read fails or the flags form no kind.
int storm_port_get(int uport, int* kind, int* rate);

// Port names: "1".."N-2", "g1" (N-1), "g2" (N); 0 for a text naming none.
int xc_uport_from_string(const char* text);
// Writes the name (at least 4 bytes of buffer); 1, or -1 outside 1..N.
int xc_uport_to_string(int uport, char* buffer);

// Typed converters (the value of each is described with it).
int xc_macaddr_from_string(const char* text, int len, const void* node, void* out);   // 6 bytes
int xc_macaddr_to_string(const void* value, const void* node, char** out);
int xc_ipstr_from_string(const char* text, int len, const void* node, void* out);     // 16-byte text
int xc_ipstr_to_string(const void* value, const void* node, char** out);
int xc_ipaddr_from_string(const char* text, int len, const void* node, void* out);    // 4 bytes
int xc_ipaddr_to_string(const void* value, const void* node, char** out);
int xc_uportlist_from_string(const char* text, int len, const void* node, void* out); // upbmp*
int xc_uportlist_to_string(const void* value, const void* node, char** out);
void xc_uportlist_free(void* value, const void* node);
void xc_text_free(char* text, const void* node);

extern const xcmd_converter xc_conv_macaddr, xc_conv_ipstr, xc_conv_ipaddr, xc_conv_uportlist;

// Settings no configuration line carries (xcmd_items.h): the SNMP settings
// hold some (authentication-failure traps off, an SNMPv3 user with SHA
// authentication); a trunk group without LACP members (a static trunk, made
// on the web's trunk page) is one.
bool xc_snmp_holds_uncarried();
bool xc_lag_static_trunk();
