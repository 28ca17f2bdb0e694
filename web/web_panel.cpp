// The shared port tags and the front panel (top.htm, panel_system.htm,
// panel.cgi, top.css). A request without a valid session sees only which
// ports are gigabit and fibre ports: link, speed, duplex and the disabled
// state are for logged-in users.
#include "web/web_panel.h"

#include <cstdio>
#include <cstring>

#include "core/board_info.h"
#include "lport/bcmx_port.h"
#include "lport/bcmx_port_prop.h"
#include "managers/uport_map.h"

// Supplies the text, numbers and loop decisions that page templates ask for when they show ports.
// Loop tags answer for pass c whether the body runs, and range_passes and range_port turn the same
// range code into a row count and a port, so a change to one must match the other. The panel
// handler notes during the request whether a session was seen; the status and LED tags look that
// note up and pass it to web_port_status_word, which reads the chip. Built texts share
// web_port_text, so a result holds until the next writer.
char web_port_text[WEB_PORT_TEXT_SIZE];

// The result lies in web_port_text, so two addresses in one output call would both show the later
// one; the first has to be copied before the second call.
const char* web_mac_text(const uint8_t mac[6]) {
    std::snprintf(web_port_text, sizeof web_port_text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3],
                  mac[4], mac[5]);
    return web_port_text;
}

// The separate static buffer lets a label stay valid while web_port_text is rewritten. Port 7
// gives "07"; the 12 bytes hold even the largest unsigned value.
const char* web_port_label(int uport) {
    static char label[12];
    snprintf(label, sizeof label, "%02u", static_cast<unsigned>(uport));
    return label;
}

namespace {

// The panel marker: present when the request has no valid session.
char key_panel;
// Request flag of a valid session seen by the panel handler.
constexpr uint32_t kSessionValid = 0x80000000u;

int n_ports() { return board_info.uport_count; }
int low_half() { return n_ports() / 2; }
// The upper half takes the odd port: 27 ports split into 13 and 14.
int high_half() { return n_ports() - low_half(); }

// No marker means full status, so a page served without ssphandler_panel_common gets the complete
// word.
bool full_status(http_request* r) { return httpd_reqdata_find(r, &key_panel) == nullptr; }

// The tag keeps the pointer, so the text must outlive the call: a literal or web_port_text, not a
// local array.
void set_text(tag_result* res, const char* text) {
    res->type = TAG_STRING;
    res->value.text = text;
}
void set_int(tag_result* res, long v) {
    res->type = TAG_INT;
    res->value.number = v;
}

// How many passes range `code` makes, and the port of pass c (0: none).
int range_passes(int code) {
    // With 26 ports h is 13. Codes 20 and 22 then give 13 rows each, ports 1..13 and 14..26. Codes
    // 29 and 31 give 12 rows each, ports 1..12 and 13..24, and leave 25 and 26 to codes 32 and 34.
    const int n = n_ports(), h = high_half();
    switch (code) {
        case 0: return n;
        case 20: return h;
        case 22: return h + n % 2;
        case 100: return h;
        case 29:
        case 3:
        case 31: return h - 1;
        case 5: return h + n % 2 - 1;
        case 6: return 2;
        case 32:
        case 34: return 1;
        default: return 0;
    }
}
int range_port(int code, int c) {
    const int n = n_ports(), h = high_half();
    switch (code) {
        case 0:
        case 20:
        case 29: return c + 1;
        case 22: return c + h + 1;
        case 31:
        case 5: return c + h;
        case 6: return c + n - 1;
        case 32: return n - 1;
        case 34: return n;
        default: return 0;
    }
}

}  // namespace

// Lets other pages number their rows as the loops here do. c is not checked against the pass
// count, so the caller must compare the port with the board's count.
int web_range_port(int code, int c) { return range_port(code, c); }

// ---------------------------------------------------------------- port tags

int ssploop_port_tag_range(const uint16_t* args, uint16_t c, http_request*) { return c < range_passes(args[0]) ? 1 : 0; }

int ssploop_port_tag_once(const uint16_t*, uint16_t c, http_request*) { return c == 0 ? 1 : 0; }

int ssploop_port_tag_board(const uint16_t* args, uint16_t c, http_request*) {
    // Codes 21 and 23 are complementary: a board of up to 26 ports runs the first block, a larger
    // one the second.
    if (c != 0) return 0;
    if (args[0] == 21) return n_ports() <= 26 ? 1 : 0;
    if (args[0] == 23) return n_ports() >= 27 ? 1 : 0;
    return 0;
}

void sspvar_port_tag_number(const uint16_t* args, tag_result* res, http_request*) {
    // args[0] is the pass and args[1] the range code. On 26 ports, pass 11 of code 22 is 11 + 13 +
    // 1 = 25, shown as "G1", or as the number 25 when args[2] is 4.
    const int n = n_ports(), p = range_port(args[1], args[0]);
    // The right column of a two-column table on a board with odd N ends
    // with an empty cell.
    if (p == n + 1) return set_text(res, "&nbsp;");
    if (args[2] == 4) return set_int(res, p);
    if (p < n - 1) {
        std::snprintf(web_port_text, sizeof web_port_text, "%02d", p);
        return set_text(res, web_port_text);
    }
    if (p == n - 1) return set_text(res, "G1");
    if (p == n) return set_text(res, "G2");
    res->type = TAG_NONE;
}

void sspvar_port_tag_count(const uint16_t*, tag_result* res, http_request*) { set_int(res, n_ports()); }

void sspvar_port_tag_rowspan(const uint16_t* args, tag_result* res, http_request*) {
    const bool large = n_ports() >= 27;
    if (args[0] == 25 && large) return set_text(res, "rowspan=2");
    if (args[0] == 2 && args[1] == 25 && large) return set_text(res, "<TR>");
    set_text(res, "");
}

// ---------------------------------------------------------------- status

int web_port_is_gigabit(int uport) {
    bcmx_lport_t l = -1;
    // A port without a logical port counts as not gigabit.
    if (uport_to_ulpm(uport, &l) != 0) return 0;
    const uint32_t f = bcmx_lport_flags(l);
    return (f & BCMX_PORT_F_VALID) && (f & BCMX_PORT_F_GE) ? 1 : 0;
}

uint32_t web_port_status_word(int uport, int full) {
    bcmx_lport_t l = -1;
    // The word is built in stages with early returns, so later bits imply earlier checks passed. A
    // gigabit copper port linked at 1000 full gives 0x80 + 0x01 + 0x04 + 0x08 + 0x02 = 0x8f.
    if (uport_to_ulpm(uport, &l) != 0) return 0;
    uint32_t w = 0;
    const bool gig = web_port_is_gigabit(uport) != 0;
    if (gig) {
        w |= WEB_PORT_GIGABIT;
        int medium = 0;
        if (bcmx_port_medium_get(l, &medium) == 0 && medium == 2) w |= WEB_PORT_FIBRE;
    }
    // This must stay ahead of the enable and link reads, as it is what keeps them from a request
    // without a session.
    if (!full) return w;
    int enable = 0;
    // A failed read counts as disabled. Returning here means the disabled and link bits do not
    // occur together.
    if (bcmx_port_enable_get(l, &enable) != 0 || enable != 1) return w | WEB_PORT_DISABLED;
    int up = 0;
    // Speed and duplex are read just for a port with link, so their bits imply WEB_PORT_LINK.
    if (bcmx_port_link_status_get(l, &up) != 0 || up != 1) return w;
    w |= WEB_PORT_LINK;
    int speed = 0;
    if (bcmx_port_speed_get(l, &speed) == 0) {
        // The speed bits add up: 1000 on a gigabit port sets both, 100 sets this one alone, 10
        // sets neither.
        if (speed > 10) w |= WEB_PORT_OVER_10M;
        if (gig && speed > 100) w |= WEB_PORT_OVER_100M;
    }
    int duplex = 0;
    if (bcmx_port_duplex_get(l, &duplex) == 0 && duplex == 1) w |= WEB_PORT_FULL_DUPLEX;
    return w;
}

void web_port_status_list(char* out, size_t size, int full) {
    if (size == 0) return;
    out[0] = 0;
    size_t o = 0;
    for (int p = 1; p <= n_ports(); ++p) {
        char word[16];
        const int w = std::snprintf(word, sizeof word, "%s0x%x", p > 1 ? "," : "", web_port_status_word(p, full));
        // w includes the comma, and >= keeps room for the terminator. With size 1024, a
        // five-character ",0x8f" still fits at offset 1018 but not at 1019, so the list ends on a
        // whole word.
        if (w <= 0 || o + size_t(w) >= size) break;
        std::memcpy(out + o, word, size_t(w) + 1);
        o += size_t(w);
    }
}

// ---------------------------------------------------------------- panel tags

void sspvar_panel_tag_status(const uint16_t*, tag_result* res, http_request* r) {
    web_port_status_list(web_port_text, sizeof web_port_text, full_status(r) ? 1 : 0);
    set_text(res, web_port_text);
}

int ssploop_panel_tag_gigabit(const uint16_t* args, uint16_t c, http_request*) {
    // Computed once: the board's ports do not change while it runs.
    static int any = -1;
    // -1 means not yet computed. A first call made before the ports have logical ports would fix
    // the answer at 0 for the rest of the run.
    if (any < 0) {
        any = 0;
        for (int p = 1; p <= n_ports(); ++p)
            if (web_port_is_gigabit(p)) any = 1;
    }
    return args[0] == 1 && c == 0 && any == 1 ? 1 : 0;
}

void sspvar_panel_tag_imgsize(const uint16_t* args, tag_result* res, http_request*) {
    // args[0] counts from 0, ports from 1. When args[1] is 1, a port that is not gigabit gets a
    // picture of no size.
    if (args[1] == 1 && !web_port_is_gigabit(args[0] + 1)) return set_text(res, "width=0 height=0");
    set_text(res, n_ports() < 27 ? "width=20 height=16" : "width=10 height=10");
}

void sspvar_panel_tag_size(const uint16_t* args, tag_result* res, http_request*) {
    const bool small = n_ports() < 27;
    // Code 24 must agree with the picture width in sspvar_panel_tag_imgsize, 20 or 10, and with
    // its height in sspvar_panel_tag_height.
    set_int(res, args[0] == 24 ? (small ? 20 : 10) : (small ? 12 : 9));
}

void sspvar_panel_tag_height(const uint16_t* args, tag_result* res, http_request*) {
    const bool small = n_ports() < 27;
    set_int(res, args[0] == 24 ? (small ? 16 : 10) : (small ? 12 : 9));
}

void sspvar_panel_tag_led(const uint16_t* args, tag_result* res, http_request* r) {
    const int index = args[0], kind = args[1], place = args[2];
    const int n = n_ports();
    int port = index + 1;
    // The place picks the port: 31 counts on from the upper half (index 0 on 26 ports is port 13,
    // as in range code 31), 32 and 33 are the last port but one, 34 and 35 the last.
    if (place == 31) port = index + high_half();
    else if (place == 32 || place == 33) port = n - 1;
    else if (place == 34 || place == 35) port = n;
    // A lamp that is off stays TAG_NONE; the cases below set a picture just when their bit is set.
    res->type = TAG_NONE;
    if (kind == 26 && !web_port_is_gigabit(index + 1)) return;
    const uint32_t w = web_port_status_word(port, full_status(r) ? 1 : 0);
    const bool link = w & WEB_PORT_LINK, fibre = w & WEB_PORT_FIBRE, disabled = w & WEB_PORT_DISABLED;
    switch (kind) {
        case 26:
            if (w & WEB_PORT_OVER_100M) set_text(res, "sw_up_link.gif");
            return;
        case 27:
            if (w & WEB_PORT_OVER_10M) set_text(res, "sw_up_link.gif");
            return;
        case 28:
            if (w & WEB_PORT_FULL_DUPLEX) set_text(res, "sw_up_link.gif");
            return;
        case 30: break;
        default: return;
    }
    // Places 32 and 34 are the copper jacks and 33 and 35 the fibre slots of the same two ports. A
    // link over fibre therefore leaves the jack picture unlinked and lights the slot.
    if (place == 31 || place == 32 || place == 34) {
        if (disabled) set_text(res, "sw_down_err.gif");
        else if ((link && fibre) || !link) set_text(res, "sw_down_jack.gif");
        else set_text(res, "sw_down_link.gif");
    } else if (place == 33 || place == 35) {
        set_text(res, link && fibre ? "sw_sfpup_linkup.gif" : "sw_sfpup_nolink.gif");
    } else if (disabled) {
        set_text(res, "sw_up_err.gif");
    } else {
        set_text(res, link ? "sw_up_link.gif" : "sw_up_jack.gif");
    }
}

// ---------------------------------------------------------------- handlers

int ssphandler_panel_common(http_event* ev, http_request* r) {
    switch (ev->code) {
        case HTTP_EV_COOKIE:
            if (web_session_check(ev->name, ev->value, r) != 0) return 0;
            // The status event reads this bit from r->flags, so the result depends on the cookie
            // event having come first.
            ev->flags |= kSessionValid;
            return 1;
        case HTTP_EV_STATUS:
            // The marker's presence is the whole message; full_status does not read its four
            // bytes.
            if (!(r->flags & kSessionValid)) httpd_reqdata_alloc(r, &key_panel, 4);
            return 0;
        default: return 0;
    }
}

int ssphandler_top_htm(http_event* ev, http_request* r) { return ssphandler_panel_common(ev, r); }
int ssphandler_panel_cgi(http_event* ev, http_request* r) { return ssphandler_panel_common(ev, r); }
