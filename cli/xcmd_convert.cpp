// The engine's base converters: word and line texts, numbers and choices.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/xcmd.h"
#include "core/helpers.h"
#include "core/sal.h"

namespace {

char* copy_text(const char* text, size_t len, const char* tag) {
    auto* p = static_cast<char*>(sal_alloc(len + 1, tag));
    if (!p) return nullptr;
    std::memcpy(p, text, len);
    p[len] = 0;
    return p;
}

int word_from(const char* text, int len, const void* desc, void* out) {
    if (!text || !desc) return XCMD_E_MISSING;
    if (!out) return 0;
    char* p = copy_text(text, size_t(len), "xc_strarg_from_string");
    if (!p) return XCMD_E_MEMORY;
    *static_cast<char**>(out) = p;
    return 0;
}

// The handler's buffer holds at least the node's maximum length + 1 bytes.
int word_variant_from(const char* text, int len, const void* desc, void* out) {
    if (!text || !desc) return XCMD_E_MISSING;
    if (!out) return 0;
    auto d = static_cast<const xcmd_word_desc*>(desc);
    int n = len < d->max_len ? len : d->max_len;
    std::memcpy(out, text, size_t(n));
    static_cast<char*>(out)[n] = 0;
    return 0;
}

int text_to(const void* value, const void* desc, char** out, bool word) {
    if (!desc) return XCMD_E_MISSING;
    if (!value) return XCMD_E_TO_STRING;
    auto d = static_cast<const xcmd_word_desc*>(desc);
    auto v = static_cast<const char*>(value);
    size_t n = std::strlen(v);
    if (int(n) < d->min_len || int(n) > d->max_len) return XCMD_E_TO_STRING;
    if (word && std::strpbrk(v, " \t\r\n")) return XCMD_E_TO_STRING;
    if (!out) return 0;
    *out = copy_text(v, n, "xcmd_to_string");
    return *out ? 0 : XCMD_E_MEMORY;
}
int word_to(const void* v, const void* d, char** out) { return text_to(v, d, out, true); }
int line_to(const void* v, const void* d, char** out) { return text_to(v, d, out, false); }

void release_value(void* value, const void*) { sal_free(value); }
void release_text(char* text, const void*) { sal_free(text); }

int number_from(const char* text, int len, const void* desc, void* out) {
    if (!text || !desc) return XCMD_E_MISSING;
    auto d = static_cast<const xcmd_num_desc*>(desc);
    if (len > 12) return XCMD_E_INVALID;
    int base = d->base == 16 ? 16 : (d->base >= 2 && d->base <= 36 ? d->base : 10);
    if (base == 16 && (len < 3 || text[0] != '0' || text[1] != 'x')) return XCMD_E_INVALID;
    char buf[16];
    std::memcpy(buf, text, size_t(len));
    buf[len] = 0;
    char* end = nullptr;
    uint32_t v = 0;
    if (d->is_signed) {
        long long x = std::strtoll(buf, &end, base);
        if (end == buf || *end) return XCMD_E_INVALID;
        if (x < int32_t(d->min) || x > int32_t(d->max)) return XCMD_E_RANGE;
        v = uint32_t(int32_t(x));
    } else {
        unsigned long long x = std::strtoull(buf, &end, base);
        if (end == buf || *end) return XCMD_E_INVALID;
        // A '-' wraps to a huge value, which the range refuses.
        if (buf[0] == '-' || x < d->min || x > d->max) return XCMD_E_RANGE;
        v = uint32_t(x);
    }
    if (out) *static_cast<uint32_t*>(out) = v;
    return 0;
}

int number_to(const void* value, const void* desc, char** out) {
    if (!desc) return XCMD_E_MISSING;
    if (!value) return XCMD_E_TO_STRING;
    auto d = static_cast<const xcmd_num_desc*>(desc);
    uint32_t v = *static_cast<const uint32_t*>(value);
    bool in = d->is_signed ? (int32_t(v) >= int32_t(d->min) && int32_t(v) <= int32_t(d->max))
                           : (v >= d->min && v <= d->max);
    if (!in) return XCMD_E_TO_STRING;
    if (!out) return 0;
    char buf[24];
    if (d->base == 16)
        std::snprintf(buf, sizeof buf, "0x%x", v);
    else if (d->is_signed)
        std::snprintf(buf, sizeof buf, "%d", int32_t(v));
    else
        std::snprintf(buf, sizeof buf, "%u", v);
    *out = copy_text(buf, std::strlen(buf), "xcmd_to_string");
    return *out ? 0 : XCMD_E_MEMORY;
}

// The value is the entry's value; the text is the tree's own keyword.
int choice_to(const void* value, const void* desc, char** out) {
    if (!desc) return XCMD_E_MISSING;
    if (!value) return XCMD_E_TO_STRING;
    auto d = static_cast<const xcmd_choice_desc*>(desc);
    int v = *static_cast<const int*>(value);
    for (int i = 0; i < d->count; ++i) {
        auto e = static_cast<const xcmd_entry_desc*>(d->choices[i].desc);
        if (e && e->value == v) {
            if (out) *out = const_cast<char*>(e->keyword);
            return 0;
        }
    }
    return XCMD_E_TO_STRING;
}

// Secrets: the token as typed (a word, or for a key that takes the rest of
// the line, anything up to its end), at most 128 characters; or a quoted
// text as free texts have it, which is how a secret that is not a plain
// word is written out, so that it reads back whole. A quoted form that
// does not decode, or decodes to nothing ("" is a word of its own), is the
// token as typed. The web's key fields take keys by the same rule.
bool plain_char(unsigned char c);
int free_text_to(const void* value, const void*, char** out);

int secret_from(const char* text, int len, const void*, void* out) {
    if (!text) return XCMD_E_MISSING;
    char value[XCMD_SECRET_MAX + 1];
    const int n = util_secret_text(text, len, value, XCMD_SECRET_MAX);
    if (n < 0) return XCMD_E_LENGTH;
    if (!out) return 0;
    char* copy = copy_text(value, size_t(n), "xcmd_secret");
    if (!copy) return XCMD_E_MEMORY;
    *static_cast<char**>(out) = copy;
    return 0;
}
int secret_to(const void* value, const void*, char** out) {
    if (!value) return XCMD_E_TO_STRING;
    auto v = static_cast<const char*>(value);
    size_t n = std::strlen(v);
    if (n < 1 || n > size_t(XCMD_SECRET_MAX)) return XCMD_E_TO_STRING;
    // A plain word reads back as itself; "" stays the word it is.
    bool plain = v[0] != '"' || std::strcmp(v, "\"\"") == 0;
    for (size_t i = 0; i < n && plain; ++i) plain = plain_char(static_cast<unsigned char>(v[i]));
    if (!plain) return free_text_to(value, nullptr, out);
    if (!out) return 0;
    *out = copy_text(v, n, "xcmd_to_string");
    return *out ? 0 : XCMD_E_MEMORY;
}

// Free texts (names a page or the agent set): a plain word, or a quoted
// text that may hold anything. In quotes a backslash escapes '"' and
// itself, and "\xHH" stands for a byte outside printable ASCII; blanks after
// the text are allowed. The value holds at most XCMD_TEXT_MAX bytes (none
// only in quotes), never a NUL.
bool plain_char(unsigned char c) { return c > ' ' && c < 0x7f; }

// Decodes text[0..len) into out (XCMD_TEXT_MAX + 1 bytes, terminated).
int text_decode(const char* text, int len, char* out) {
    while (len > 0 && (text[len - 1] == ' ' || text[len - 1] == '\t')) --len;
    if (len < 1) return XCMD_E_INCOMPLETE;
    if (text[0] != '"') {
        if (len > XCMD_TEXT_MAX) return XCMD_E_LENGTH;
        int n = 0;
        for (int i = 0; i < len; ++i) {
            if (!plain_char(static_cast<unsigned char>(text[i]))) return XCMD_E_INVALID;
            out[n++] = text[i];
        }
        out[n] = 0;
        return 0;
    }
    const int n = util_unquote(text, len, out, XCMD_TEXT_MAX);
    return n >= 0 ? 0 : n == -2 ? XCMD_E_LENGTH : XCMD_E_INVALID;
}

int text_from(const char* text, int len, const void*, void* out) {
    if (!text) return XCMD_E_MISSING;
    char value[XCMD_TEXT_MAX + 1];
    if (int r = text_decode(text, len, value)) return r;
    if (!out) return 0;
    char* copy = copy_text(value, std::strlen(value), "xc_strarg_from_string");
    if (!copy) return XCMD_E_MEMORY;
    *static_cast<char**>(out) = copy;
    return 0;
}

// A plain word where the value is one (so such texts read as before),
// quoted otherwise.
int free_text_to(const void* value, const void*, char** out) {
    if (!value) return XCMD_E_TO_STRING;
    auto v = static_cast<const unsigned char*>(value);
    const size_t n = std::strlen(static_cast<const char*>(value));
    if (n > size_t(XCMD_TEXT_MAX)) return XCMD_E_TO_STRING;
    bool plain = n > 0 && v[0] != '"';
    for (size_t i = 0; i < n && plain; ++i) plain = plain_char(v[i]);
    if (!out) return 0;
    if (plain) {
        *out = copy_text(static_cast<const char*>(value), n, "xcmd_to_string");
        return *out ? 0 : XCMD_E_MEMORY;
    }
    // Worst case every byte as "\xHH", plus the quotes.
    auto* q = static_cast<char*>(sal_alloc(4 * n + 3, "xcmd_to_string"));
    if (!q) return XCMD_E_MEMORY;
    size_t k = 0;
    q[k++] = '"';
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = v[i];
        if (c == '"' || c == '\\') {
            q[k++] = '\\';
            q[k++] = char(c);
        } else if (c >= ' ' && c < 0x7f) {
            q[k++] = char(c);
        } else {
            k += size_t(std::snprintf(q + k, 5, "\\x%02x", c));
        }
    }
    q[k++] = '"';
    q[k] = 0;
    *out = q;
    return 0;
}

}  // namespace

int xcmd_number_check(const char* text, int len, const xcmd_num_desc* d, uint32_t* v) {
    return number_from(text, len, d, v);
}

const xcmd_converter xcmd_conv_word = {word_from, word_to, release_value, release_text};
const xcmd_converter xcmd_conv_word_variant = {word_variant_from, word_to, nullptr, release_text};
const xcmd_converter xcmd_conv_line = {word_from, line_to, release_value, release_text};
const xcmd_converter xcmd_conv_line_variant = {word_variant_from, line_to, nullptr, release_text};
const xcmd_converter xcmd_conv_number = {number_from, number_to, nullptr, release_text};
const xcmd_converter xcmd_conv_choice = {nullptr, choice_to, nullptr, nullptr};
const xcmd_converter xcmd_conv_secret = {secret_from, secret_to, release_value, release_text};
const xcmd_converter xcmd_conv_text = {text_from, free_text_to, release_value, release_text};
const xcmd_converter xcmd_conv_secret_text = {text_from, free_text_to, release_value, release_text};

bool xcmd_conv_is_secret(const xcmd_converter* conv) {
    return conv == &xcmd_conv_secret || conv == &xcmd_conv_secret_text;
}
