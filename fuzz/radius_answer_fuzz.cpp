// RADIUS answers as the client's socket receives them: the checks of the
// Response Authenticator and Message-Authenticator, then the attribute walk.
// The first byte chooses whether the authenticators are made valid over
// the rest, so the attribute parsers are reached too.
#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "protocols/dot1x/radius.h"

namespace {

const char kSecret[] = "fuzz";

// Makes the answer authentic for the handle's request (where it is long
// enough to carry its header): the request's Identifier, the
// Message-Authenticator values, then the Response Authenticator.
void authenticate(RadHandle* h, std::vector<uint8_t>& a) {
    if (a.size() < RAD_HEADER) return;
    a[1] = h->request[1];
    size_t len = size_t(a[2]) << 8 | a[3];
    if (len < RAD_HEADER || len > a.size()) return;
    std::vector<uint8_t> copy(a.begin(), a.begin() + long(len));
    std::memcpy(copy.data() + 4, h->request + 4, RAD_AUTH_LEN);
    for (size_t at = RAD_HEADER; at + 2 <= len && a[at + 1] >= 2 && at + a[at + 1] <= len; at += a[at + 1])
        if (a[at] == RAD_MESSAGE_AUTHENTICATOR && a[at + 1] == 18) {
            std::memset(copy.data() + at + 2, 0, 16);
            unsigned n = 16;
            HMAC(EVP_md5(), kSecret, int(sizeof kSecret - 1), copy.data(), copy.size(), a.data() + at + 2, &n);
        }
    std::vector<uint8_t> in(a.begin(), a.begin() + 4);
    in.insert(in.end(), h->request + 4, h->request + 20);
    in.insert(in.end(), a.begin() + RAD_HEADER, a.begin() + long(len));
    in.insert(in.end(), kSecret, kSecret + sizeof kSecret - 1);
    unsigned n = 0;
    EVP_Digest(in.data(), in.size(), a.data() + 4, &n, EVP_md5(), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    RadHandle* h = FL_RadOpen();
    if (h == nullptr || FL_RadHandleAddServer(h, "127.0.0.1", 0, kSecret, 3, 10) != 0) std::abort();
    FL_RadCreateRequest(h, RAD_ACCESS_REQUEST);
    FL_RadMessageAuthenticator(0, h);
    std::vector<uint8_t> answer(data + 1, data + size);
    if (data[0] & 1) authenticate(h, answer);
    if (FL_RadAcceptAnswer(h, 0, answer.data(), answer.size(), &h->servers[0].addr)) {
        if (h->answerLen > answer.size() || h->answerLen < RAD_HEADER) std::abort();
        uint32_t len = 0;
        const uint8_t* value = nullptr;
        int type;
        while ((type = FL_RadGetAttr(h, &len, &value)) > 0) {
            if (len > RAD_ATTR_VALUE_MAX || value < h->answer || value + len > h->answer + h->answerLen) std::abort();
        }
    }
    FL_RadClose(h);
    return 0;
}
