// The system information tags several pages print (system information, IP
// settings, restart and test pages): device name, system name, location
// and contact, boot loader and firmware versions, the build date.
#pragma once
#include <cstdint>

#include "web/httpd.h"

// a0: 0 the device name ("N/A" when unset), 6 the system name, 7 the
// location, 8 the contact (each escaped for HTML text); other codes nothing.
void sspvar_system_tag_info(const uint16_t* args, tag_result* result, http_request* request);
// a0: 2 the boot loader version ("N/A" when unset), 3 the firmware version,
// 4 the firmware build date; other codes nothing.
void sspvar_system_tag_version(const uint16_t* args, tag_result* result, http_request* request);
