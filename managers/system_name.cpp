// System name, location and contact: one fixed text field each, served to
// SNMP and LLDP, kept in string items of their own. Plain stores without a
// lock; every write leaves a terminated text in the field.
#include "managers/system_name.h"

#include <cstring>

#include "core/sal.h"
#include "core/settings_items.h"

namespace {

constexpr unsigned ITEM_VERSION = 1;

struct identity_text {
    const char* item;
    char text[SYSTEM_TEXT_MAX + 1];
};
identity_text g_name{"sysname", {}};
identity_text g_locate{"syslocate", {}};
identity_text g_contact{"syscontact", {}};

int text_get(const identity_text& t, char* buf) {
    sal_assert(buf != nullptr);
    std::memcpy(buf, t.text, sizeof t.text);
    return 1;
}

int text_set(identity_text& t, const char* text) {
    sal_assert(text != nullptr);
    size_t len = strnlen(text, SYSTEM_TEXT_MAX + 1);
    if (len > size_t(SYSTEM_TEXT_MAX)) return 0;
    std::memset(t.text, 0, sizeof t.text);
    std::memcpy(t.text, text, len);
    return settings_save_item(t.item) == 1 ? 1 : -1;
}

}  // namespace

int sysname_get(char* buf) { return text_get(g_name, buf); }
int syslocate_get(char* buf) { return text_get(g_locate, buf); }
int syscontact_get(char* buf) { return text_get(g_contact, buf); }
int sysname_set(const char* text) { return text_set(g_name, text); }
int syslocate_set(const char* text) { return text_set(g_locate, text); }
int syscontact_set(const char* text) { return text_set(g_contact, text); }

int sysname_serializer(int op, const serialize_access* a) {
    return serialize_held_string(op, a, g_name.text, SYSTEM_TEXT_MAX, ITEM_VERSION);
}
int syslocate_serializer(int op, const serialize_access* a) {
    return serialize_held_string(op, a, g_locate.text, SYSTEM_TEXT_MAX, ITEM_VERSION);
}
int syscontact_serializer(int op, const serialize_access* a) {
    return serialize_held_string(op, a, g_contact.text, SYSTEM_TEXT_MAX, ITEM_VERSION);
}
