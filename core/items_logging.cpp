// Serializers of the logging items: the masks of the RAM, flash and console
// loggers and the table of syslog servers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/loggers.h"
#include "core/settings_items.h"

namespace {

// "0x" and up to eight hex digits for a 32-bit mask.
constexpr int LOGGER_TEXT_MAX = 10;

int logger_mask_item(int op, const serialize_access* a, logger* l) {
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(1);
        case SERIALIZE_OP_LOAD: {
            const char* s = a->get_string();
            // A missing string is the one way a load fails here; text that is not a number leaves
            // the mask alone and still counts as loaded.
            if (!s) return -1;
            char* end = nullptr;
            // Base 0 takes decimal, "0x" hex and octal with a leading 0, so the hex form written
            // by the save reads back.
            unsigned long mask = std::strtoul(s, &end, 0);
            // Only a whole number sets the mask.
            if (end && *end == 0 && l) l->set_mask(uint32_t(mask), l);
            return LOGGER_TEXT_MAX;
        }
        case SERIALIZE_OP_SAVE: {
            char text[LOGGER_TEXT_MAX + 1];
            std::snprintf(text, sizeof text, "0x%x", l ? unsigned(l->get_mask(l)) : 0u);
            return a->put_string(text) > 0 ? LOGGER_TEXT_MAX : -1;
        }
        default: return LOGGER_TEXT_MAX;
    }
}

}  // namespace

int ramlogger_serializer(int op, const serialize_access* a) { return logger_mask_item(op, a, ram_logger_get()); }
int flashlogger_serializer(int op, const serialize_access* a) { return logger_mask_item(op, a, flash_logger_get()); }
int conslogger_serializer(int op, const serialize_access* a) { return logger_mask_item(op, a, console_logger_get()); }

namespace {
constexpr int SERVLOGGER_NAME = 13;
constexpr int SERVLOGGER_ADDR = 16;
// 13 for the name, 16 for the address, 2 for the port, 1 for the facility and 4 for the mask.
constexpr int SERVLOGGER_RECORD = 36;
}  // namespace

int servlogger_serializer(int op, const serialize_access* a) {
    return sized_item(op, a, 1, SERVLOGGER_RECORD * SYSLOG_SLOTS,
        [](item_image& im) {
            for (int slot = 0; slot < SYSLOG_SLOTS; ++slot) {
                char name[SYSLOG_NAME_MAX + 1] = {};
                logger* l = syslog_server_get(slot, name);
                uint16_t port = 0;
                uint8_t facility = 0;
                const char* server = l ? syslog_logger_info_get(l, &port, &facility) : nullptr;
                // Both texts need room for their terminator, so names go up to 12 characters and
                // addresses up to 15. A slot that does not fit is stored as an empty record, which
                // keeps the later records at their offsets.
                if (!l || !server || std::strlen(name) >= SERVLOGGER_NAME || std::strlen(server) >= SERVLOGGER_ADDR) {
                    im.zeros(SERVLOGGER_RECORD);
                    continue;
                }
                im.text(name, SERVLOGGER_NAME);
                im.text(server, SERVLOGGER_ADDR);
                im.u16(port);
                im.u8(facility);
                im.u32(l->get_mask(l));
            }
        },
        [](item_image& im) {
            // The loaded table replaces the running one, so the slots are emptied before anything
            // is added.
            for (int slot = SYSLOG_SLOTS - 1; slot >= 0; --slot) syslog_server_remove(slot);
            for (int i = 0; i < SYSLOG_SLOTS; ++i) {
                char name[SERVLOGGER_NAME], server[SERVLOGGER_ADDR];
                im.get_text(name, SERVLOGGER_NAME);
                im.get_text(server, SERVLOGGER_ADDR);
                uint16_t port = im.get_u16();
                uint8_t facility = im.get_u8();
                uint32_t mask = im.get_u32();
                // The name is tested after the whole record has been read; skipping earlier would
                // leave the image in the middle of a record.
                if (!name[0]) continue;
                int slot = syslog_server_add(name, server, port, facility);
                if (slot < 0) continue;
                // Skipped records can shift the numbering, so the mask goes to the slot that the
                // add returned and not to i.
                logger* l = syslog_server_get(slot, nullptr);
                if (l) l->set_mask(mask, l);
            }
            return true;
        });
}

