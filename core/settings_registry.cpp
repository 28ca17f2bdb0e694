// Registration of a table of settings items into the store, and the items
// whose data is held here as it is.
#include "core/settings_items.h"

#include <cstring>

// Registers the rows in table order; a count of zero or less registers nothing.
void settings_register_items(const settings_item_def* defs, int count) {
    for (int i = 0; i < count; ++i) {
        const settings_item_def& d = defs[i];
        if (d.is_string)
            serialize_register_string(d.name, d.groups, d.func, d.no_blob);
        else
            serialize_register_binary(d.name, d.groups, d.func, d.no_blob);
    }
}

// A load or save that moves any number of bytes other than size answers -1. Restoring defaults
// answers 0 and leaves buf as it was.
int serialize_held_bytes(int op, const serialize_access* a, uint8_t* buf, int size, unsigned version) {
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(version);
        case SERIALIZE_OP_LOAD: return a->get_bytes(buf, size) == size ? size : -1;
        case SERIALIZE_OP_SAVE: return a->put_bytes(buf, size) == size ? size : -1;
        case SERIALIZE_OP_LOAD_DEFAULTS: return 0;
        default: return size;
    }
}

int serialize_held_string(int op, const serialize_access* a, char* buf, int limit, unsigned version) {
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(version);
        case SERIALIZE_OP_LOAD: {
            const char* s = a->get_string();
            if (!s) return -1;
            // buf needs limit + 1 bytes: with limit 32, the copy fills buf[0] to buf[31] and the
            // terminator goes to buf[32]. Longer text is cut without an error.
            std::strncpy(buf, s, size_t(limit));
            buf[limit] = 0;
            return limit;
        }
        // An answer of zero counts as failure too; success gives limit, not the text's length.
        case SERIALIZE_OP_SAVE: return a->put_string(buf) > 0 ? limit : -1;
        case SERIALIZE_OP_LOAD_DEFAULTS: return 0;
        default: return limit;
    }
}
