// The system information tags. Names, location and contact are set by
// users (web, command line, SNMP): they are printed escaped, as text.
#include "web/web_sysinfo.h"

#include <cstring>

#include "core/nvram.h"
#include "core/settings_media.h"
#include "managers/system_name.h"
#include "web/web_forms.h"

namespace {

// Keys of the escaped copies kept for the page being served.
char sysinfo_key_device;
char sysinfo_key_name;
char sysinfo_key_location;
char sysinfo_key_contact;
char sysinfo_key_boot;

constexpr const char* kFirmwareBuildDate = "Thu Dec  4 16:12:47 2008";

void sysinfo_nvram(tag_result* res, http_request* r, const void* key, const char* name) {
    const char* v = nvram_get(name);
    web_tag_escaped(res, r, key, v ? v : "N/A", WEB_ESC_HTML);
}

}  // namespace

void sspvar_system_tag_info(const uint16_t* a, tag_result* res, http_request* r) {
    res->type = TAG_NONE;
    char text[SYSTEM_TEXT_MAX + 1];
    std::memset(text, 0, sizeof text);
    switch (a[0]) {
    case 0: return sysinfo_nvram(res, r, &sysinfo_key_device, "DEVICE_NAME");
    case 6:
        sysname_get(text);
        return web_tag_escaped(res, r, &sysinfo_key_name, text, WEB_ESC_HTML);
    case 7:
        syslocate_get(text);
        return web_tag_escaped(res, r, &sysinfo_key_location, text, WEB_ESC_HTML);
    case 8:
        syscontact_get(text);
        return web_tag_escaped(res, r, &sysinfo_key_contact, text, WEB_ESC_HTML);
    default: return;
    }
}

void sspvar_system_tag_version(const uint16_t* a, tag_result* res, http_request* r) {
    res->type = TAG_NONE;
    switch (a[0]) {
    case 2: return sysinfo_nvram(res, r, &sysinfo_key_boot, "CFE_VERSION");
    case 3: return web_tag_const(res, SETTINGS_FIRMWARE_VERSION);
    case 4: return web_tag_const(res, kFirmwareBuildDate);
    default: return;
    }
}
