// Which settings items each configuration command changes (xcmd_items.h).
#include "cli/xcmd_items.h"

#include "cli/xcmd_tree.h"

namespace {

// Rows with an id come before the handler's row for every id.
const xcmd_command_items kRows[] = {
    {xchandler_configure_interface, -1, "", false},
    {xchandler_interface_interface, -1, "", false},
    {xchandler_configure_exit, -1, "", false},
    {xchandler_interface_exit, -1, "", false},
};

}  // namespace

const xcmd_command_items* xcmd_items_of(xcmd_handler_fn exec, int id) {
    for (const xcmd_command_items& r : kRows)
        if (r.exec == exec && (r.id == id || r.id == -1)) return &r;
    return nullptr;
}
