// The statistics pages: packets sent and received per port in a two-column
// overview, one port's interface and RMON-style counters, and clearing the
// counters of every port.
#include <cstdio>
#include <cstring>

#include "core/board_info.h"
#include "lport/bcmx_stg_rate.h"
#include "managers/uport_map.h"
#include "web/web_forms.h"
#include "web/web_panel.h"
#include "web/web_ports.h"

namespace {

// Keyed-store key of the port counters.cgi chose.
char statist_key_port;

// The counter of each item of the port counters page (item 0 is the
// port's label).
constexpr bcm_stat_val_t statist_counters[30] = {
    snmpIfInOctets,  // unused: item 0
    snmpIfOutOctets, snmpIfOutUcastPkts, snmpIfOutNUcastPkts, snmpIfOutDiscards, snmpIfOutErrors,
    snmpIfOutQLen, snmpIfInOctets, snmpIfInUcastPkts, snmpIfInNUcastPkts, snmpIfInDiscards, snmpIfInErrors,
    snmpIfInUnknownProtos, snmpEtherStatsDropEvents, snmpEtherStatsMulticastPkts, snmpEtherStatsBroadcastPkts,
    snmpEtherStatsUndersizePkts, snmpEtherStatsOversizePkts, snmpEtherStatsFragments, snmpEtherStatsJabbers,
    snmpEtherStatsCollisions, snmpEtherStatsCRCAlignErrors, snmpEtherStatsOctets, snmpEtherStatsPkts,
    snmpEtherStatsPkts64Octets, snmpEtherStatsPkts65to127Octets, snmpEtherStatsPkts128to255Octets,
    snmpEtherStatsPkts256to511Octets, snmpEtherStatsPkts512to1023Octets, snmpEtherStatsPkts1024to1518Octets,
};

// The result carries the pointer itself, so the text must still be valid when the server prints
// the tag; a local buffer of a caller would not do.
void statist_text(tag_result* res, const char* text) {
    res->type = TAG_STRING;
    res->value.text = text;
}

}  // namespace

// Answering 1 puts the page set here in place of the one asked for; answering 0 lets the counters
// page go out, with the port kept for its tags.
int ssphandler_counters_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    const int32_t p = web_form_int(web_form_value(ev, 0));
    // No port or one the board does not have: the overview to choose from.
    if (ev->argc < 1 || p < 1 || p > board_info.uport_count) {
        ev->page = httpd_page_lookup(r, "statist.htm", nullptr);
        return 1;
    }
    // The address of statist_key_port is the key, and sspvar_counters_tag_value looks the port up
    // by it while the same request is served. If the allocation fails, those tags print nothing.
    if (auto* kept = static_cast<int32_t*>(httpd_reqdata_alloc(r, &statist_key_port, sizeof(int32_t)))) *kept = p;
    return 0;
}

// Acts only on a first field of "all". The loop stops at the first port that fails, and the ports
// before it stay cleared.
int ssphandler_clear_counter_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    if (ev->argc < 1 || std::strcmp(web_form_value(ev, 0), "all") != 0) return 0;
    for (int p = 1; p <= board_info.uport_count; ++p) {
        bcmx_lport_t lp = -1;
        uport_to_ulpm(p, &lp);
        const int rv = bcmx_stat_clear(lp);
        if (rv < 0) return web_stat_error_page(ev, r, rv);
    }
    return 0;
}

// a[0] is the column, a[1] the row from 0. Columns 0 and 1 show sent and received packets of the
// first half of the ports, 2 and 3 those of the second half.
void sspvar_statist_tag_packets(const uint16_t* a, tag_result* res, http_request*) {
    res->type = TAG_NONE;
    const int n = board_info.uport_count;
    const int col = a[0], row = a[1];
    if (col > 3) return;
    // The first half takes the odd port. With 25 ports the offset is 13, so row 0 pairs port 1
    // with port 14, and row 12 pairs port 13 with 26, which does not exist and prints a blank
    // cell.
    const int p = col < 2 ? row + 1 : row + 1 + (n + 1) / 2;
    if (p > n) return statist_text(res, "&nbsp;");
    bcmx_lport_t lp = -1;
    uport_to_ulpm(p, &lp);
    uint32_t v = 0;
    bcmx_stat_get32(lp, col % 2 == 0 ? snmpEtherStatsTXNoErrors : snmpEtherStatsRXNoErrors, &v);
    std::snprintf(web_port_text, sizeof web_port_text, "%u", v);
    statist_text(res, web_port_text);
}

void sspvar_counters_tag_value(const uint16_t* a, tag_result* res, http_request* r) {
    res->type = TAG_NONE;
    const auto* kept = static_cast<const int32_t*>(httpd_reqdata_find(r, &statist_key_port));
    // The bound of 29 keeps the index inside the 30 entries of statist_counters.
    if (!kept || a[0] > 29) return;
    if (a[0] == 0) return statist_text(res, web_port_label(*kept));
    bcmx_lport_t lp = -1;
    uint64_t v = 0;
    // The counter is read only once the port has been mapped; a failure of either step prints
    // "--", which cannot be mistaken for a count of 0.
    if (uport_to_ulpm(*kept, &lp) != 0 || bcmx_stat_get(lp, statist_counters[a[0]], &v) != 0)
        return statist_text(res, "--");
    std::snprintf(web_port_text, sizeof web_port_text, "%llu", static_cast<unsigned long long>(v));
    statist_text(res, web_port_text);
}
