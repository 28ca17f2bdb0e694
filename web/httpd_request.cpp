// One request from its request line to its answer: URL look-up, the events
// it gives its row's handler and its directory's hook, the form and cookie
// splitting, uploads, and the response header lines. Everything here reads
// outside input and stays within the request's fixed buffers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "web/httpd.h"
#include "web/httpd_internal.h"

namespace {

// Only "httpd" runs requests: the form table and the hook's event record
// are shared by all of them.
char* form_table[2 * HTTP_FORM_PAIRS];
// Shared by all requests and overwritten by the next header answer: a returned line must be copied
// out before the next call, as the server's fill() does.
char answer_text[HTTP_TEXT_SIZE];

// The handler is gated by the request's own flags, which change while it runs, the hook by its
// directory's. Clearing a bit in r->flags therefore silences the handler but not the hook.
bool has_handler(const http_request* r, uint32_t flag) { return r->row->handler && (r->flags & flag); }
bool has_hook(const http_request* r, uint32_t flag) { return r->dir && r->dir->hook && (r->dir->flags & flag); }

// An event to the directory's hook; a result 1 takes back its page and
// flags. The answer is left in `ev`.
int to_hook(http_request* r, http_event& ev) {
    ev.row = r->row;
    ev.page = r->page;
    ev.flags = r->flags;
    const int res = r->dir->hook(&ev, r);
    if (res == 1) {
        r->page = ev.page;
        r->flags = ev.flags;
    }
    return res;
}

int to_handler(http_request* r, http_event& ev) {
    // The hook is shown the row. The handler gets a null one here.
    ev.row = nullptr;
    ev.page = r->page;
    ev.flags = r->flags;
    const int res = r->row->handler(&ev, r);
    if (res == 1) {
        r->page = ev.page;
        r->flags = ev.flags;
    }
    return res;
}

// An event to the hook, then (as the hook left the flags) to the handler,
// each with its own copy of the record's fields.
void to_both(http_request* r, const http_event& event, uint32_t flag) {
    if (has_hook(r, flag)) {
        http_event ev = event;
        to_hook(r, ev);
    }
    if (has_handler(r, flag)) {
        http_event ev = event;
        to_handler(r, ev);
    }
}

// A page of exactly one literal segment; a null page is not one. Its length is known before
// rendering, so dispatch can announce it and may mark the page static.
bool single_literal(const page_segment* p) { return p && (p->kind & SEG_TYPE_MASK) == SEG_LITERAL && (p->kind & SEG_LAST); }

// "Set-Cookie" and extra header answers: a line when name and value are
// given and the name is a plain token; none otherwise. Values with a line
// break are refused, so no answer can add header lines of its own.
const char* answer_line(http_request* r, bool cookie, const http_event& ev) {
    if (!ev.name || !ev.name[0] || !ev.value) return nullptr;
    // The cast matters: isgraph() is undefined for a negative char. Blanks, control characters and
    // ':' would break the "name: value" form.
    for (const char* p = ev.name; *p; ++p)
        if (!std::isgraph(static_cast<unsigned char>(*p)) || *p == ':') return nullptr;
    if (std::strpbrk(ev.value, "\r\n")) return nullptr;
    if (cookie)
        std::snprintf(answer_text, sizeof answer_text, "Set-Cookie: %s=%s; path=/%s", ev.name, ev.value,
                      httpd_cookie_attributes(r));
    else std::snprintf(answer_text, sizeof answer_text, "%s: %s", ev.name, ev.value);
    return answer_text;
}

}  // namespace

// Takes the first match in table order. The directory's path must be a prefix of the URL, case
// included; the row is matched on what follows the last '/', ignoring case. A directory without a
// fitting row does not end the search. A "*" row fits any name, so rows after it in the same
// directory are never reached.
const url_row* httpd_url_lookup(const url_dir* dirs, const char* url, const url_dir** dir_out) {
    if (!dirs || !url) return nullptr;
    const char* slash = std::strrchr(url, '/');
    const char* name = slash ? slash + 1 : url;
    for (const url_dir* d = dirs; d->path; ++d) {
        if (std::strncmp(url, d->path, std::strlen(d->path)) != 0) continue;
        for (const url_row* row = d->rows; row && row->name; ++row)
            if (strcasecmp(row->name, name) == 0 || std::strcmp(row->name, "*") == 0) {
                if (dir_out) *dir_out = d;
                return row;
            }
    }
    return nullptr;
}

// Finds a page by name for use inside the server. Unlike httpd_req_create() it also returns rows
// marked HTTP_F_INTERNAL. `flags_out` stays untouched when nothing is found.
const page_segment* httpd_page_lookup(http_request* r, const char* name, uint32_t* flags_out) {
    if (!r || !name) return nullptr;
    char url[128];
    std::snprintf(url, sizeof url, "%s%s", name[0] == '/' ? "" : "/", name);
    const url_row* row = httpd_url_lookup(r->dirs, url, nullptr);
    if (!row) return nullptr;
    if (flags_out) *flags_out = row->flags;
    return row->page;
}

// Scripts never read the cookies, other sites never send them, and over
// TLS they never travel in plain text.
const char* httpd_cookie_attributes(http_request* r) {
    int tls = 0;
    httpd_req_socket(r, &tls);
    return tls ? "; HttpOnly; SameSite=Strict; Secure" : "; HttpOnly; SameSite=Strict";
}

int httpd_req_socket(http_request* r, int* tls) {
    if (tls) *tls = r && r->service && r->service->tls ? 1 : 0;
    return r ? r->socket : -1;
}

// Returns null for a method other than GET or POST, an unknown or internal page, a hook's refusal
// or lack of memory; the server then closes without an answer. The caller owns the request and
// ends it with httpd_req_free().
http_request* httpd_req_create(const char* method, const char* path, const char* query, int socket,
                               const http_service* service) {
    if (!method || !path || !service) return nullptr;
    const bool post = strcasecmp(method, "POST") == 0;
    if (!post && strcasecmp(method, "GET") != 0) return nullptr;
    const url_dir* dir = nullptr;
    const url_row* row = httpd_url_lookup(service->dirs, path, &dir);
    if (!row || (row->flags & HTTP_F_INTERNAL)) return nullptr;
    auto* r = new (std::nothrow) http_request{};
    if (!r) return nullptr;
    r->row = row;
    r->page = row->page;
    r->flags = row->flags;
    r->service = service;
    r->dirs = service->dirs;
    r->dir = dir;
    r->socket = socket;
    r->post = post;
    // Not sent through to_hook(): from this event only the row is taken back, and page and flags
    // are then read afresh from that row. Changes the hook makes to ev.page or ev.flags have no
    // effect.
    if (has_hook(r, HTTP_F_EV_ROW)) {
        http_event ev{};
        ev.code = HTTP_EV_ROW;
        ev.name = path;
        ev.row = r->row;
        ev.page = r->page;
        ev.flags = r->flags;
        if (r->dir->hook(&ev, r) == 1) {
            r->row = ev.row;
            // The hook may have picked another row, so the check for internal pages is repeated. A
            // null row refuses the request.
            if (!r->row || (r->row->flags & HTTP_F_INTERNAL)) {
                httpd_req_free(r);
                return nullptr;
            }
            r->page = r->row->page;
            r->flags = r->row->flags;
        }
    }
    if (!post && query) {
        const size_t n = std::strlen(query);
        const size_t keep = n < size_t(HTTP_TEXT_SIZE - 1) ? n : size_t(HTTP_TEXT_SIZE - 1);
        std::memcpy(r->text, query, keep);
        r->text[keep] = 0;
        // The count includes the closing NUL, so that a cookie copy starts behind it: "a=1" gives
        // 4, and the copy begins at text + 4.
        r->text_length = int(keep) + 1;
    }
    if (has_handler(r, HTTP_F_EV_STARTEND)) {
        http_event ev{};
        ev.code = HTTP_EV_START;
        to_handler(r, ev);
    }
    return r;
}

// Called for each header line, then once with null name and value at the end of the headers. That
// last call matters: the server works out the permitted body size from the flags the hook leaves
// after it.
void httpd_req_header(http_request* r, const char* name, const char* value) {
    // The header's presence is all that is kept; its date is not compared.
    if (name && std::strcmp(name, "If-Modified-Since") == 0) r->flags |= HTTP_F_IMS;
    http_event ev{};
    ev.code = HTTP_EV_HEADER;
    ev.name = name;
    ev.value = value;
    to_both(r, ev, HTTP_F_EV_HEADER);
    if (!name || !value || std::strcmp(name, "Cookie") != 0) return;
    if (!has_hook(r, HTTP_F_EV_COOKIE) && !has_handler(r, HTTP_F_EV_COOKIE)) return;
    // The copy goes behind the query or body text; one that does not fit
    // is ignored.
    const size_t used = size_t(r->text_length);
    const size_t n = std::strlen(value);
    if (used + n + 1 > size_t(HTTP_TEXT_SIZE)) return;
    // text_length is not moved on, so the next Cookie line or the body overwrites this copy. Names
    // and values are good only during their event.
    char* copy = r->text + used;
    std::memcpy(copy, value, n + 1);
    char* p = copy;
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        // The part is cut at ';' before '=' is looked for, so that the '=' of a later cookie is
        // not found. "a=1; b=2" gives a/1, then b/2.
        char* end = std::strchr(p, ';');
        if (end) *end = 0;
        char* eq = std::strchr(p, '=');
        // A part without '=' ends the splitting, as does the empty rest after a closing "; ".
        if (!eq) break;
        *eq = 0;
        http_event c{};
        c.code = HTTP_EV_COOKIE;
        c.name = p;
        c.value = eq + 1;
        to_both(r, c, HTTP_F_EV_COOKIE);
        if (!end) break;
        p = end + 1;
    }
}

namespace {

// An upload event to the handler; false when it ended the upload.
bool upload_event(http_request* r, const uint8_t* data, long offset, long length) {
    if (!has_handler(r, HTTP_F_EV_UPLOAD)) return false;
    http_event ev{};
    ev.code = HTTP_EV_UPLOAD;
    ev.data = data;
    ev.offset = offset;
    ev.length = length;
    to_handler(r, ev);
    // A handler ends its upload by answering 1 with this bit cleared in ev.flags. httpd_req_body()
    // then treats what follows as text.
    return (r->flags & HTTP_F_EV_UPLOAD) != 0;
}

// Where the multipart part header ends in the first data of an upload, and
// how long the closing boundary line is; both 0 without a blank line.
void upload_part_lengths(const uint8_t* data, long count, long* header, long* trailer) {
    *header = *trailer = 0;
    for (long i = 0; i + 3 < count; ++i)
        if (data[i] == '\r' && data[i + 1] == '\n' && data[i + 2] == '\r' && data[i + 3] == '\n') {
            *header = i + 4;
            // The first line is the boundary. The closing one is a line end, the same boundary,
            // "--" and another line end: 6 bytes more. "--abc" has 5, so its trailer is 11.
            long line = 0;
            while (line < count && data[line] != '\r' && data[line] != '\n') ++line;
            *trailer = line + 6;
            return;
        }
}

}  // namespace

// Takes the body in pieces of any size, then null data for its end. Without an upload handler the
// bytes collect in r->text for the form. Otherwise the handler gets a start event (null data,
// offset -1, expected size), the file's bytes, and an end event (null data, length 0, offset the
// bytes delivered).
void httpd_req_body(http_request* r, const uint8_t* data, long count) {
    if (!has_handler(r, HTTP_F_EV_UPLOAD)) {
        if (!data || count <= 0) return;
        // Can be -1 after a query that filled the buffer, as text_length counts its NUL; the n > 0
        // test below then keeps memcpy from a huge size.
        const long room = long(HTTP_TEXT_SIZE - 1) - r->text_length;
        const long n = count < room ? count : room;
        if (n > 0) {
            std::memcpy(r->text + r->text_length, data, size_t(n));
            r->text_length += int(n);
        }
        return;
    }
    if (!data) {
        if (r->upload_begun) upload_event(r, nullptr, r->upload_delivered, 0);
        return;
    }
    if (count <= 0) return;
    long skip = 0;
    if (!r->upload_begun) {
        r->upload_begun = true;
        upload_part_lengths(data, count, &r->upload_header, &r->upload_trailer);
        skip = r->upload_header;
        const long expected = r->length - r->upload_header - r->upload_trailer;
        if (!upload_event(r, nullptr, -1, expected > 0 ? expected : 0)) return;
    }
    // Positions within the body: the file is [header, length - trailer).
    const long first = r->upload_seen + skip;
    r->upload_seen += count;
    const long file_end = r->length - r->upload_trailer;
    // Example: length 1000, header 120, trailer 44, so the file ends at 956. A first block of 700
    // delivers 120 to 700, 580 bytes; a second of 300 delivers 700 to 956, 256 bytes. Together
    // they make the 836 announced.
    long end = r->upload_seen < file_end ? r->upload_seen : file_end;
    // The block lies wholly in the closing boundary.
    if (end <= first) return;
    const long n = end - first;
    if (upload_event(r, data + skip, r->upload_delivered, n)) r->upload_delivered += n;
}

// Cuts the next line out of the block in place and moves *pos past its line end. Without a '\n' in
// the rest it returns null and leaves *pos alone, so the caller can keep the partial line and add
// to it.
char* httpd_read_line(char* block, int len, int* pos) {
    if (*pos >= len) return nullptr;
    char* start = block + *pos;
    char* lf = static_cast<char*>(std::memchr(start, '\n', size_t(len - *pos)));
    if (!lf) return nullptr;
    *lf = 0;
    // The lf > start test keeps an empty line from looking at the byte before it.
    if (lf > start && lf[-1] == '\r') lf[-1] = 0;
    *pos = int(lf - block) + 1;
    return start;
}

// Splits in place at blanks. Quotes are dropped and blanks between them kept: a "b c" d gives a,
// then b c, then d. An unclosed quote runs to the end of the text, and "" gives an empty token,
// not null.
char* httpd_next_token(char** cursor) {
    char* p = *cursor;
    if (!p) return nullptr;
    auto blank = [](char c) { return c == ' ' || c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == '\v'; };
    while (*p && blank(*p)) ++p;
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    char* token = p;
    char* out = p;
    bool quoted = false;
    while (*p && (quoted || !blank(*p))) {
        if (*p == '"') quoted = !quoted;
        else *out++ = *p;
        ++p;
    }
    // Read before the NUL is written: without quotes `out` equals `p`, and the write would hide
    // whether text follows.
    const bool more = *p != 0;
    *out = 0;
    *cursor = more ? p + 1 : p;
    return token;
}

// Decodes in place, which works because the result is never longer than its source. A '%' without
// two hex digits stays as it is: "%41+b%zz" becomes "A b%zz". At the end of the text hex() gives
// -1 for the NUL, so nothing behind it is read.
void httpd_url_decode(char* text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    char* out = text;
    for (char* p = text; *p; ++p) {
        if (*p == '+') {
            *out++ = ' ';
        } else if (*p == '%' && hex(p[1]) >= 0 && hex(p[2]) >= 0) {
            *out++ = char(hex(p[1]) << 4 | hex(p[2]));
            p += 2;
        } else {
            *out++ = *p;
        }
    }
    *out = 0;
}

// Fills argv with name and value by turns, pointing into `text`, which must outlive them. Pairs
// are cut before they are decoded, so an encoded '&' stays in its value: "a=1&b=x%26y" gives a/1
// and b/x&y. A rest without '=' is dropped.
int httpd_form_split(char* text, char** argv, int max_pairs) {
    int pairs = 0;
    char* p = text;
    while (*p) {
        char* eq = std::strchr(p, '=');
        if (!eq) break;
        char* end = eq + 1;
        while (*end && *end != '&' && *end != '\r') ++end;
        char* next = end;
        if (*end == '\r') {
            // The text after a carriage return, up to the next '&', is skipped.
            next = std::strchr(end, '&');
            if (!next) next = end + std::strlen(end);
        }
        // Looked at before the cuts below, since `next` is often `end` itself, which becomes NUL.
        const bool more = *next == '&';
        *eq = 0;
        *end = 0;
        if (pairs < max_pairs) {
            httpd_url_decode(p);
            httpd_url_decode(eq + 1);
            argv[2 * pairs] = p;
            argv[2 * pairs + 1] = eq + 1;
            ++pairs;
        }  // further pairs are ignored
        if (!more) break;
        p = next + 1;
        if (p[0] == '\r' && p[1] == '\n') p += 2;
    }
    return pairs;
}

// Returns -1 unless the value is one decimal count with at most blanks around it: " 12 " gives 12,
// while "+5", "12,12" and an empty value give -1.
long httpd_content_length(const char* value) {
    if (!value) return -1;
    while (*value == ' ' || *value == '\t') ++value;
    if (!std::isdigit(static_cast<unsigned char>(*value))) return -1;
    long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*value)); ++value) {
        // Tested before the multiplication, so v cannot overflow even a 32-bit long: the limit is
        // 214748363, and the largest count taken is 2147483639.
        if (v > (INT_MAX - 9) / 10) return -1;
        v = v * 10 + (*value - '0');
    }
    while (*value == ' ' || *value == '\t') ++value;
    return *value ? -1 : v;
}

// False while the handler answers 1, meaning its work is not done. The server then asks again at
// each turn of its loop, so the handler must expect this event repeatedly. Changes to the event's
// page and flags are dropped.
bool httpd_req_prepare(http_request* r) {
    if (!has_handler(r, HTTP_F_EV_PREPARE)) return true;
    http_event ev{};
    ev.code = HTTP_EV_PREPARE;
    ev.page = r->page;
    ev.flags = r->flags;
    return r->row->handler(&ev, r) != 1;
}

// Run once the request is whole: first the form, then the status, then the caching marks, since
// the earlier events may change page and flags. A null result means the server sends "200 OK".
const char* httpd_req_dispatch(http_request* r, long* content_length) {
    const bool form_hook = has_hook(r, HTTP_F_EV_FORM), form_handler = has_handler(r, HTTP_F_EV_FORM);
    if (form_hook || form_handler) {
        // A query that filled the buffer has text_length equal to HTTP_TEXT_SIZE; the NUL must
        // still fall inside it.
        const int end = r->text_length < HTTP_TEXT_SIZE ? r->text_length : HTTP_TEXT_SIZE - 1;
        // Also cuts off what a cookie copy left behind: a POST without a body has text_length 0
        // and so an empty form.
        r->text[end] = 0;
        const int argc = httpd_form_split(r->text, form_table, HTTP_FORM_PAIRS);
        http_event ev{};
        ev.code = HTTP_EV_FORM;
        ev.argv = form_table;
        ev.argc = argc;
        to_both(r, ev, HTTP_F_EV_FORM);
        if (form_hook) {
            http_event done{};
            done.code = HTTP_EV_FORM_DONE;
            to_hook(r, done);
        }
    }
    const char* status = nullptr;
    if (has_hook(r, HTTP_F_EV_STATUS)) {
        http_event ev{};
        ev.code = HTTP_EV_STATUS;
        if (to_hook(r, ev) == 1 && ev.value) status = ev.value;
    }
    // The hook's status wins; the handler is asked only when it gave none.
    if (!status && has_handler(r, HTTP_F_EV_STATUS)) {
        http_event ev{};
        ev.code = HTTP_EV_STATUS;
        if (to_handler(r, ev) == 1 && ev.value) status = ev.value;
    }
    if (status && std::strpbrk(status, "\r\n")) status = nullptr;
    if (!(r->flags & HTTP_F_NOCACHE)) {
        // Static without being marked so: no handler, the row's own page still in place, and one
        // literal. Other pages become uncached unless their flags already say static.
        if (!r->row->handler && r->page == r->row->page && single_literal(r->page)) r->flags |= HTTP_F_STATIC;
        else if (!(r->flags & HTTP_F_STATIC)) r->flags |= HTTP_F_NOCACHE;
    }
    // If both marks are set, no-cache wins.
    if (r->flags & HTTP_F_NOCACHE) r->flags &= ~HTTP_F_STATIC;
    *content_length = single_literal(r->page) ? long(r->page->arg0) : 0;
    r->length = 0;
    r->text_length = 0;
    // A status other than 200, such as an error, must reach the client and not be replaced by a
    // 304.
    if ((r->flags & HTTP_F_IMS) && (r->flags & HTTP_F_STATIC) && (!status || std::strncmp(status, "200", 3) == 0)) {
        r->page = nullptr;
        *content_length = 0;
        return "304 Not Modified";
    }
    return status;
}

// Gives one answer per call, null at the end. r->flags holds the position in the list: the caching
// marks are cleared as they are used, so their lines come once and first.
const char* httpd_resp_headers(http_request* r) {
    if (r->flags & HTTP_F_NOCACHE) {
        r->flags &= ~HTTP_F_NOCACHE;
        // Relies on the attachment bit still being set; it is cleared only when the
        // Content-Disposition line is made further down.
        if ((r->flags & HTTP_F_EV_ATTACH) && r->service && r->service->tls) return "Expires: -1";
        return "Cache-Control: no-cache\r\nPragma: no-cache\r\nExpires: -1";
    }
    if (r->flags & HTTP_F_STATIC) {
        r->flags &= ~HTTP_F_STATIC;
        if (!(r->flags & HTTP_F_IMS))
            return "Cache-Control: max-age=2592000\r\nLast-Modified: Tue, 15 Jan 1980 09:00:00 GMT\r\n"
                   "Expires: Mon, 31 Dec 2046 23:59:59 GMT";
    }
    // Each answer below clears its own enabling bit (or mark), so that
    // asking again moves on; a round that changes nothing ends the list.
    for (;;) {
        const uint32_t before = r->flags;
        // The directory's flags are not cleared here, so the hook is asked in every round and must
        // itself stop answering; failing that, the server's HEADER_LINES_MAX ends the list.
        if (has_hook(r, HTTP_F_EV_SET_COOKIE)) {
            http_event ev{};
            ev.code = HTTP_EV_SET_COOKIE;
            if (to_hook(r, ev) == 1)
                if (const char* l = answer_line(r, true, ev)) return l;
        }
        if (has_hook(r, HTTP_F_EV_HEADER_OUT)) {
            http_event ev{};
            ev.code = HTTP_EV_HEADER_OUT;
            if (to_hook(r, ev) == 1)
                if (const char* l = answer_line(r, false, ev)) return l;
        }
        if (has_handler(r, HTTP_F_EV_SET_COOKIE)) {
            http_event ev{};
            ev.code = HTTP_EV_SET_COOKIE;
            if (to_handler(r, ev) == 1)
                if (const char* l = answer_line(r, true, ev)) return l;
        }
        if (has_handler(r, HTTP_F_EV_ATTACH)) {
            r->flags &= ~HTTP_F_EV_ATTACH;
            http_event ev{};
            ev.code = HTTP_EV_ATTACH;
            const char* file = r->row->name;
            // A quote would end the file name early and a line break the header line; such a name,
            // or none, leaves the row's name in use.
            if (to_handler(r, ev) == 1 && ev.value && ev.value[0] && !std::strpbrk(ev.value, "\"\r\n"))
                file = ev.value;
            // Cleared a second time because a result 1 takes over the handler's flags, which may
            // have the bit set again. Without this the line would repeat.
            r->flags &= ~HTTP_F_EV_ATTACH;
            std::snprintf(answer_text, sizeof answer_text, "Content-Disposition: attachment; filename=\"%s\"", file);
            return answer_text;
        }
        if (has_handler(r, HTTP_F_EV_HEADER_OUT)) {
            http_event ev{};
            ev.code = HTTP_EV_HEADER_OUT;
            if (to_handler(r, ev) == 1)
                if (const char* l = answer_line(r, false, ev)) return l;
        }
        if (r->flags == before) return nullptr;
    }
}

void httpd_req_free(http_request* r) {
    if (!r) return;
    if (r->dir && r->dir->hook && (r->dir->flags & HTTP_F_EV_STARTEND)) {
        http_event ev{};
        ev.code = HTTP_EV_END;
        to_hook(r, ev);
    }
    // The row is null when the hook refused the request in httpd_req_create(), and has_handler()
    // would dereference it.
    if (r->row && has_handler(r, HTTP_F_EV_STARTEND)) {
        http_event ev{};
        ev.code = HTTP_EV_END;
        to_handler(r, ev);
    }
    // Comes after the end events, so that hook and handler can still use the request's data in
    // them.
    httpd_reqdata_free_all(r);
    delete r;
}
