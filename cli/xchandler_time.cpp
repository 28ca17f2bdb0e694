// The configure-mode "sntp" commands (SNTP or hand-set local time, server,
// polling, time zone, daylight saving) and "tacplus" commands (login
// authentication mode, the two TACACS+ servers), with their
// running-configuration generators.
#include <cstdint>
#include <cstring>
#include <ctime>

#include "cli/console_channel.h"
#include "cli/xcmd_tree.h"
#include "core/settings_items.h"
#include "netservices/datetime.h"
#include "netservices/net_util.h"
#include "netservices/tacacs.h"

namespace {

// ---------------------------------------------------------------- sntp

// Polling choices: the choice value k + 2 is keyword "k" and these minutes.
constexpr uint32_t kPollMinutes[] = {10, 30, 60, 120, 300, 720, 1440, 2880, 7200, 10080};
// Choice 2 is entry 0, 10 minutes, and choice 11 is entry 9, 10080 minutes. The handler subtracts
// this offset and the generator adds it back, so the two must keep using the same one.
constexpr int POLL_CHOICE_FIRST = 2;
// Taken from the table, so a new entry widens both the handler's range check and the generator's
// search.
constexpr int POLL_CHOICES = int(sizeof kPollMinutes / sizeof kPollMinutes[0]);
// Time-zone choices: value v selects entry v - 12 (keyword v - 11).
constexpr int ZONE_CHOICE_FIRST = 12;
// The entry for which the generator writes no time-zone line. As a command choice it is 26 + 12 =
// 38.
constexpr uint32_t ZONE_DEFAULT = 26;
constexpr int SNTP_SERVER_TEXT = 1024;

// The choice runs opposite to the stored flag: choice 0 switches daylight saving on (flag 1),
// choice 1 switches it off (flag 0). A setter that fails is reported on the console, and the
// command still counts as handled.
int sntp_daylight(xcmd_ctx* ctx) {
    int choice = 0;
    if (int r = xcmd_arg_get(ctx, 0, &choice)) return r;
    if (choice != 0 && choice != 1) return XCMD_E_CHOICE;
    if (daylight_saving_set(choice == 0 ? 1 : 0) < 0)
        xc_say(choice == 0 ? "Daylight function starting is failed!" : "Disable daylight function  is failed!");
    return 0;
}

// Sets the clock by hand from arguments 1 to 6. It is refused while SNTP is on; command 109 has to
// switch SNTP off first.
int sntp_localtime_date(xcmd_ctx* ctx) {
    uint32_t v[6] = {};  // year, month, day, hour, minute, second
    for (int i = 0; i < 6; ++i)
        if (int r = xcmd_arg_get(ctx, i + 1, &v[i])) return r;
    if (sntp_enable_get() == 1) {
        xc_say("Warning : Please enable localtime! ");
        return 0;
    }
    struct tm tm {};
    // struct tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    // The day, hour, minute and second go in unchanged. Fields not assigned here, such as tm_wday
    // and tm_isdst, stay 0.
    tm.tm_year = int(v[0]) - 1900;
    tm.tm_mon = int(v[1]) - 1;
    tm.tm_mday = int(v[2]);
    tm.tm_hour = int(v[3]);
    tm.tm_min = int(v[4]);
    tm.tm_sec = int(v[5]);
    if (datetime_set(&tm) < 0) xc_say("Set current time failed!");
    return 0;
}

int sntp_server_ipaddr(xcmd_ctx* ctx) {
    // Room for the longest dotted IPv4 address, 15 characters, and its terminator.
    char text[16] = {};
    if (int r = xcmd_arg_get(ctx, 7, text)) return r;
    if (sntp_enable_get() != 1) {
        xc_say("Please enable the sntp funtion in advance! ");
        return 0;
    }
    char current[SNTP_SERVER_TEXT] = {};
    sntp_server_get(current, sizeof current);
    // An address equal to the stored one ends the command here, without a call to the setter.
    if (std::strcmp(current, text) == 0) return 0;
    if (sntp_server_set(text) != 0) xc_say("The sntp server set is failed! ");
    return 0;
}

// Maps the keyword's choice to minutes and stores those minutes, not the choice. A choice outside
// the table is an error even while SNTP is off, because the range is checked first.
int sntp_polling(xcmd_ctx* ctx) {
    int choice = 0;
    if (int r = xcmd_arg_get(ctx, 8, &choice)) return r;
    // Choice 5 gives k = 3, which is 120 minutes. The range check below must stay ahead of the
    // table access.
    const int k = choice - POLL_CHOICE_FIRST;
    if (k < 0 || k >= POLL_CHOICES) return XCMD_E_CHOICE;
    if (sntp_enable_get() != 1) {
        xc_say("Please enable sntp server in advance ! ");
        return 0;
    }
    if (sntp_interval_set(kPollMinutes[k]) != 0) xc_say("Set polling interval failed!");
    return 0;
}

// Stores the zone as an entry number: choice 12 is entry 0 and choice 38 is entry 26. Unlike the
// server and polling commands, it does not need SNTP to be on.
int sntp_timezone(xcmd_ctx* ctx) {
    int choice = 0;
    if (int r = xcmd_arg_get(ctx, 9, &choice)) return r;
    const int zone = choice - ZONE_CHOICE_FIRST;
    if (zone < 0 || zone >= TIMEZONE_COUNT) return XCMD_E_CHOICE;
    if (timezone_set(uint32_t(zone)) != 0) xc_say("Set timezone failed! ");
    return 0;
}

// ---------------------------------------------------------------- tacplus

// The empty key as it is typed and written back.
constexpr const char* EMPTY_KEY = "\"\"";

// The choice values are the TACACS_MODE_ values themselves, so nothing is translated here or in
// the generator. Together with tacplus_del this keeps at least one server configured while
// TACACS_MODE_ONLY is set.
int tacplus_authen_type(xcmd_ctx* ctx) {
    int choice = 0;
    if (int r = xcmd_arg_get(ctx, 0, &choice)) return r;
    switch (choice) {
    case TACACS_MODE_LOCAL:
    case TACACS_MODE_FIRST: tacacs_auth_mode_set(uint8_t(choice)); return 0;
    case TACACS_MODE_ONLY:
        // Without a server nobody could log in any more.
        if (tacacs_server_count_get() == 0) xc_say("WARNING:Please add tacacs+ server first!");
        else tacacs_auth_mode_set(TACACS_MODE_ONLY);
        return 0;
    default: return XCMD_E_CHOICE;
    }
}

int tacplus_add(xcmd_ctx* ctx) {
    char address[16] = {};
    uint32_t priority = 0, port = 0, timeout = 0;
    char* key = nullptr;
    if (int r = xcmd_arg_get(ctx, 1, address)) return r;
    if (int r = xcmd_arg_get(ctx, 2, &priority)) return r;
    if (int r = xcmd_arg_get(ctx, 3, &key)) return r;
    if (int r = xcmd_arg_get(ctx, 4, &port)) return r;
    if (int r = xcmd_arg_get(ctx, 5, &timeout)) return r;
    // The typed form of the empty key is replaced before the length check, so the quotes are not
    // stored as key characters. The generator turns an empty key back into EMPTY_KEY.
    const char* k = std::strcmp(key, EMPTY_KEY) == 0 ? "" : key;
    // The entry holds at most this many characters; a longer key would be
    // cut, and the server would no longer understand the switch.
    if (std::strlen(k) >= size_t(TACACS_KEY_SIZE)) return XCMD_E_LENGTH;
    // The refusals differ because an address and a priority may each be used by one server only.
    // They are told to the operator, and the command still counts as handled.
    switch (tacacs_server_add(address, k, uint16_t(priority), uint16_t(port), uint8_t(timeout))) {
    case TACACS_E_FULL: xc_say("WARNING! Tacplus server list is full."); break;
    case TACACS_E_ADDRESS_USED: xc_say("WARNING! Input IP address has been used."); break;
    case TACACS_E_PRIORITY_USED: xc_say("WARNING! Input PRIORITY has been used."); break;
    default: break;
    }
    return 0;
}

int tacplus_del(xcmd_ctx* ctx) {
    char address[16] = {};
    if (int r = xcmd_arg_get(ctx, 1, address)) return r;
    // The last server stays while it is the sole way to log in. This is checked before the address
    // is looked up, so even an unknown address gets this warning when one server is left.
    if (tacacs_auth_mode_get() == TACACS_MODE_ONLY && tacacs_server_count_get() == 1) {
        xc_say("WARNING: Tacacs+ server must remain, when only TACACS+ Authentication Type enabled!");
        return 0;
    }
    if (tacacs_server_delete(address) == TACACS_E_NOT_FOUND)
        xc_say("WARNING!Try to delete an inexistent tacplus server.");
    return 0;
}

// Entry i of the client's table with its key (the client hands keys out
// only as the settings item's image, which the configuration text needs).
bool tacplus_entry(int index, tacacs_server* out) {
    // Receives the whole table, with the keys of the other servers too, which is why the full
    // buffer is wiped below and not just entry `index`. The index is not checked here; the caller
    // keeps it below the server count and TACACS_SERVER_MAX.
    uint8_t table[TACACS_TABLE_SIZE] = {};
    tacacs_server_table_get(table);
    // The reads below consume the image in sequence, so their order and widths must match the
    // entry's layout: address, priority, key, port, timeout.
    item_image im(table + index * TACACS_ENTRY_SIZE, TACACS_ENTRY_SIZE);
    im.get_text(out->address, TACACS_ADDR_SIZE);
    out->priority = im.get_u16();
    im.get_text(out->key, TACACS_KEY_SIZE);
    out->port = im.get_u16();
    out->timeout = im.get_u8();
    const bool ok = im.ok();
    // The table is not read again after this, so a plain memset could be optimised away. Writes
    // through a volatile pointer have to be carried out.
    volatile uint8_t* p = table;
    for (size_t i = 0; i < sizeof table; ++i) p[i] = 0;
    return ok;
}

}  // namespace

int xchandler_configure_sntp(int id, xcmd_ctx* ctx) {
    switch (id) {
    case 70: return sntp_daylight(ctx);
    // Local time and SNTP exclude each other: enabling local time means switching SNTP off, which
    // is what lets sntp_localtime_date set the clock.
    case 109:
        if (sntp_enable_set(0) != 0) xc_say("Warning : Localtime enable failed!");
        return 0;
    case 162: return sntp_localtime_date(ctx);
    case 103:
        xc_say(sntp_enable_set(1) == 0 ? "Sntp server  is enabled! " : "Sntp server  enable failed!");
        return 0;
    case 105: return sntp_server_ipaddr(ctx);
    case 160: return sntp_polling(ctx);
    case 2: return sntp_timezone(ctx);
    default: return XCMD_E_ACTION_ID;
    }
}

// Writes a line just for settings that differ from the default, with the argument slots and choice
// values the handlers read. Server and polling lines depend on SNTP being on, since their handlers
// refuse them otherwise.
int xcgen_configure_sntp(int id, int, xcmd_ctx* ctx) {
    const bool on = sntp_enable_get() == 1;
    switch (id) {
    case 70: {
        if (daylight_saving_get() != 1) return GEN_END;
        // This is the keyword's choice value, not the flag: 0 is the choice that sntp_daylight
        // takes as "on".
        const int enable = 0;
        if (int r = xcmd_gen_arg_get(ctx, 0, &enable)) return r;
        return GEN_LINE_END;
    }
    case 103: return on ? GEN_LINE_END : GEN_END;
    case 105: {
        if (!on) return GEN_END;
        char server[16] = {};
        sntp_server_get(server, sizeof server);
        server[sizeof server - 1] = 0;
        // No server yet: there is nothing a restore could set.
        if (!server[0]) return GEN_END;
        if (int r = xcmd_gen_arg_get(ctx, 7, server)) return r;
        return GEN_LINE_END;
    }
    case 160: {
        if (!on) return GEN_END;
        // The stored value is minutes, so the table is searched for the keyword. 120 is found at k
        // = 3 and written as choice 5; an interval that is not in the table ends in XCMD_E_CHOICE.
        const uint32_t minutes = sntp_interval_get();
        for (int k = 0; k < POLL_CHOICES; ++k) {
            if (kPollMinutes[k] != minutes) continue;
            const int choice = k + POLL_CHOICE_FIRST;
            if (int r = xcmd_gen_arg_get(ctx, 8, &choice)) return r;
            return GEN_LINE_END;
        }
        return XCMD_E_CHOICE;
    }
    case 2: {
        const uint32_t zone = timezone_get();
        if (zone == ZONE_DEFAULT) return GEN_END;
        if (zone >= uint32_t(TIMEZONE_COUNT)) return XCMD_E_CHOICE;
        const int choice = int(zone) + ZONE_CHOICE_FIRST;
        if (int r = xcmd_gen_arg_get(ctx, 9, &choice)) return r;
        return GEN_LINE_END;
    }
    default: return GEN_END;
    }
}

int xchandler_configure_tacplus(int id, xcmd_ctx* ctx) {
    switch (id) {
    case 86: return tacplus_authen_type(ctx);
    case 141: return tacplus_add(ctx);
    case 25: return tacplus_del(ctx);
    default: return XCMD_E_ACTION_ID;
    }
}

int xcgen_configure_tacplus(int id, int index, xcmd_ctx* ctx) {
    switch (id) {
    case 86: {
        const int mode = tacacs_auth_mode_get();
        if (mode == TACACS_MODE_LOCAL) return GEN_END;
        if (int r = xcmd_gen_arg_get(ctx, 0, &mode)) return r;
        return GEN_LINE_END;
    }
    case 141: {
        // The generator is called with a rising index, one server per call. GEN_LINE_NEXT asks for
        // the following one, and GEN_END comes once the index reaches the server count.
        if (index >= tacacs_server_count_get() || index >= TACACS_SERVER_MAX) return GEN_END;
        tacacs_server s{};
        if (!tacplus_entry(index, &s)) return GEN_END;
        // The command's number arguments are exchanged as uint32_t, as tacplus_add reads them, so
        // the narrower fields are widened first.
        const uint32_t priority = s.priority, port = s.port, timeout = s.timeout;
        // Errors are carried along in r instead of returned at once, so the wipe of the key below
        // is reached on failure as well.
        int r = xcmd_gen_arg_get(ctx, 1, s.address);
        if (!r) r = xcmd_gen_arg_get(ctx, 2, &priority);
        if (!r) r = xcmd_gen_arg_get(ctx, 3, s.key[0] ? s.key : EMPTY_KEY);
        if (!r) r = xcmd_gen_arg_get(ctx, 4, &port);
        if (!r) r = xcmd_gen_arg_get(ctx, 5, &timeout);
        volatile char* p = s.key;
        for (size_t i = 0; i < sizeof s.key; ++i) p[i] = 0;
        return r ? r : GEN_LINE_NEXT;
    }
    default: return GEN_END;
    }
}
