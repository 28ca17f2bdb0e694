// The web server as its pages see it: requests and their events, the URL
// table's records, stored pages and their tags, the keyed store of a
// request, the deferred jobs, and the helpers every page shares.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/log.h"
#include "web/web.h"

struct http_request;
struct http_event;
struct page_segment;

// Handlers and hooks: 1 when they changed the event record.
typedef int (*http_handler)(http_event* event, http_request* request);

// ---- URL table
struct url_row {
    const char* name;  // compared without case; "" is "/", "*" any name
    http_handler handler;
    const page_segment* page;
    uint32_t flags;
};
struct url_dir {
    const char* path;
    const url_row* rows;
    http_handler hook;
    uint32_t flags;
};

// Row, directory and request flag bits.
enum : uint32_t {
    HTTP_F_NOCACHE = 0x1,
    HTTP_F_STATIC = 0x2,
    HTTP_F_INTERNAL = 0x100,
    HTTP_F_NOLOGIN = 0x200,        // also: the session is valid
    HTTP_F_IMS = 0x400,            // "If-Modified-Since" was received
    HTTP_F_REDIRECT = 0x800,       // the session check redirects
    HTTP_F_EV_HEADER = 0x1000,
    HTTP_F_EV_COOKIE = 0x2000,
    HTTP_F_EV_FORM = 0x4000,
    HTTP_F_EV_UPLOAD = 0x8000,
    HTTP_F_EV_STATUS = 0x10000,
    HTTP_F_EV_HEADER_OUT = 0x20000,
    HTTP_F_EV_SET_COOKIE = 0x40000,
    HTTP_F_EV_ATTACH = 0x80000,
    HTTP_F_EV_STARTEND = 0x100000,
    HTTP_F_EV_ROW = 0x200000,
    HTTP_F_EV_PREPARE = 0x400000,
    HTTP_F_COOKIE_SEEN = 0x8000000,  // the answer must set "Switch"
};

// Event codes.
enum : uint32_t {
    HTTP_EV_ROW = 0,
    HTTP_EV_START = 1,
    HTTP_EV_HEADER = 2,
    HTTP_EV_COOKIE = 3,
    HTTP_EV_FORM = 4,
    HTTP_EV_UPLOAD = 5,
    HTTP_EV_STATUS = 6,
    HTTP_EV_HEADER_OUT = 7,
    HTTP_EV_SET_COOKIE = 8,
    HTTP_EV_ATTACH = 9,
    HTTP_EV_END = 10,
    // To the directory's hook only, right after a form's handler (or after
    // the hook itself refused the form): the handler's page and flags, and
    // the hook may answer with another page.
    HTTP_EV_FORM_DONE = 11,
    // To the row's handler once the request (its body too) is whole and
    // before its form: 1 while it waits for work it started on another
    // thread (a login asking a server); the server serves its other
    // clients meanwhile and asks again until 0.
    HTTP_EV_PREPARE = 12,
};

// One event as handlers and hooks see it. Fields beyond flags are used by
// the codes that name them; answers point at text that stays valid until
// the server has copied it (static storage or the request's keyed store).
struct http_event {
    uint32_t code;
    const url_row* row;  // hooks only; event 0 may replace it
    const page_segment* page;
    uint32_t flags;
    const char* name;   // header, cookie, answered header or cookie name; event 0: the URL
    const char* value;  // its value; status text (6); file name (9)
    char** argv;        // form: names and values, URL-decoded
    int argc;           // form: pairs
    const uint8_t* data;  // upload chunk, or none
    long offset;
    long length;
};

constexpr int HTTP_TEXT_SIZE = 4096;
constexpr int HTTP_FORM_PAIRS = 256;
constexpr int HTTP_LOOP_DEPTH = 3;

struct reqdata_entry;

// One request, from its request line until its connection closes.
struct http_request {
    const url_row* row;
    const page_segment* page;  // next segment to render; none: finished
    uint32_t flags;
    long length;  // Content-Length; while rendering the offset into a literal or the pending text
    uint16_t loop_counter[HTTP_LOOP_DEPTH];
    uint8_t loop_depth;
    char text[HTTP_TEXT_SIZE];  // query or body; while rendering a tag's pending output
    int text_length;
    const http_service* service;
    const url_dir* dirs;
    const url_dir* dir;
    reqdata_entry* store;
    int socket;
    bool post;
    // Upload: part header and trailer lengths, bytes seen and delivered.
    bool upload_begun;
    long upload_header, upload_trailer, upload_seen, upload_delivered;
};

// ---- stored pages
enum : uint8_t {
    SEG_LITERAL = 0,
    SEG_LOOP = 1,
    SEG_VAR = 2,
    SEG_END = 3,
    SEG_TYPE_MASK = 0x3,
    SEG_ARG0_INDEX = 0x10,  // argument n is the counter of loop level (argument n)
    SEG_ARG1_INDEX = 0x20,
    SEG_ARG2_INDEX = 0x40,
    SEG_LAST = 0x80,
};

struct tag_result {
    uint32_t type;  // TAG_NONE, TAG_STRING, TAG_INT, TAG_BUFFER
    union {
        const char* text;
        const uint8_t* buffer;
        long number;
    } value;
    uint32_t length;  // buffer bytes
};
enum : uint32_t { TAG_NONE = 0, TAG_STRING = 1, TAG_INT = 2, TAG_BUFFER = 3 };
constexpr uint32_t TAG_BUFFER_MAX = 1024;

typedef void (*var_tag_fn)(const uint16_t* args, tag_result* result, http_request* request);
typedef int (*loop_tag_fn)(const uint16_t* args, uint16_t counter, http_request* request);

// One element of a stored page: literal bytes (arg0 is their count), a loop
// start or end (jump: segments between the two), or a variable tag.
struct page_segment {
    uint8_t kind;
    uint8_t jump;
    uint16_t arg0, arg1, arg2;
    union {
        const uint8_t* literal;
        var_tag_fn var;
        loop_tag_fn loop;
    } ref;
};

// The compiled pages, for the table walk: name, first segment, count.
struct web_page_entry {
    const char* name;
    const page_segment* segments;
    int count;
};
extern const web_page_entry web_pages[];
extern const int web_page_count;

// ---- server
// The row matching the URL's last path element in a directory list, and
// its directory; none when no row matches.
const url_row* httpd_url_lookup(const url_dir* dirs, const char* url, const url_dir** dir_out);
// The page of another row of the request's directory list (and its flags).
const page_segment* httpd_page_lookup(http_request* request, const char* name, uint32_t* flags_out);
// The request's socket (-1 without one); *tls = 1 on a TLS service.
int httpd_req_socket(http_request* request, int* tls);
// The attributes every cookie the server sets carries after its path.
const char* httpd_cookie_attributes(http_request* request);

// The request path's pieces, as the connection feeds them. A request is
// made from its request line; none when the line is refused.
http_request* httpd_req_create(const char* method, const char* path, const char* query, int socket,
                               const http_service* service);
void httpd_req_header(http_request* request, const char* name, const char* value);
void httpd_req_body(http_request* request, const uint8_t* data, long count);
// The whole request may be answered now (HTTP_EV_PREPARE answered 0, or
// its row does not ask for it).
bool httpd_req_prepare(http_request* request);
// Status text (none = "200 OK") and the content length (0: unknown).
const char* httpd_req_dispatch(http_request* request, long* content_length);
// The next response header line (without its line end), none after the last.
const char* httpd_resp_headers(http_request* request);
void httpd_req_free(http_request* request);
// Next piece of the page, with *space set to its length; none when done.
const char* httpd_render(http_request* request, int* space);

// Line and token helpers of the request parser (in place). The line runs to
// the next line feed within [*pos, len); none without one.
char* httpd_read_line(char* block, int len, int* pos);
char* httpd_next_token(char** cursor);
// '%' with two hexadecimal digits and '+' decoded in place.
void httpd_url_decode(char* text);
// Splits text (zero-terminated) into at most `max_pairs` name/value pairs.
int httpd_form_split(char* text, char** argv, int max_pairs);
// A Content-Length value: its value, or -1 when not a plain decimal number.
long httpd_content_length(const char* value);

// ---- keyed store
void* httpd_reqdata_alloc(http_request* request, const void* key, size_t size);
void* httpd_reqdata_find(http_request* request, const void* key);
void httpd_reqdata_free(http_request* request, const void* key);
size_t httpd_reqdata_size(http_request* request, const void* key);
// A copy of text stored under key; the stored copy.
const char* httpd_reqdata_text(http_request* request, const void* key, const char* text);

// ---- deferred jobs (adding and removing: web/web.h)
void httpd_timer_run();

// ---- the URL table and its hooks
extern const url_dir web_dirs_main[];
extern const url_dir web_dirs_plain[];
int web_dir_check(http_event* event, http_request* request);
int web_plain_dir_check(http_event* event, http_request* request);
int web_https_redirect(http_event* event, http_request* request);
int ssphandler_login_cgi(http_event* event, http_request* request);
int ssphandler_logout_cgi(http_event* event, http_request* request);
int ssphandler_password_cgi(http_event* event, http_request* request);
int ssphandler_leave_page_cgi(http_event* event, http_request* request);

// ---- sessions
constexpr int WEB_SESSIONS = 8;
constexpr int WEB_COOKIE_LEN = 24;
int web_session_check(const char* name, const char* value, http_request* request);
// Frees every session (a password change).
void web_sessions_clear();
int web_sessions_used();

// ---- common helpers
constexpr uint32_t LOG_WEB = LOG_MODULE_WEB;
constexpr uint32_t LOG_HTTPD = LOG_MODULE_HTTPD;
int web_error_page(http_event* event, http_request* request, const char* title, const char* message,
                   const char* button, const char* action);
void web_ipv4_to_text(char* buffer, uint32_t address);
int web_netmask_valid(uint32_t mask);
uint32_t web_peer_addr(http_request* request);
int ssploop_menu_tag_item(const uint16_t* args, uint16_t counter, http_request* request);
void sspvar_empty_tag(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_errormsg_tag_title(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_errormsg_tag_message(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_errormsg_tag_button(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_errormsg_tag_action(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_redirect_tag_target(const uint16_t* args, tag_result* result, http_request* request);
// Codes 9 (scheme) and 10 (the request's host) of the interface tag.
void sspvar_setip_tag_info(const uint16_t* args, tag_result* result, http_request* request);
// The "Host" header of the request, when it is a plain host name or
// address with an optional port; none otherwise.
const char* web_request_host(http_request* request);

// Escaping of text a tag did not compose: HTML text, an attribute value
// (quoted) and a script string (quoted); the result is cut to fit, never
// in the middle of an escape. The length written.
size_t web_escape_html(char* out, size_t size, const char* text);
size_t web_escape_attr(char* out, size_t size, const char* text);
size_t web_escape_script(char* out, size_t size, const char* text);
enum web_escape_kind { WEB_ESC_HTML, WEB_ESC_ATTR, WEB_ESC_SCRIPT };
// The escaped text stored under key and set as the tag's string result.
void web_tag_escaped(tag_result* result, http_request* request, const void* key, const char* text,
                     web_escape_kind kind);
