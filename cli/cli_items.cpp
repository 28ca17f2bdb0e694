// Serializer of the "ssh" item: the SSH server switch.
#include "cli/cli.h"
#include "core/settings_items.h"

int ssh_serializer(int op, const serialize_access* a) {
    return sized_item(op, a, 2, 1, [](item_image& im) { im.u8(sshd_enable_get()); },
        [](item_image& im) {
            sshd_enable_set(im.get_u8());
            return true;
        });
}

