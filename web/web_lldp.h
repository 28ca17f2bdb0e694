// The LLDP pages: the settings pages (system form, one port, a group of
// ports) and the information pages (the switch's own data, the neighbour
// list and one neighbour's details, the counters), and the field
// formatters they share.
//
// The formatters turn one field of a record into page text. They take the
// record as the agent handed it and trust none of its lengths: every count
// is bounded by the array it describes, a length of 0 prints nothing, and
// texts a neighbour sent are HTML-escaped. The result always fits `size`
// bytes (terminated), cut between whole entries when it would not.
#pragma once
#include <cstddef>
#include <cstdint>

#include <cstdlib>

#include "core/board_info.h"
#include "protocols/lldp/lldp.h"
#include "web/httpd.h"
#include "web/web_forms.h"

// The tag text buffer's size; the unknown TLV value is cut to it.
constexpr size_t LLDP_WEB_TEXT_SIZE = 1024;

// Codes 0x0c-0x14 of a neighbour's (or, filled from the local records, the
// switch's) system data; false for another code.
bool lldp_web_system_field(uint16_t code, const LldpMsapSystemData& d, char* out, size_t size);
// Codes 0x15-0x19 of a management address (address: 31 bytes).
bool lldp_web_mgmt_field(uint16_t code, uint8_t subtype, const uint8_t* address, const LldpManAddrInfo& info,
                         char* out, size_t size);
// Codes 0x21-0x29 of the IEEE 802.3 data.
bool lldp_web_dot3_field(uint16_t code, const Lldp8023Set& d, char* out, size_t size);
// Code 0x20: a protocol identity's bytes as text.
void lldp_web_protocol_text(const LldpProtocolId& id, char* out, size_t size);
// Codes 0x39-0x3e of a network policy.
bool lldp_web_policy_field(uint16_t code, uint32_t app_type, const LldpMedPolicyData& p, char* out, size_t size);
// Codes 0x3f and 0x40 of an unknown TLV (value: `length` bytes, bounded
// by `room`, the bytes the value buffer holds).
bool lldp_web_unknown_field(uint16_t code, uint8_t type, const uint8_t* value, uint16_t length, size_t room,
                            char* out, size_t size);

// The LLDP-MED values of codes 0x2a-0x38, gathered from their getters;
// a flag clear means its getter failed.
struct lldp_web_med {
    bool have_class, have_caps, have_current, have_format, have_location, have_type, have_power, have_inventory;
    uint32_t device_class;
    uint16_t caps, current;
    uint32_t format;
    uint32_t type;  // PoE device type: 2 PSE, 3 PD
    uint16_t power;
    uint32_t source, priority;
    LldpMedInventory inventory;
};
bool lldp_web_med_field(uint16_t code, const lldp_web_med& m, char* out, size_t size);

// Names of the set bits of a capability mask joined by ", "; "N/A" when
// none is set.
void lldp_web_capabilities(uint16_t mask, char* out, size_t size);
// A port label of the LLDP pages: the number, or "G1"/"G2" for the two
// last ports of a board of `ports` user ports.
void lldp_web_port_label(int uport, int ports, char* out, size_t size);

// ---- the URL table's handlers
int ssphandler_lldp_cfgset_cgi(http_event* event, http_request* request);
int ssphandler_lldp_pcfgset_htm(http_event* event, http_request* request);
int ssphandler_lldp_pcfgset_cgi(http_event* event, http_request* request);
int ssphandler_lldp_grppcfgset_htm(http_event* event, http_request* request);
int ssphandler_lldp_grppcfgset_cgi(http_event* event, http_request* request);
int ssphandler_lldp_localport_htm(http_event* event, http_request* request);
int ssphandler_lldp_msap_htm(http_event* event, http_request* request);
int ssphandler_lldp_stat_htm(http_event* event, http_request* request);

// The user ports of the board (N).
inline int lldp_web_ports() { return board_info.uport_count; }
// A form value as the LLDP forms send numbers (decimal strtol): an empty
// or missing value is 0.
inline long lldp_web_form_number(const http_event* ev, int i) {
    return std::strtol(web_form_value(ev, i), nullptr, 10);
}

// The tag text buffer the LLDP tags answer in (pages render one at a time).
extern char lldp_web_text[LLDP_WEB_TEXT_SIZE];
