// A firmware upload as the web server frames it: a multipart body whose
// part header and closing boundary the server strips, delivered in pieces
// to the upload's receiving side, which judges the header as soon as its
// bytes are in and checks the whole image at the end. The first byte
// picks the framing (the input as the whole body, or wrapped in a part)
// and the piece size; the second shifts the announced length.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "web/httpd.h"
#include "web/web_fwcfg.h"

namespace {

constexpr long MAX_IMAGE = 1 << 20;  // the real handler refuses more than the flash holds

std::vector<uint8_t> g_image;
fw_upload g_up{};
bool g_active = false;
int g_refused = 0;

int upload_handler(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_UPLOAD) return 0;
    if (!ev->data && ev->offset < 0) {
        if (ev->length < 0 || ev->length > MAX_IMAGE) return 0;
        g_image.assign(size_t(ev->length), 0);
        g_up = fw_upload{g_image.data(), uint32_t(ev->length), 0};
        g_active = true;
        return 0;
    }
    if (!g_active) return 0;
    if (ev->data) {
        // The server never hands out bytes beyond what it announced.
        if (ev->offset < 0 || ev->length < 0) __builtin_trap();
        const int code = fw_upload_chunk(&g_up, ev->offset, ev->data, ev->length);
        if (code != 0 && code != -1 && code != FW_CODE_INVALID) __builtin_trap();
        if (g_up.received > g_up.total) __builtin_trap();
        if (code != 0) {
            g_active = false;
            ++g_refused;
        }
        return 0;
    }
    const int end = fw_upload_complete(&g_up, uint32_t(MAX_IMAGE));
    if (end != -1 && end != FW_CODE_INVALID) __builtin_trap();
    if (end == -1 && g_up.received != g_up.total) __builtin_trap();
    g_active = false;
    return 0;
}

const char lit[] = "ok";
const page_segment page[] = {{SEG_LITERAL | SEG_LAST, 0, 2, 0, 0, {.literal = reinterpret_cast<const uint8_t*>(lit)}}};
const url_row rows[] = {
    {"", nullptr, page, 0x200},
    {"fupgrade.cgi", upload_handler, page, 0x108001},
    {nullptr, nullptr, nullptr, 0},
};
const url_dir dirs[] = {{"/", rows, nullptr, 0}, {nullptr, nullptr, nullptr, 0}};
const http_service service = {"UP", 80, 0, dirs, -1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool wrap = data[0] & 1;
    const long piece = 1 + long(data[0] >> 1) * 97;
    const long shift = long(int8_t(data[1]));
    std::string body;
    if (wrap) {
        body = "--B\r\nContent-Disposition: form-data; name=\"firmware\"; filename=\"fw.img\"\r\n"
               "Content-Type: application/octet-stream\r\n\r\n";
        body.append(reinterpret_cast<const char*>(data + 2), size - 2);
        body += "\r\n--B--\r\n";
    } else {
        body.assign(reinterpret_cast<const char*>(data + 2), size - 2);
    }
    http_request* r = httpd_req_create("POST", "/fupgrade.cgi", nullptr, -1, &service);
    if (!r) return 0;
    long length = long(body.size()) + shift;
    if (length < 0) length = 0;
    r->length = length;
    char value[24];
    std::snprintf(value, sizeof value, "%ld", length);
    httpd_req_header(r, "Content-Length", value);
    httpd_req_header(r, "Content-Type", "multipart/form-data; boundary=B");
    httpd_req_header(r, nullptr, nullptr);
    // The connection hands over at most the announced length.
    const long deliver = length < long(body.size()) ? length : long(body.size());
    for (long at = 0; at < deliver; at += piece) {
        const long n = deliver - at < piece ? deliver - at : piece;
        httpd_req_body(r, reinterpret_cast<const uint8_t*>(body.data() + at), n);
    }
    httpd_req_body(r, nullptr, 0);
    long content_length = 0;
    httpd_req_dispatch(r, &content_length);
    httpd_req_free(r);
    g_active = false;
    return 0;
}
