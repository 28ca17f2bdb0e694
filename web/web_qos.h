// The QoS pages (802.1p queue map, queue scheduling, DSCP and IP-precedence
// maps, port-based priority) and the bandwidth and storm-control pages:
// their form handlers, template tags and the posted-list reader they share.
#pragma once
#include <cstdint>

#include "web/httpd.h"

// Log modules of these pages ("RATE", "QOS").
constexpr uint32_t WEB_LOG_RATE = 55;
constexpr uint32_t WEB_LOG_QOS = 56;

// A posted list is copied into storage of this size (terminator included)
// before it is split; the longest list the pages post (64 DSCP queues
// joined by ", ") takes 190 bytes.
constexpr int WEB_QOS_LIST_SIZE = 256;

// Reads a comma list into values[0..max-1]: empty pieces are skipped, each
// piece is a decimal number (leading blanks skipped, not a number reads 0),
// values without a piece are 0. The number of pieces; -1 when there are
// more than max pieces or the text does not fit WEB_QOS_LIST_SIZE.
int web_qos_list_parse(const char* text, int* values, int max);

// A port's storm-control type (1..5) and limit from the chip's three
// storm-control settings; 0 when a read fails or the mix of kinds has no
// type, 1 otherwise.
int web_storm_port_get(int uport, int* type, int* limit);

int ssphandler_cos_cgi(http_event* event, http_request* request);
int ssphandler_queue_cgi(http_event* event, http_request* request);
int ssphandler_qos_enhance_mode_cgi(http_event* event, http_request* request);
int ssphandler_qos_enhance_dscp_cgi(http_event* event, http_request* request);
int ssphandler_qos_enhance_tos_cgi(http_event* event, http_request* request);
int ssphandler_qos_enhance_port_cgi(http_event* event, http_request* request);
int ssphandler_setrate_show_cgi(http_event* event, http_request* request);
int ssphandler_setrate_cgi(http_event* event, http_request* request);
int ssphandler_storm_show_per_port_cgi(http_event* event, http_request* request);
int ssphandler_storm_per_port_cgi(http_event* event, http_request* request);
