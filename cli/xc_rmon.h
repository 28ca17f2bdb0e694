// RMON on the command line: the "rmon" configure commands, "rmon-counter"
// of the interface mode, their running-configuration generators, the
// display helpers and the "show rmon" forms. Every value is read and
// written through the probe's access interface; nothing is kept here
// except each walk's position, which lives in that walk's per-command
// memory (so two sessions walking at once never move each other).
#pragma once
#include <cstdint>

#include "cli/xcmd.h"

// Keys of the walk positions in the per-command memory.
enum : int {
    XC_PCMEM_RMON_EVENT_WALK = 1430,  // uint32_t: last event index the generator reached
    XC_PCMEM_RMON_ALARM_WALK = 1431,  // uint32_t: last alarm index the generator reached
};

// A value read from an alarm column: an object identifier's sub-identifiers
// or a text (with its terminating zero) land in the caller's buffer of
// `size` bytes; any other column's value goes into `integer`.
struct xc_rmon_value {
    void* buffer;
    int size;
    int32_t integer;
};
// The buffer an alarm read needs for every column (owner text and zero).
constexpr int XC_RMON_VALUE_BUF = 128;

// Column var_id (column - 1) of alarm `index`, exact or the next row's
// (then `integer` of alarmIndex is that row's index): 0, or 1 on failure.
int xc_rmon_alarm_column_get(uint32_t index, xc_rmon_value* value, int var_id, int exact);
// The same, exact for every column but alarmIndex, which is read get-next.
int xc_rmon_alarm_read(uint32_t index, xc_rmon_value* value, int var_id);
// Prints the log of event `index`: 0, or 1 after a failed read of an entry.
int xc_rmon_eventlog_show(uint32_t index);

int xchandler_configure_rmon(int id, xcmd_ctx* ctx);
int xcgen_configure_rmon(int id, int index, xcmd_ctx* ctx);
int xchandler_interface_rmoncounter(int id, xcmd_ctx* ctx);
int xcgen_interface_rmoncounter(int id, int index, xcmd_ctx* ctx);

// The "show rmon" forms (the show command's table names them by id).
int xc_show_rmon_statistics(xcmd_ctx* ctx);     // 36
int xc_show_rmon_history(xcmd_ctx* ctx);        // 79
int xc_show_rmon_history_index(xcmd_ctx* ctx);  // 16
int xc_show_rmon_alarm(xcmd_ctx* ctx);          // 25
int xc_show_rmon_alarm_index(xcmd_ctx* ctx);    // 35
int xc_show_rmon_event(xcmd_ctx* ctx);          // 45
int xc_show_rmon_event_index(xcmd_ctx* ctx);    // 29
int xc_show_rmon_eventlog(xcmd_ctx* ctx);       // 63
