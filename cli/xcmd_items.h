// The settings items each configuration command writes: a restore compares
// a text with the running settings item by item and runs only the lines of
// the items that differ, so the ports and protocols a text leaves as they
// are never pass through their factory settings.
#pragma once
#include "cli/xcmd.h"

struct xcmd_command_items {
    xcmd_handler_fn exec;
    int id;             // -1: every id of the handler
    // Names of the items (the settings item table's names) its lines may
    // change, comma-separated; "" for a command that changes none (one that
    // only enters or leaves a mode).
    const char* items;
    // The command reads the keyboard: a restore (no keyboard) refuses it.
    bool asks_input;
};

// The row of a configuration or interface command, nullptr when no row
// knows it: a restore then treats its lines as changing every item.
// Invariant: a row names every item whose saved image a line of its command
// can change, whatever the settings it runs on.
const xcmd_command_items* xcmd_items_of(xcmd_handler_fn exec, int id);
