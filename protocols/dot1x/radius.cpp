// The RADIUS packet engine: building, authenticating, sending with
// retransmission, and checking answers.
#include "protocols/dot1x/radius.h"

#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/cursor.h"
#include "core/sal.h"

namespace {

constexpr uint8_t kMaAttrLen = 2 + RAD_AUTH_LEN;

// Cryptographic random bytes; the pseudo-random generator of the system is
// not good enough for authenticators an attacker must not predict.
void random_bytes(uint8_t* out, size_t n) {
    if (RAND_bytes(out, int(n)) != 1) {
        // No entropy source: the exchange still runs, with weaker values.
        for (size_t i = 0; i < n; ++i) out[i] = uint8_t(sal_time_usecs() >> (i % 4 * 8));
    }
}

uint16_t packet_length(const uint8_t* packet) { return uint16_t(packet[2] << 8 | packet[3]); }
void set_packet_length(uint8_t* packet, uint32_t len) {
    packet[2] = uint8_t(len >> 8);
    packet[3] = uint8_t(len);
}

void hmac_md5_of(const char* secret, const uint8_t* data, size_t len, uint8_t out[16]) {
    unsigned out_len = 16;
    HMAC(EVP_md5(), secret, int(std::strlen(secret)), data, len, out, &out_len);
}

// The Message-Authenticator of a received answer: HMAC-MD5 over the answer
// with the Request Authenticator in place of its own and the attribute's
// value zeroed. Valid only when exactly one attribute 80 of 16 bytes is
// there and verifies.
bool answer_ma_ok(const RadHandle* h, const char* secret, uint32_t len) {
    uint8_t copy[RAD_PACKET_MAX];
    std::memcpy(copy, h->answer, len);
    std::memcpy(copy + 4, h->request + 4, RAD_AUTH_LEN);
    frame_reader r(copy, len);
    r.skip(RAD_HEADER);
    size_t at = 0;
    int found = 0;
    while (r.ok() && !r.at_end()) {
        const uint8_t type = r.get_u8();
        const uint8_t alen = r.get_u8();
        if (!r.ok() || alen < 2) return false;
        const size_t value_at = r.position();
        if (!r.skip(alen - 2u)) return false;
        if (type == RAD_MESSAGE_AUTHENTICATOR) {
            if (alen != kMaAttrLen) return false;
            at = value_at;
            ++found;
        }
    }
    if (found != 1) return false;
    uint8_t got[RAD_AUTH_LEN];
    std::memcpy(got, copy + at, RAD_AUTH_LEN);
    std::memset(copy + at, 0, RAD_AUTH_LEN);
    uint8_t want[RAD_AUTH_LEN];
    hmac_md5_of(secret, copy, len, want);
    return CRYPTO_memcmp(got, want, RAD_AUTH_LEN) == 0;
}

}  // namespace

RadHandle* FL_RadOpen() {
    auto* h = static_cast<RadHandle*>(sal_alloc(sizeof(RadHandle), "Proto"));
    if (h == nullptr) return nullptr;
    std::memset(h, 0, sizeof *h);
    h->socket = -1;
    uint8_t seed[4];
    random_bytes(seed, sizeof seed);
    h->idCounter = uint32_t(seed[0]) << 24 | uint32_t(seed[1]) << 16 | uint32_t(seed[2]) << 8 | seed[3];
    return h;
}

void FL_RadClose(RadHandle* h) {
    if (h == nullptr) return;
    if (h->socket >= 0) close(h->socket);
    for (int i = 0; i < h->serverCount; ++i) {
        if (char* s = h->servers[i].secret) {
            OPENSSL_cleanse(s, std::strlen(s));
            sal_free(s);
        }
    }
    OPENSSL_cleanse(h, sizeof *h);
    sal_free(h);
}

int FL_RadHandleAddServer(RadHandle* h, const char* addr, uint32_t udp_port, const char* secret, uint32_t timeout,
                          uint32_t tries) {
    if (h->serverCount >= RAD_SERVERS_MAX) return -1;
    in_addr a{};
    if (inet_aton(addr, &a) == 0) return -1;
    const size_t slen = std::strlen(secret);
    char* copy = static_cast<char*>(sal_alloc(slen + 1, "Proto"));
    if (copy == nullptr) return -1;
    std::memcpy(copy, secret, slen + 1);
    RadHandleServer& s = h->servers[h->serverCount++];
    s = RadHandleServer{};
    s.addr.sin_family = AF_INET;
    s.addr.sin_port = htons(uint16_t(udp_port ? udp_port : RAD_DEFAULT_PORT));
    s.addr.sin_addr = a;
    s.secret = copy;
    s.timeout = timeout;
    s.tries = tries;
    return 0;
}

int FL_RadCreateRequest(RadHandle* h, uint8_t code) {
    ++h->idCounter;
    h->request[0] = code;
    h->request[1] = uint8_t(h->idCounter);
    random_bytes(h->request + 4, RAD_AUTH_LEN);
    h->requestLen = RAD_HEADER;
    set_packet_length(h->request, h->requestLen);
    return 0;
}

int FL_RadPutAttr(RadHandle* h, uint8_t type, const void* value, size_t len) {
    if (len > RAD_ATTR_VALUE_MAX || h->requestLen + 2 + len > RAD_PACKET_MAX) return -1;
    frame_writer w(h->request, RAD_PACKET_MAX);
    w.seek(h->requestLen);
    w.put_u8(type);
    w.put_u8(uint8_t(len + 2));
    if (len) w.put_bytes(value, len);
    if (!w.ok()) return -1;
    h->requestLen = uint32_t(w.position());
    return 0;
}

int FL_RadPutInt(RadHandle* h, uint8_t type, uint32_t value) {
    const uint8_t v[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return FL_RadPutAttr(h, type, v, sizeof v);
}

void FL_RadMessageAuthenticator(int server, RadHandle* h) {
    if (h->requestLen + kMaAttrLen > RAD_PACKET_MAX) return;
    uint8_t* ma = h->request + h->requestLen;
    ma[0] = RAD_MESSAGE_AUTHENTICATOR;
    ma[1] = kMaAttrLen;
    std::memset(ma + 2, 0, RAD_AUTH_LEN);
    h->requestLen += kMaAttrLen;
    set_packet_length(h->request, h->requestLen);
    uint8_t digest[RAD_AUTH_LEN];
    hmac_md5_of(h->servers[server].secret, h->request, h->requestLen, digest);
    std::memcpy(ma + 2, digest, RAD_AUTH_LEN);
}

namespace {

// Re-authenticates the request for server `server` when it carries a
// Message-Authenticator made with another secret.
void reauthenticate_for(RadHandle* h, int server, int previous) {
    if (server == previous) return;
    if (std::strcmp(h->servers[server].secret, h->servers[previous].secret) == 0) return;
    if (h->requestLen < RAD_HEADER + kMaAttrLen) return;
    h->requestLen -= kMaAttrLen;  // the attribute is always the last one
    FL_RadMessageAuthenticator(server, h);
}

int send_next(RadHandle* h, int* sock, RadWait* wait) {
    if (h->triesMade >= h->totalTries) return -1;
    const int previous = h->currentServer;
    while (h->servers[h->currentServer].triesMade >= h->servers[h->currentServer].tries)
        h->currentServer = (h->currentServer + 1) % h->serverCount;
    reauthenticate_for(h, h->currentServer, previous);
    RadHandleServer& s = h->servers[h->currentServer];
    if (sendto(h->socket, h->request, h->requestLen, 0, reinterpret_cast<const sockaddr*>(&s.addr), sizeof s.addr) ==
        -1)
        return -1;
    ++h->triesMade;
    ++s.triesMade;
    *wait = RadWait{s.timeout, 0};
    *sock = h->socket;
    return 0;
}

}  // namespace

int FL_RadStartRequest(RadHandle* h, int* sock, RadWait* wait) {
    if (h->serverCount == 0) return -1;
    if (h->socket < 0) {
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        sockaddr_in any{};
        any.sin_family = AF_INET;
        if (bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
            close(fd);
            return -1;
        }
        h->socket = fd;
    }
    set_packet_length(h->request, h->requestLen);
    if (h->currentServer >= h->serverCount) h->currentServer = 0;
    FL_RadMessageAuthenticator(h->currentServer, h);
    h->totalTries = 0;
    for (int i = 0; i < h->serverCount; ++i) {
        h->totalTries += int(h->servers[i].tries);
        h->servers[i].triesMade = 0;
    }
    if (h->totalTries == 0) return -1;
    // Tries start at the server the Message-Authenticator was made for.
    h->triesMade = 0;
    return send_next(h, sock, wait);
}

int FL_RadAcceptAnswer(RadHandle* h, int server, const uint8_t* data, size_t len, const sockaddr_in* from) {
    if (len > RAD_PACKET_MAX) return 0;
    if (len) std::memcpy(h->answer, data, len);
    h->answerLen = uint32_t(len);
    h->answerPos = RAD_HEADER;
    if (!FL_RadCheckResponse(server, h, from)) {
        h->answerLen = 0;
        return 0;
    }
    h->answerLen = packet_length(h->answer);
    return 1;
}

int FL_RadContinueRequest(RadHandle* h, int readable, int* sock, RadWait* wait) {
    if (readable) {
        // A datagram that is not the answer (another source, another
        // Identifier, a late copy of an earlier answer, a forged one) is
        // dropped without a word: retransmitting for it would let anyone
        // who can send a datagram use up the tries, and a server that
        // answers a retransmission twice would cost the next packet one.
        // The current try's wait goes on.
        uint8_t buf[RAD_PACKET_MAX];
        sockaddr_in from{};
        socklen_t flen = sizeof from;
        const ssize_t n =
            recvfrom(h->socket, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &flen);
        if (n < 0) return errno == EAGAIN || errno == EINTR ? RAD_DISCARDED : -1;
        if (flen >= sizeof from && FL_RadAcceptAnswer(h, h->currentServer, buf, size_t(n), &from))
            return h->answer[0];
        return RAD_DISCARDED;
    }
    return send_next(h, sock, wait);
}

int FL_RadCheckResponse(int server, RadHandle* h, const sockaddr_in* from) {
    const RadHandleServer& s = h->servers[server];
    if (from->sin_family != s.addr.sin_family || from->sin_port != s.addr.sin_port ||
        from->sin_addr.s_addr != s.addr.sin_addr.s_addr)
        return 0;
    const uint32_t n = h->answerLen;
    if (n < RAD_HEADER) return 0;
    const uint32_t len = packet_length(h->answer);
    if (len < RAD_HEADER || len > n) return 0;
    // An answer to another packet (an earlier one of this handle, or none)
    // is no answer to this one, however authentic.
    if (h->answer[1] != h->request[1]) return 0;
    // Response Authenticator: MD5(Code, Identifier, Length, Request
    // Authenticator, attributes, secret).
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    if (md == nullptr) return 0;
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned dlen = 0;
    const bool ok = EVP_DigestInit_ex(md, EVP_md5(), nullptr) == 1 && EVP_DigestUpdate(md, h->answer, 4) == 1 &&
                    EVP_DigestUpdate(md, h->request + 4, RAD_AUTH_LEN) == 1 &&
                    EVP_DigestUpdate(md, h->answer + RAD_HEADER, len - RAD_HEADER) == 1 &&
                    EVP_DigestUpdate(md, s.secret, std::strlen(s.secret)) == 1 &&
                    EVP_DigestFinal_ex(md, digest, &dlen) == 1;
    EVP_MD_CTX_free(md);
    if (!ok || dlen != RAD_AUTH_LEN || CRYPTO_memcmp(digest, h->answer + 4, RAD_AUTH_LEN) != 0) return 0;
    // Every answer of EAP over RADIUS carries a Message-Authenticator; one
    // without it, or with a wrong one, counts as no answer.
    return answer_ma_ok(h, s.secret, len) ? 1 : 0;
}

int FL_RadGetAttr(RadHandle* h, uint32_t* len, const uint8_t** value) {
    if (h->answerPos >= h->answerLen) return 0;
    if (h->answerLen - h->answerPos < 2) return -1;
    const uint8_t type = h->answer[h->answerPos];
    const uint8_t alen = h->answer[h->answerPos + 1];
    if (alen < 2 || h->answerPos + alen > h->answerLen) return -1;
    *len = alen - 2u;
    *value = h->answer + h->answerPos + 2;
    h->answerPos += alen;
    return type;
}
