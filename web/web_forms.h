// Small helpers the administration pages share: strict reading of form
// numbers and the plain tag results.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "web/httpd.h"

// The form's i-th value (0-based); "" beyond the pairs.
inline const char* web_form_value(const http_event* ev, int i) {
    return i >= 0 && i < ev->argc && ev->argv[2 * i + 1] ? ev->argv[2 * i + 1] : "";
}
inline const char* web_form_name(const http_event* ev, int i) {
    return i >= 0 && i < ev->argc && ev->argv[2 * i] ? ev->argv[2 * i] : "";
}

// A decimal number of digits only, at most `max`; false for anything else
// (empty, a sign, blanks, letters, too large).
inline bool web_form_dec(const char* text, uint32_t max, uint32_t* out) {
    if (!text || !*text || std::strlen(text) > 10) return false;
    uint64_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + uint64_t(*p - '0');
    }
    if (v > max) return false;
    *out = uint32_t(v);
    return true;
}

// A number kept under `key` for the request's tags (replacing one kept
// before), and the number kept there (`none` without one).
inline void web_keep_int(http_request* r, const void* key, int32_t value) {
    httpd_reqdata_free(r, key);
    if (auto* p = static_cast<int32_t*>(httpd_reqdata_alloc(r, key, sizeof(int32_t)))) *p = value;
}
inline int32_t web_kept_int(http_request* r, const void* key, int32_t none) {
    auto* p = static_cast<const int32_t*>(httpd_reqdata_find(r, key));
    return p && httpd_reqdata_size(r, key) == sizeof(int32_t) ? *p : none;
}

// The paging forms' post (current page, 1 for the next page or 0 for the
// one before): the page to show, kept under `key` for the request's tags.
inline int web_page_step_form(http_event* ev, http_request* r, const void* key) {
    if (ev->code != HTTP_EV_FORM) return 0;
    uint32_t cur = 0, mode = 0;
    if (!web_form_dec(web_form_value(ev, 0), 0xffff, &cur)) cur = 0;
    if (!web_form_dec(web_form_value(ev, 1), 1, &mode)) mode = 0;
    const int page = mode == 1 ? int(cur) + 1 : int(cur) - 1;
    web_keep_int(r, key, page < 0 ? 0 : page);
    return 0;
}

inline void web_tag_int(tag_result* result, long value) {
    result->type = TAG_INT;
    result->value.number = value;
}
// Text that outlives the request (a literal or a constant table's entry).
inline void web_tag_const(tag_result* result, const char* text) {
    if (!text) return;
    result->type = TAG_STRING;
    result->value.text = text;
}
