// What many pages share: the common error page and its four tags, IPv4
// text and netmask helpers, the client's address, the menu-visibility tag,
// the request's "Host", and escaping for text a tag did not compose.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/loggers.h"
#include "netservices/net_util.h"
#include "platform/board.h"
#include "web/httpd_internal.h"
#include "web/web_system.h"

namespace {

// Gives page handlers and template tags their shared text, address and error-page helpers. Request
// values live in a keyed store whose keys are addresses of static objects or functions:
// web_error_page and web_request_host_keep leave raw text there, and the tag that prints it makes
// an escaped copy under a second key. Client and local addresses come from the request's socket
// instead. The trap sender is the one piece of state here that is not tied to a request.
char host_key;  // keyed-store key of the request's "Host" value
// Keys of the escaped copies the tags print: the error page's four, the host.
char escaped_key[5];

// Prints the text kept under key, escaped as asked; nothing without one.
void print_kept(tag_result* result, http_request* r, const void* key, int slot, web_escape_kind kind) {
    // The raw text stays under its own key; the escaped copy goes under the slot's.
    const char* text = static_cast<const char*>(httpd_reqdata_find(r, key));
    if (text) web_tag_escaped(result, r, &escaped_key[slot], text, kind);
}

// Appends `piece` when it fits whole; false when it does not.
bool put(char* out, size_t size, size_t& n, const char* piece) {
    const size_t len = std::strlen(piece);
    // The extra byte is the terminator: with size 8 and n 5, a piece of two bytes fits and one of
    // three does not.
    if (n + len + 1 > size) return false;
    std::memcpy(out + n, piece, len);
    n += len;
    out[n] = 0;
    return true;
}

// Returns the escaped length without the terminator. The output is terminated whenever size is not
// 0, also for null text.
size_t escape(char* out, size_t size, const char* text, web_escape_kind kind) {
    if (!out || size == 0) return 0;
    size_t n = 0;
    out[0] = 0;
    if (!text) return 0;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        char buf[8];
        const char* piece = buf;
        if (kind == WEB_ESC_SCRIPT) {
            // Quotes, angle brackets and control bytes become hex escapes, a double quote turning
            // into \x22, so the text cannot end its string or the script element. Bytes from 0x80
            // up pass unchanged.
            if (c == '\\' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '&' || c < 0x20 || c == 0x7f)
                std::snprintf(buf, sizeof buf, "\\x%02x", c);
            else buf[0] = char(c), buf[1] = 0;
        } else {
            switch (c) {
                case '&': piece = "&amp;"; break;
                case '<': piece = "&lt;"; break;
                case '>': piece = "&gt;"; break;
                case '"': piece = "&quot;"; break;
                case '\'': piece = "&#39;"; break;
                default:
                    // Only attributes get line breaks and tabs as numeric references; a newline
                    // becomes &#10;.
                    if (kind == WEB_ESC_ATTR && (c == '\n' || c == '\r' || c == '\t'))
                        std::snprintf(buf, sizeof buf, "&#%d;", c);
                    else buf[0] = char(c), buf[1] = 0;
            }
        }
        // Stops at the first piece that does not fit, so a truncated text never ends in half an
        // entity.
        if (!put(out, size, n, piece)) break;
    }
    return n;
}

// Both outputs are zeroed first, so a missing socket, a failed call or a family other than IPv4
// reads as 0. The address stays in network order; the port is converted to host order.
void peer_or_local(http_request* r, bool local, uint32_t* addr, uint16_t* port) {
    *addr = 0;
    if (port) *port = 0;
    int s = httpd_req_socket(r, nullptr);
    if (s < 0) return;
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    const int rc = local ? getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len)
                         : getpeername(s, reinterpret_cast<sockaddr*>(&sa), &len);
    if (rc != 0 || sa.sin_family != AF_INET) return;
    *addr = sa.sin_addr.s_addr;
    if (port) *port = ntohs(sa.sin_port);
}

}  // namespace

size_t web_escape_html(char* out, size_t size, const char* text) { return escape(out, size, text, WEB_ESC_HTML); }
size_t web_escape_attr(char* out, size_t size, const char* text) { return escape(out, size, text, WEB_ESC_ATTR); }
size_t web_escape_script(char* out, size_t size, const char* text) { return escape(out, size, text, WEB_ESC_SCRIPT); }

// Leaves the result untouched for null text or a failed allocation. The copy lives in the
// request's store because the result keeps only a pointer to it.
void web_tag_escaped(tag_result* result, http_request* r, const void* key, const char* text, web_escape_kind kind) {
    if (!text) return;
    // At most six bytes for every byte of the text, within the renderer's limit.
    size_t size = std::strlen(text) * 6 + 1;
    // Three bytes of text ask for 19; past the cap, escape() cuts the tail at a whole piece.
    if (size > size_t(HTTP_TEXT_SIZE)) size = HTTP_TEXT_SIZE;
    char* out = static_cast<char*>(httpd_reqdata_alloc(r, key, size));
    if (!out) return;
    escape(out, size, text, kind);
    result->type = TAG_STRING;
    result->value.text = out;
}

// ---- the error page

int web_error_page(http_event* event, http_request* r, const char* title, const char* message, const char* button,
                   const char* action) {
    // Each text is stored under the address of the tag function that prints it, so these pairs
    // must match the keys the four tags look up.
    const struct {
        var_tag_fn key;
        const char* text;
    } texts[] = {{sspvar_errormsg_tag_title, title},
                 {sspvar_errormsg_tag_message, message},
                 {sspvar_errormsg_tag_button, button},
                 {sspvar_errormsg_tag_action, action}};
    // A null text is not stored, and its tag then leaves the result alone.
    for (const auto& t : texts)
        if (t.text) httpd_reqdata_text(r, reinterpret_cast<const void*>(t.key), t.text);
    event->page = httpd_page_lookup(r, "errormsg.htm", nullptr);
    // The page's text belongs to this request, so it is marked uncacheable and no longer static.
    event->flags = (event->flags | HTTP_F_NOCACHE) & ~HTTP_F_STATIC;
    // Handlers pass this value on as their own return.
    return 1;
}

void sspvar_errormsg_tag_title(const uint16_t*, tag_result* result, http_request* r) {
    print_kept(result, r, reinterpret_cast<const void*>(sspvar_errormsg_tag_title), 0, WEB_ESC_HTML);
}
void sspvar_errormsg_tag_message(const uint16_t*, tag_result* result, http_request* r) {
    print_kept(result, r, reinterpret_cast<const void*>(sspvar_errormsg_tag_message), 1, WEB_ESC_HTML);
}
void sspvar_errormsg_tag_button(const uint16_t*, tag_result* result, http_request* r) {
    print_kept(result, r, reinterpret_cast<const void*>(sspvar_errormsg_tag_button), 2, WEB_ESC_ATTR);
}
// The action is script a handler composed; it stands in a quoted attribute.
void sspvar_errormsg_tag_action(const uint16_t*, tag_result* result, http_request* r) {
    print_kept(result, r, reinterpret_cast<const void*>(sspvar_errormsg_tag_action), 3, WEB_ESC_ATTR);
}

// ---- helpers

void web_ipv4_to_text(char* buffer, uint32_t address) {
    // Network order puts the first octet at the lowest address on any host. The buffer needs 16
    // bytes for the longest text and its terminator.
    const auto* b = reinterpret_cast<const uint8_t*>(&address);
    std::sprintf(buffer, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

int web_netmask_valid(uint32_t mask) {
    const uint32_t m = ntohl(mask);
    // Ones from the top, then zeros: the complement plus one is a power of two.
    const uint32_t inv = ~m;
    return (inv & (inv + 1)) == 0 ? 1 : 0;
}

uint32_t web_peer_addr(http_request* r) {
    uint32_t a = 0;
    peer_or_local(r, false, &a, nullptr);
    return a;
}

void web_local_addr(http_request* r, uint32_t* addr, uint16_t* port) { peer_or_local(r, true, addr, port); }

int ssploop_menu_tag_item(const uint16_t* args, uint16_t counter, http_request*) {
    // One pass at most: the loop tag works as a condition around a menu item.
    if (counter > 0) return 0;
    switch (args[0]) {
        case 3: case 5: case 17: case 25: case 26: case 29: case 30: case 36: case 39: return 0;
        case 32: return ram_logger_get() ? 1 : 0;
        case 33: return flash_logger_get() ? 1 : 0;
        // An item not listed above is shown, so one to be hidden must be added to the list.
        default: return 1;
    }
}

void sspvar_empty_tag(const uint16_t*, tag_result*, http_request*) {}

// ---- the request's host

void web_request_host_keep(http_request* r, const char* value) {
    // An empty value is not stored, so sspvar_setip_tag_info falls back to the local address.
    if (value && *value) httpd_reqdata_text(r, &host_key, value);
}

const char* web_request_host(http_request* r) {
    const char* h = static_cast<const char*>(httpd_reqdata_find(r, &host_key));
    // Null stands for no host, one over 255 characters, or one with a character outside letters,
    // digits and ".-:[]". Colon and brackets admit ports and IPv6 literals.
    if (!h || !*h || std::strlen(h) > 255) return nullptr;
    for (const char* p = h; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && !std::strchr(".-:[]", *p)) return nullptr;
    return h;
}

void sspvar_setip_tag_info(const uint16_t* args, tag_result* result, http_request* r) {
    int tls = 0;
    // Called only for the TLS flag; the socket itself is not used.
    httpd_req_socket(r, &tls);
    if (args[0] == 9) {
        result->type = TAG_STRING;
        result->value.text = tls ? "https" : "http";
    } else if (args[0] == 10) {
        if (const char* kept = static_cast<const char*>(httpd_reqdata_find(r, &host_key))) {
            web_tag_escaped(result, r, &escaped_key[4], kept, WEB_ESC_ATTR);
            return;
        }
        uint32_t a = 0;
        uint16_t port = 0;
        web_local_addr(r, &a, &port);
        char text[32];
        web_ipv4_to_text(text, a);
        // Port 8080 adds ":8080", while 80 and 443 add nothing. The 8 bytes hold the colon, five
        // digits and the terminator.
        if (port != 80 && port != 443) std::snprintf(text + std::strlen(text), 8, ":%u", port);
        result->type = TAG_STRING;
        // The local array ends with this call, so the result points at the text kept in the
        // request's store.
        result->value.text = httpd_reqdata_text(r, reinterpret_cast<const void*>(sspvar_setip_tag_info), text);
    } else {
        web_setip_tag_more(args, result, r);
    }
}

// ---- the authenticationFailure trap

namespace {
void (*auth_trap)(uint32_t) = nullptr;
}
// A later call replaces the sender, and null turns the trap off.
void web_auth_failure_trap_set(void (*send)(uint32_t client)) { auth_trap = send; }
void web_auth_failure_trap(uint32_t client) {
    if (auth_trap) auth_trap(client);
}

const char* web_mgmt_if(net_if_info* info) {
    *info = net_if_info{};
    // "eth1" is chosen only when its lookup succeeds with a state of at least 2. Otherwise info is
    // cleared again, so nothing of it mixes with eth0's data.
    if (net_util_if_info_get("eth1", info, 0) == 0 && info->state >= 2) return "eth1";
    *info = net_if_info{};
    // The outcome is not checked: "eth0" is returned even when its lookup fails.
    net_util_if_info_get("eth0", info, 0);
    return "eth0";
}
