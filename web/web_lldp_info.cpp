// The LLDP information pages: the switch's own advertised data
// (lldp_local.htm, lldp_localport.htm), the neighbour list
// (lldp_remote.htm), one neighbour's details (lldp_msap.htm) and the
// counters (lldp_stat.htm). They only read the agent; each field goes
// through the formatters of web_lldp_format.cpp, and every variable tag
// answers "N/A" for a field whose getter fails.
//
// The neighbour cursor and the row counts are static: the "httpd" thread
// renders one page at a time.
#include <cstdlib>
#include <cstring>

#include "core/board_info.h"
#include "web/web_forms.h"
#include "web/web_lldp.h"

namespace {

// Keys of the request's keyed store (their addresses).
char lldp_key_local_port, lldp_key_msap, lldp_key_stat;

// As a tag's port argument this stands for the port kept with the request; another value is taken
// as the engine index itself.
constexpr uint16_t LLDP_CHOSEN = 0xffff;
constexpr uint32_t ALL_ENTRIES = 0;  // the time mark that selects every neighbour entry

// Puts the default text in place and points the result at the shared buffer. The tag functions
// call it first, so an early return shows "N/A", and later steps only need to overwrite the text.
// As the result holds a pointer, the text lasts only until the next tag is rendered.
void lldp_na(tag_result* result) {
    std::strcpy(lldp_web_text, "N/A");
    result->type = TAG_STRING;
    result->value.text = lldp_web_text;
}
// Writes only the shared buffer; the result must already point there through lldp_na. Numbers thus
// reach the page as strings too.
void lldp_number(long v) { std::snprintf(lldp_web_text, sizeof lldp_web_text, "%ld", v); }

// The chosen port of lldp_localport.htm (index 0 without one), or the
// engine index a1 names.
uint16_t lldp_local_port(http_request* r, uint16_t a1) {
    if (a1 != LLDP_CHOSEN) return a1;
    const auto* kept = static_cast<const int32_t*>(httpd_reqdata_find(r, &lldp_key_local_port));
    // The form sends port numbers from 1, the engine counts from 0: a kept 5 becomes index 4.
    return kept ? uint16_t(*kept - 1) : 0;
}

// The neighbour cursor of the list: the next port to try, the current
// port and MSAP index (0xffff when none).
struct lldp_cursor_t {
    uint16_t next = 0, port = 0xffff, msap = 0xffff;
    // Assigning a fresh object restores the member defaults, so the start state is written down in
    // one place only.
    void reset() { *this = lldp_cursor_t{}; }
} lldp_cursor;

// The pair the neighbour getters take together with ALL_ENTRIES: a port index counted from 0 and
// the MSAP index on that port.
struct lldp_msap_id {
    uint16_t port;
    int32_t msap;
};
// a1 = 0: the list's cursor; otherwise the neighbour chosen by the
// request (port 1, MSAP 0 without one).
lldp_msap_id lldp_neighbour(http_request* r, uint16_t a1) {
    // Valid only while ssploop_lldp_remote_tag_msap is stepping through the list; outside it both
    // values are 0xffff.
    if (a1 == 0) return {lldp_cursor.port, lldp_cursor.msap};
    const auto* kept = static_cast<const int32_t*>(httpd_reqdata_find(r, &lldp_key_msap));
    if (!kept) return {0, 0};
    // Only the port is shifted to count from 0, the MSAP index is used as sent: form values 3 and
    // 7 give port 2, MSAP 7.
    return {uint16_t(kept[0] - 1), kept[1]};
}
// The 1 is no index: it is just a nonzero argument, which selects the request's neighbour instead
// of the list's cursor.
lldp_msap_id lldp_chosen(http_request* r) { return lldp_neighbour(r, 1); }

// A row loop: its count is read on the first pass into the loop's own
// word (0 when the getter fails), and later passes compare with it.
template <typename Get>
int lldp_rows(uint16_t counter, uint16_t& count, Get get) {
    // The getter runs on the first pass only, so the number of rows stays fixed while the list is
    // drawn. A failed getter may have left anything in count, hence the explicit 0.
    if (counter == 0 && get(&count) != 0) count = 0;
    // With a count of 3, passes 0, 1 and 2 return 1 to draw a row and pass 3 returns 0 to end the
    // loop.
    return counter < count ? 1 : 0;
}
// The "N/A" row of a list: once, when the list is empty or unreadable.
template <typename Get>
int lldp_none(uint16_t counter, Get get) {
    // Ending on the second pass is what limits the placeholder to a single row.
    if (counter != 0) return 0;
    uint16_t count = 0;
    // The conditional applies to the whole "or": a failed getter or a count of 0 gives the row.
    // This is the complement of lldp_rows, so on the same answer from the getter a list shows
    // either its rows or this one.
    return get(&count) != 0 || count == 0 ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- handlers

int ssphandler_lldp_localport_htm(http_event* ev, http_request* r) {
    // Only a submitted form with at least one value chooses a port; on other events nothing is
    // kept and lldp_local_port falls back to index 0.
    if (ev->code != HTTP_EV_FORM || ev->argc < 1) return 0;
    // The number is kept as sent, counted from 1; lldp_local_port does the conversion. If no
    // memory is given, nothing is stored and the page shows the first port.
    if (auto* p = static_cast<int32_t*>(httpd_reqdata_alloc(r, &lldp_key_local_port, sizeof(int32_t))))
        *p = int32_t(lldp_web_form_number(ev, 0));
    return 0;
}

int ssphandler_lldp_msap_htm(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 1) return 0;
    // One block holds both numbers, port first and MSAP index second. lldp_neighbour reads them
    // back in this order, so the two places must change together.
    if (auto* p = static_cast<int32_t*>(httpd_reqdata_alloc(r, &lldp_key_msap, 2 * sizeof(int32_t)))) {
        p[0] = int32_t(lldp_web_form_number(ev, 0));
        // A form with only one value passes the check above; the missing MSAP index then reads as
        // 0, the port's first entry.
        p[1] = int32_t(lldp_web_form_number(ev, 1));
    }
    return 0;
}

int ssphandler_lldp_stat_htm(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 1) return 0;
    // Kept under its own key, apart from the port of the local page; sspvar_lldp_stat_tag_port
    // reads it.
    if (auto* p = static_cast<int32_t*>(httpd_reqdata_alloc(r, &lldp_key_stat, sizeof(int32_t))))
        *p = int32_t(lldp_web_form_number(ev, 0));
    return 0;
}

// ---------------------------------------------------------------- neighbour list

int ssploop_lldp_remote_tag_msap(const uint16_t*, uint16_t counter, http_request*) {
    // A listing always starts at the first port, even when the one before
    // was cut off part-way.
    if (counter == 0) lldp_cursor.reset();
    // A pass yields at most one row and moves to a later port, so there can't be more rows than
    // ports.
    if (counter >= lldp_web_ports()) {
        lldp_cursor.reset();
        return 0;
    }
    LldpMsapSystemData d;
    // Ports without a neighbour are skipped within one pass. With neighbours on indexes 2 and 5,
    // pass 0 stops at 2 and sets next to 3, pass 1 stops at 5, and pass 2 finds none and ends the
    // list. Only MSAP 0 is asked for, so a port gives one row.
    for (int p = lldp_cursor.next; p < lldp_web_ports(); ++p)
        if (FE_LLDP_GetMSAPSystemData(ALL_ENTRIES, uint16_t(p), 0, &d) == 0) {
            // The row's tags read port and msap through lldp_neighbour with argument 0, so both
            // must be set before returning 1. The record in d is dropped; those tags fetch it
            // again.
            lldp_cursor.port = uint16_t(p);
            lldp_cursor.msap = 0;
            lldp_cursor.next = uint16_t(p + 1);
            return 1;
        }
    // Leaves no stale neighbour behind for a tag rendered after the list.
    lldp_cursor.reset();
    return 0;
}

// ---------------------------------------------------------------- system data

void sspvar_lldp_local_tag_system(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    const uint16_t code = args[0];
    const uint16_t i = lldp_local_port(r, args[1]);
    LldpMsapSystemData d{};
    switch (code) {
    // The label is built from the argument itself, not from i, so it belongs to rows that pass
    // their port index: index 24 on a board of 26 ports is port 25, "G1". Code 0x47 below gives
    // the plain 25.
    case 0x04: lldp_web_port_label(int(args[1]) + 1, lldp_web_ports(), lldp_web_text, sizeof lldp_web_text); return;
    case 0x47: lldp_number(long(args[1]) + 1); return;
    case 0x2c: {
        // Just the class is filled in; the other flags stay false, and code 0x2c looks at none of
        // them.
        lldp_web_med m{};
        m.have_class = FE_LLDP_GetPortMedDeviceClass(&m.device_class) == 0;
        lldp_web_med_field(code, m, lldp_web_text, sizeof lldp_web_text);
        return;
    }
    case 0x0e:
    case 0x0f:
    case 0x10: {
        LldpLocalPortData port{};
        // Returning here keeps the "N/A" written at the top.
        if (FE_LLDP_GetLocalSystemPortData(i, &port) != 0) return;
        // The local port data is copied into a neighbour's record so that both kinds of page share
        // lldp_web_system_field. Only the fields that codes 0x0e to 0x10 print are needed.
        d.PortIdSubtype = port.PortIdSubtype;
        // The copy sizes are those of the destination, so the source arrays must be at least as
        // large.
        std::memcpy(d.PortId, port.PortId, sizeof d.PortId);
        std::memcpy(d.PortDesc, port.PortDesc, sizeof d.PortDesc);
        break;
    }
    default: {
        LldpLocalSystemData sys{};
        // The code is checked before the getter, so an unknown code costs no agent call. Codes
        // 0x0e to 0x10 were taken above, which leaves 0x0c, 0x0d and 0x11 to 0x14.
        if (code < 0x0c || code > 0x14 || FE_LLDP_GetLocalSystemData(&sys) != 0) return;
        d.ChassisIdSubtype = sys.ChassisIdSubtype;
        std::memcpy(d.ChassisId, sys.ChassisId, sizeof d.ChassisId);
        std::memcpy(d.SysName, sys.SysName, sizeof d.SysName);
        std::memcpy(d.SysDesc, sys.SysDesc, sizeof d.SysDesc);
        d.SysCapSupported = sys.SysCapSupported;
        d.SysCapEnabled = sys.SysCapEnabled;
        break;
    }
    }
    // The return value can be ignored: only codes 0x0c to 0x14 get this far, and the formatter
    // knows them all.
    lldp_web_system_field(code, d, lldp_web_text, sizeof lldp_web_text);
}

void sspvar_lldp_msap_tag_system(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    const uint16_t code = args[0];
    // Argument 0 means the current row of the neighbour list, another value the neighbour chosen
    // by the request.
    const lldp_msap_id id = lldp_neighbour(r, args[1]);
    switch (code) {
    // Codes 0x41 to 0x44 need no record, so they are answered before the agent is asked. 0x41
    // numbers from the argument and the others from the neighbour's position.
    case 0x41: lldp_number(long(args[1]) + 1); return;
    case 0x42: lldp_web_port_label(int(id.port) + 1, lldp_web_ports(), lldp_web_text, sizeof lldp_web_text); return;
    case 0x43: lldp_number(long(id.port) + 1); return;
    case 0x44: lldp_number(id.msap); return;
    default: break;
    }
    // Not initialised, so it may be read only after the getter has succeeded.
    LldpMsapSystemData d;
    if (FE_LLDP_GetMSAPSystemData(ALL_ENTRIES, id.port, id.msap, &d) != 0) return;
    // On an unknown code the formatter has already emptied the shared text, so "N/A" has to be
    // written again. The row tags below repeat this for the same reason.
    if (!lldp_web_system_field(code, d, lldp_web_text, sizeof lldp_web_text)) lldp_na(result);
}

// ---------------------------------------------------------------- local lists

namespace {
// One count for each list, because it must survive from a loop's first pass to its last; a shared
// word would be overwritten if one list were drawn inside another.
uint16_t local_mgmt_rows, local_ppvid_rows, local_vlan_rows, local_proto_rows, local_policy_rows;
uint16_t msap_mgmt_rows, msap_ppvid_rows, msap_vlan_rows, msap_proto_rows, msap_policy_rows, msap_unknown_rows;
}  // namespace

// Makes the two loops of one list: tag_no... draws the "N/A" row and tag_... the real rows. Both
// ask the same getter about the port the request chose, and only the second keeps the count in its
// own word.
#define LLDP_LOCAL_LOOPS(what, getter, rows)                                                               \
    int ssploop_lldp_local_tag_no##what(const uint16_t*, uint16_t c, http_request* r) {                     \
        return lldp_none(c, [r](uint16_t* n) { return getter(lldp_local_port(r, LLDP_CHOSEN), n); });       \
    }                                                                                                        \
    int ssploop_lldp_local_tag_##what(const uint16_t*, uint16_t c, http_request* r) {                       \
        return lldp_rows(c, rows, [r](uint16_t* n) { return getter(lldp_local_port(r, LLDP_CHOSEN), n); }); \
    }

LLDP_LOCAL_LOOPS(mgmt, FE_LLDP_GetLocalManagementAddressCount, local_mgmt_rows)
LLDP_LOCAL_LOOPS(ppvid, FE_LLDP_GetLocal8021PPVIDCount, local_ppvid_rows)
LLDP_LOCAL_LOOPS(vlan, FE_LLDP_GetLocal8021VlansCount, local_vlan_rows)
LLDP_LOCAL_LOOPS(proto, FE_LLDP_GetLocal8021NumOfProtocols, local_proto_rows)
LLDP_LOCAL_LOOPS(policy, FE_LLDP_GetLocalMedNetPolicyCount, local_policy_rows)
#undef LLDP_LOCAL_LOOPS

// ---------------------------------------------------------------- neighbour lists

#define LLDP_MSAP_LOOPS(what, getter, rows)                                                                \
    int ssploop_lldp_msap_tag_no##what(const uint16_t*, uint16_t c, http_request* r) {                      \
        const lldp_msap_id id = lldp_chosen(r);                                                              \
        return lldp_none(c, [id](uint16_t* n) { return getter(ALL_ENTRIES, id.port, id.msap, n); });          \
    }                                                                                                        \
    int ssploop_lldp_msap_tag_##what(const uint16_t*, uint16_t c, http_request* r) {                        \
        const lldp_msap_id id = lldp_chosen(r);                                                              \
        return lldp_rows(c, rows, [id](uint16_t* n) { return getter(ALL_ENTRIES, id.port, id.msap, n); });    \
    }

LLDP_MSAP_LOOPS(mgmt, FE_LLDP_GetMSAPManagementAddressCount, msap_mgmt_rows)
LLDP_MSAP_LOOPS(ppvid, FE_LLDP_GetMSAP8021PPVID, msap_ppvid_rows)
LLDP_MSAP_LOOPS(vlan, FE_LLDP_GetMSAP8021Vlans, msap_vlan_rows)
LLDP_MSAP_LOOPS(proto, FE_LLDP_GetMSAP8021NumOfProtocols, msap_proto_rows)
LLDP_MSAP_LOOPS(policy, FE_LLDP_GetRemoteMEDPolicyCount, msap_policy_rows)
LLDP_MSAP_LOOPS(unknown, FE_LLDP_GetMSAPUnknownTLVCount, msap_unknown_rows)
#undef LLDP_MSAP_LOOPS

// ---------------------------------------------------------------- row tags

void sspvar_lldp_local_tag_mgmt(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    if (args[0] == 0x18) return;  // the page script draws the interface number
    const uint16_t p = lldp_local_port(r, LLDP_CHOSEN);
    uint8_t subtype = 0, address[31] = {};
    LldpManAddrInfo info{};
    // Two steps: the row index gives the subtype and address, and these are then the key for the
    // remaining data. The || keeps the second call from running on a key that was never filled.
    if (FE_LLDP_GetLocalManagementAddressType(p, args[1], &subtype, address) != 0 ||
        FE_LLDP_GetLocalManagementAddress(p, subtype, address, &info) != 0)
        return;
    if (!lldp_web_mgmt_field(args[0], subtype, address, info, lldp_web_text, sizeof lldp_web_text)) lldp_na(result);
}

void sspvar_lldp_msap_tag_mgmt(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    const lldp_msap_id id = lldp_chosen(r);
    uint8_t subtype = 0, address[31] = {};
    LldpManAddrInfo info{};
    // For a neighbour one getter delivers both the address and its data, so no second lookup is
    // needed.
    if (FE_LLDP_GetMSAPManagementAddress(ALL_ENTRIES, id.port, id.msap, args[1], &subtype, address, &info) != 0) return;
    if (!lldp_web_mgmt_field(args[0], subtype, address, info, lldp_web_text, sizeof lldp_web_text)) lldp_na(result);
}

namespace {
// Another code leaves the shared text alone, so the caller's "N/A" stands.
void lldp_ppvid_text(uint16_t code, uint16_t ppvid, uint32_t supported, uint32_t enabled) {
    if (code == 0x1b) lldp_number(ppvid);
    else if (code == 0x1c) std::strcpy(lldp_web_text, supported ? "True" : "False");
    else if (code == 0x1d) std::strcpy(lldp_web_text, enabled ? "True" : "False");
}
}  // namespace

void sspvar_lldp_local_tag_ppvid(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    const uint16_t p = lldp_local_port(r, LLDP_CHOSEN);
    uint16_t ppvid = 0;
    uint32_t supported = 0, enabled = 0;
    // The row index only finds the PPVID; the two flags are then looked up by that PPVID, not by
    // the row.
    if (FE_LLDP_GetLocal8021PPVID(p, args[1], &ppvid) != 0 ||
        FE_LLDP_GetLocal8021PPVIDData(p, ppvid, &supported, &enabled) != 0)
        return;
    lldp_ppvid_text(args[0], ppvid, supported, enabled);
}

void sspvar_lldp_msap_tag_ppvid(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    const lldp_msap_id id = lldp_chosen(r);
    uint16_t ppvid = 0;
    uint32_t supported = 0, enabled = 0;
    if (FE_LLDP_GetMSAP8021PPVIDData(ALL_ENTRIES, id.port, id.msap, args[1], &ppvid, &supported, &enabled) != 0)
        return;
    lldp_ppvid_text(args[0], ppvid, supported, enabled);
}

namespace {
// A VLAN name of at most 32 bytes, escaped.
void lldp_vlan_text(uint16_t code, uint16_t vid, const char (&name)[33]) {
    if (code == 0x1e) lldp_number(vid);
    if (code != 0x1f) return;
    // A protocol record is borrowed as a carrier, so the name passes through the same bounding and
    // HTML escaping as a protocol identity. An empty name replaces "N/A" with an empty text.
    LldpProtocolId as_text{};
    // The search stops after 32 bytes even without a terminator, so the result also fits the 8-bit
    // length.
    as_text.Len = uint8_t(strnlen(name, 32));
    std::memcpy(as_text.Id, name, as_text.Len);
    lldp_web_protocol_text(as_text, lldp_web_text, sizeof lldp_web_text);
}
}  // namespace

void sspvar_lldp_local_tag_vlan(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    const uint16_t p = lldp_local_port(r, LLDP_CHOSEN);
    uint16_t vid = 0;
    char name[33] = {};
    // The row index gives the VLAN ID, and the name is then looked up by that ID.
    if (FE_LLDP_GetLocal8021Vlans(p, args[1], &vid) != 0 || FE_LLDP_GetLocal8021VlanData(p, vid, name) != 0) return;
    lldp_vlan_text(args[0], vid, name);
}

void sspvar_lldp_msap_tag_vlan(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    const lldp_msap_id id = lldp_chosen(r);
    uint16_t vid = 0;
    char name[33] = {};
    if (FE_LLDP_GetMSAP8021VlanData(ALL_ENTRIES, id.port, id.msap, args[1], &vid, name) != 0) return;
    lldp_vlan_text(args[0], vid, name);
}

void sspvar_lldp_local_tag_proto(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    LldpProtocolId id{};
    // The code is tested first, so the agent is asked only for the one code this tag knows.
    if (args[0] != 0x20 || FE_LLDP_GetLocal8021ProtocolID(lldp_local_port(r, LLDP_CHOSEN), args[1], &id) != 0) return;
    lldp_web_protocol_text(id, lldp_web_text, sizeof lldp_web_text);
}

void sspvar_lldp_msap_tag_proto(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    const lldp_msap_id id = lldp_chosen(r);
    LldpProtocolId proto{};
    if (args[0] != 0x20 || FE_LLDP_GetMSAP8021Protocols(ALL_ENTRIES, id.port, id.msap, args[1], &proto) != 0) return;
    lldp_web_protocol_text(proto, lldp_web_text, sizeof lldp_web_text);
}

void sspvar_lldp_local_tag_pvid(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    uint16_t pvid = 0;
    // A port has one PVID, so this tag is no list row and args[1] goes unused.
    if (args[0] == 0x1a && FE_LLDP_GetLocal8021PVID(lldp_local_port(r, LLDP_CHOSEN), &pvid) == 0) lldp_number(pvid);
}

void sspvar_lldp_msap_tag_pvid(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    const lldp_msap_id id = lldp_chosen(r);
    uint16_t pvid = 0;
    if (args[0] == 0x1a && FE_LLDP_GetMSAP8021PVID(ALL_ENTRIES, id.port, id.msap, &pvid) == 0) lldp_number(pvid);
}

void sspvar_lldp_local_tag_dot3(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    Lldp8023Set d{};
    if (FE_LLDP_GetLocal8023Data(lldp_local_port(r, LLDP_CHOSEN), &d) != 0) return;
    // The data belongs to the port as a whole; args[0] only picks which field of it is printed.
    if (!lldp_web_dot3_field(args[0], d, lldp_web_text, sizeof lldp_web_text)) lldp_na(result);
}

void sspvar_lldp_msap_tag_dot3(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    const lldp_msap_id id = lldp_chosen(r);
    Lldp8023Set d{};
    if (FE_LLDP_GetMSAP8023Data(ALL_ENTRIES, id.port, id.msap, &d) != 0) return;
    if (!lldp_web_dot3_field(args[0], d, lldp_web_text, sizeof lldp_web_text)) lldp_na(result);
}

void sspvar_lldp_local_tag_med(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    const uint16_t code = args[0], p = lldp_local_port(r, LLDP_CHOSEN);
    // Code 0x2b, the current capabilities, has no local getter here and stays "N/A". Returning
    // early also saves the calls below.
    if (code == 0x2b || code < 0x2a || code > 0x38) return;
    // Zeroed, so a flag that no getter sets stays false and its field prints "N/A".
    lldp_web_med m{};
    m.have_class = FE_LLDP_GetPortMedDeviceClass(&m.device_class) == 0;
    m.have_caps = FE_LLDP_GetLocalMEDCap(&m.caps) == 0;
    m.have_format = FE_LLDP_GetLocalMEDLocationSubType(p, &m.format) == 0;
    uint8_t location[257] = {};
    // The location is looked up by its format, so the format getter must succeed first. Only the
    // success of this call is used; the bytes in location are not printed.
    m.have_location = m.have_format && FE_LLDP_GetLocalMEDLocation(p, m.format, location) == 0;
    m.have_type = FE_LLDP_GetLocalMEDPoEDeviceType(&m.type) == 0;
    // The device type decides which getters apply. A PSE needs two, power and priority for the
    // port and the source separately, and have_power is set only if both succeed. With another
    // type it stays false.
    if (m.have_type && m.type == 2)
        m.have_power = FE_LLDP_GetLocalMEDPoEPSE(p, &m.power, &m.priority) == 0 &&
                       FE_LLDP_GetLocalMEDPoEPSEPowerSource(&m.source) == 0;
    else if (m.have_type && m.type == 3)
        m.have_power = FE_LLDP_GetLocalMEDPoEPD(&m.power, &m.source, &m.priority) == 0;
    m.have_inventory = FE_LLDP_GetLocalMEDInventory(&m.inventory) == 0;
    lldp_web_med_field(code, m, lldp_web_text, sizeof lldp_web_text);
}

void sspvar_lldp_msap_tag_med(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    const uint16_t code = args[0];
    // Unlike the local tag, 0x2b is let through, because a neighbour's current capabilities are
    // available.
    if (code < 0x2a || code > 0x38) return;
    const lldp_msap_id id = lldp_chosen(r);
    lldp_web_med m{};
    // One getter fills all three values, so they share one result: either all are shown or all are
    // "N/A".
    m.have_class = m.have_caps = m.have_current =
        FE_LLDP_GetMSAPMEDData(ALL_ENTRIES, id.port, id.msap, &m.device_class, &m.caps, &m.current) == 0;
    uint8_t location[257] = {};
    // Format and location also come from a single call here, where the local tag needs two.
    m.have_format = m.have_location =
        FE_LLDP_GetMSAPMEDLocation(ALL_ENTRIES, id.port, id.msap, &m.format, location) == 0;
    m.have_type = FE_LLDP_GetMSAPMEDPoEDeviceType(ALL_ENTRIES, id.port, id.msap, &m.type) == 0;
    // Both kinds of device have a single getter here, which delivers power, source and priority
    // together.
    if (m.have_type && m.type == 2)
        m.have_power = FE_LLDP_GetRemoteMEDPoEPSE(ALL_ENTRIES, id.port, id.msap, &m.power, &m.source, &m.priority) == 0;
    else if (m.have_type && m.type == 3)
        m.have_power = FE_LLDP_GetRemoteMEDPoEPD(ALL_ENTRIES, id.port, id.msap, &m.power, &m.source, &m.priority) == 0;
    m.have_inventory = FE_LLDP_GetMSAPMEDInventory(ALL_ENTRIES, id.port, id.msap, &m.inventory) == 0;
    lldp_web_med_field(code, m, lldp_web_text, sizeof lldp_web_text);
}

void sspvar_lldp_local_tag_policy(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    const uint16_t p = lldp_local_port(r, LLDP_CHOSEN);
    uint8_t app = 0;
    LldpMedPolicyData d{};
    // The row index gives the application type, which is then the key for the policy itself.
    if (FE_LLDP_GetLocalMEDNetPolicyApplicationType(p, args[1], &app) != 0 ||
        FE_LLDP_GetLocalMEDPolicy(p, app, &d) != 0)
        return;
    if (!lldp_web_policy_field(args[0], app, d, lldp_web_text, sizeof lldp_web_text)) lldp_na(result);
}

void sspvar_lldp_msap_tag_policy(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    const lldp_msap_id id = lldp_chosen(r);
    // 32 bits wide where the local tag uses 8, because the two getters write different types
    // through the pointer.
    uint32_t app = 0;
    LldpMedPolicyData d{};
    if (FE_LLDP_GetRemoteMEDPolicy(ALL_ENTRIES, id.port, id.msap, args[1], &app, &d) != 0) return;
    if (!lldp_web_policy_field(args[0], app, d, lldp_web_text, sizeof lldp_web_text)) lldp_na(result);
}

void sspvar_lldp_msap_tag_unknown(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    const lldp_msap_id id = lldp_chosen(r);
    // The agent's value room (it keeps two bytes of the buffer to itself).
    uint8_t value[511 + 3] = {};
    uint8_t type = 0;
    // Starts as the room in value and is passed by pointer, so the getter can change it. The
    // formatter therefore gets sizeof value as well and takes the smaller of the two.
    uint16_t length = sizeof value;
    if (FE_LLDP_GetMSAPUnknownTLV(ALL_ENTRIES, id.port, id.msap, args[1], &type, value, &length) != 0) return;
    if (!lldp_web_unknown_field(args[0], type, value, length, sizeof value, lldp_web_text, sizeof lldp_web_text))
        lldp_na(result);
}

// ---------------------------------------------------------------- counters

void sspvar_lldp_stat_tag_table(const uint16_t* args, tag_result* result, http_request*) {
    lldp_na(result);
    LldpRemTableStats s{};
    // These counters cover the whole neighbour table, so neither a port nor the request is needed.
    if (FE_LLDP_GetRemoteTableStats(&s) != 0) return;
    switch (args[0]) {
    case 0: lldp_number(s.Inserts); return;
    case 1: lldp_number(s.Deletes); return;
    case 2: lldp_number(s.Drops); return;
    case 3: lldp_number(s.Ageouts); return;
    default: lldp_na(result); return;
    }
}

void sspvar_lldp_stat_tag_port(const uint16_t* args, tag_result* result, http_request* r) {
    lldp_na(result);
    uint16_t p = args[1];
    if (p == LLDP_CHOSEN) {
        const auto* kept = static_cast<const int32_t*>(httpd_reqdata_find(r, &lldp_key_stat));
        // Counted from 1 in the form and from 0 in the agent: a kept 8 reads the counters of index
        // 7. Without a choice the first port is shown.
        p = kept ? uint16_t(*kept - 1) : 0;
    }
    uint32_t tx = 0;
    LldpRxStats rx{};
    if (FE_LLDP_GetPortStats(p, &tx, &rx) != 0) return;
    // The order must follow the codes from 5 up: code 5 is tx and code 8 picks values[3],
    // FramesInTotal.
    const uint32_t values[] = {tx,
                               rx.FramesDiscardedTotal,
                               rx.FramesErrors,
                               rx.FramesInTotal,
                               rx.TLVsDiscardedTotal,
                               rx.TLVsUnrecognizedTotal,
                               rx.AgeoutsTotal};
    // The range check keeps the index between 0 and 6, the bounds of values; a code outside it
    // leaves "N/A".
    if (args[0] >= 5 && args[0] <= 0x0b) lldp_number(values[args[0] - 5]);
}
