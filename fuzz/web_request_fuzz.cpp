// One HTTP request as the web server's connection feeds it: the request
// line (method, URL, query), header lines (cookies, Content-Length, Host,
// Origin), the body as a form or an upload with its part header, then the
// answer's status, header lines and page. The first byte picks the table:
// the switch's own, or one whose row takes uploads.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "web/httpd.h"

namespace {

int upload_sink(http_event* ev, http_request*) {
    // What an upload handler relies on: chunks stay within what was announced.
    if (ev->code == HTTP_EV_UPLOAD && ev->data && (ev->length < 0 || ev->offset < 0)) __builtin_trap();
    return 0;
}

const char lit[] = "ok";
const page_segment page[] = {{SEG_LITERAL | SEG_LAST, 0, 2, 0, 0, {.literal = reinterpret_cast<const uint8_t*>(lit)}}};
const url_row upload_rows[] = {
    {"", nullptr, page, 0x200},
    {"up.cgi", upload_sink, page, 0x8000 | 0x4000 | 0x2000 | 0x1000 | 0x100000},
    {nullptr, nullptr, nullptr, 0},
};
const url_dir upload_dirs[] = {{"/", upload_rows, nullptr, 0}, {nullptr, nullptr, nullptr, 0}};
const http_service main_service = {"WEB", 80, 0, web_dirs_main, -1};
const http_service upload_service = {"UP", 80, 0, upload_dirs, -1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const http_service* service = (data[0] & 1) ? &upload_service : &main_service;
    // The connection's buffer: lines up to 4,096 bytes, then the body.
    std::vector<char> block(data + 1, data + size);
    if (block.size() > size_t(HTTP_TEXT_SIZE)) block.resize(HTTP_TEXT_SIZE);
    const int len = int(block.size());
    int pos = 0;
    char* line = httpd_read_line(block.data(), len, &pos);
    if (!line) return 0;
    char* cursor = line;
    const char* method = httpd_next_token(&cursor);
    char* url = httpd_next_token(&cursor);
    if (!method || !url) return 0;
    char* query = std::strchr(url, '?');
    if (query) *query++ = 0;
    http_request* r = httpd_req_create(method, url, query, -1, service);
    if (!r) return 0;
    long body_left = 0;
    bool ended = false;
    while (char* h = httpd_read_line(block.data(), len, &pos)) {
        if (!*h) {
            ended = true;
            break;
        }
        char* c = h;
        char* name = httpd_next_token(&c);
        if (!name) continue;
        const size_t n = std::strlen(name);
        if (n && name[n - 1] == ':') name[n - 1] = 0;
        while (*c == ' ' || *c == '\t') ++c;
        if (std::strcmp(name, "Content-Length") == 0) {
            const long v = httpd_content_length(c);
            if (v < 0) break;
            body_left = v;
            r->length = v;
        }
        httpd_req_header(r, name, c);
    }
    if (ended) {
        httpd_req_header(r, nullptr, nullptr);
        // The body in two reads, split where the data says.
        const long avail = len - pos;
        long use = avail < body_left ? avail : body_left;
        const long first = use > 0 ? use / 2 : 0;
        httpd_req_body(r, reinterpret_cast<const uint8_t*>(block.data() + pos), first);
        httpd_req_body(r, reinterpret_cast<const uint8_t*>(block.data() + pos + first), use - first);
        httpd_req_body(r, nullptr, 0);
        long content_length = 0;
        httpd_req_dispatch(r, &content_length);
        for (int i = 0; i < 32 && httpd_resp_headers(r); ++i) {
        }
        for (int i = 0; i < 100000; ++i) {
            int space = 1 + (i * 37) % 1400;
            if (!httpd_render(r, &space)) break;
        }
    }
    httpd_req_free(r);
    return 0;
}
