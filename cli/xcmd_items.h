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

// An item whose lines only make sense with another item's settings: the
// lines of `dependents` name what `item` holds (a VLAN, a port, a LAG). A
// restore that loads `item` again loads its dependents again too, so that
// their lines meet the new settings as on a board that ran the text from
// its factory settings (a PVID or a static group of a VLAN the text leaves
// out is refused with its warning there).
struct xcmd_item_dependents {
    const char* item;
    const char* dependents;  // item names, comma-separated
};
const xcmd_item_dependents* xcmd_items_dependents(int* count);

// The settings a backup's lines cannot carry, and what a restore does with
// them: every restore returns them to their factory values, whatever else
// its text holds, as a board given the text from its factory settings
// would hold them; the login account is the exception, kept as it is.
struct xcmd_uncarried_item {
    const char* item;
    // kept: the item stays as it is. Otherwise the item returns to its
    // factory values: when its image differs from them (`partly` false: no
    // line carries any of it), or when `holds` answers true (`partly`: its
    // lines carry the rest, which run again).
    bool kept;
    bool partly;
    bool (*holds)();  // partly: whether it holds a setting no line carries; null: always treated so
    const char* what; // what no line carries, in words
};
const xcmd_uncarried_item* xcmd_items_uncarried(int* count);
