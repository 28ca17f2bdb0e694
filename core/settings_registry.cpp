// Registration of every settings item into the store, in the registry's
// order. Kept apart so that tests of the store can register their own.
#include "core/settings_items.h"

void settings_register_items() {
    int count = 0;
    const settings_item_def* defs = settings_item_defs(&count);
    for (int i = 0; i < count; ++i) {
        const settings_item_def& d = defs[i];
        if (d.is_string)
            serialize_register_string(d.name, d.groups, d.func, d.no_blob);
        else
            serialize_register_binary(d.name, d.groups, d.func, d.no_blob);
    }
}
