// The TLS side of the web server: the device's key and certificate in
// "https.pem" of the flash-backed file store (made on the first start that
// lacks them, reused after), and the server context new TLS connections
// share: TLS 1.2 and 1.3 with the library's default ciphers. The
// certificate names the management address and "switch", so that clients
// can check it; a new address gets a new certificate for the same key.
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <arpa/inet.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/sal_appl.h"
#include "netservices/net_util.h"
#include "web/httpd_internal.h"

namespace {

constexpr int KEY_BITS = 2048;
constexpr long CERT_DAYS = 3650;
constexpr size_t PEM_MAX = 16384;
constexpr const char* CERT_NAME = "switch";

bool read_file(const char* name, std::string& out) {
    FILE* f = sal_fopen(name, "r");
    if (!f) return false;
    std::vector<char> buf(PEM_MAX);
    const size_t n = std::fread(buf.data(), 1, buf.size(), f);
    sal_fclose(f);
    out.assign(buf.data(), n);
    return n > 0 && n < PEM_MAX;
}

bool write_file(const char* name, const std::string& text) {
    FILE* f = sal_fopen(name, "w");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return sal_fclose(f) == 0 && ok;
}

// The management address while "eth1" is up with one; "" while it is not
// known (during the start, before a DHCP lease). The other interface, which
// the pages fall back on meanwhile, is not what clients are given.
std::string management_address() {
    net_if_info info{};
    in_addr a{};
    if (net_util_if_info_get("eth1", &info, 0) != 0 || info.state < 2 || inet_pton(AF_INET, info.ipaddr, &a) != 1 ||
        a.s_addr == 0)
        return "";
    return info.ipaddr;
}

// The names a client checks the certificate against: the management
// address and "switch".
std::string subject_alt_names(const std::string& addr) {
    return "IP:" + addr + ",DNS:" + std::string(CERT_NAME);
}

// A self-signed certificate of the key for the names; none on failure.
X509* make_certificate(EVP_PKEY* key, const std::string& names) {
    X509* cert = X509_new();
    bool ok = cert != nullptr;
    if (ok) {
        X509_set_version(cert, 2);
        uint8_t serial[8];
        ok = RAND_bytes(serial, sizeof serial) == 1;
        BIGNUM* bn = ok ? BN_bin2bn(serial, sizeof serial, nullptr) : nullptr;
        ok = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
        BN_free(bn);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), CERT_DAYS * 24 * 3600);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(CERT_NAME), -1,
                                   -1, 0);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, names.c_str());
        ok = ok && san && X509_add_ext(cert, san, -1) && X509_set_issuer_name(cert, name) &&
             X509_set_pubkey(cert, key) && X509_sign(cert, key, EVP_sha256()) > 0;
        X509_EXTENSION_free(san);
    }
    if (!ok) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

// Whether the certificate names exactly `names` as its alternative names.
bool names_match(X509* cert, const std::string& names) {
    GENERAL_NAMES* have =
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    std::string text;
    for (int i = 0; have && i < sk_GENERAL_NAME_num(have); ++i) {
        const GENERAL_NAME* g = sk_GENERAL_NAME_value(have, i);
        if (g->type == GEN_DNS) {
            text += "DNS:" + std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(g->d.dNSName)),
                                         size_t(ASN1_STRING_length(g->d.dNSName)));
        } else if (g->type == GEN_IPADD && ASN1_STRING_length(g->d.iPAddress) == 4) {
            char addr[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, ASN1_STRING_get0_data(g->d.iPAddress), addr, sizeof addr);
            text += "IP:" + std::string(addr);
        } else {
            text += "?";
        }
        text += ",";
    }
    GENERAL_NAMES_free(have);
    return text == names + ",";
}

// Key and certificate in PEM form, key first.
bool to_pem(EVP_PKEY* key, X509* cert, std::string& pem) {
    BIO* out = BIO_new(BIO_s_mem());
    const bool ok = out && PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) &&
                    PEM_write_bio_X509(out, cert);
    if (ok) {
        char* data = nullptr;
        const long n = BIO_get_mem_data(out, &data);
        pem.assign(data, size_t(n));
    }
    BIO_free(out);
    return ok;
}

// The context for the key and certificate, checked to match.
SSL_CTX* context_from(EVP_PKEY* key, X509* cert) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) return nullptr;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_num_tickets(ctx, 0);
    if (SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, key) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

// The context for the management address: the stored key, with the stored
// certificate while it names that address (or the address is not known),
// else with a new one (a new key too when none is stored), written back to
// the file first.
SSL_CTX* make_context(const std::string& addr) {
    const std::string names = addr.empty() ? "DNS:" + std::string(CERT_NAME) : subject_alt_names(addr);
    std::string pem;
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    if (read_file(HTTPD_TLS_FILE, pem)) {
        BIO* in = BIO_new_mem_buf(pem.data(), int(pem.size()));
        key = in ? PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr) : nullptr;
        cert = key ? PEM_read_bio_X509(in, nullptr, nullptr, nullptr) : nullptr;
        BIO_free(in);
    }
    if (cert && !addr.empty() && !names_match(cert, names)) {
        X509_free(cert);
        cert = nullptr;
    }
    SSL_CTX* ctx = nullptr;
    if (!cert) {
        if (!key) key = EVP_RSA_gen(KEY_BITS);
        cert = key ? make_certificate(key, names) : nullptr;
        if (!cert || !to_pem(key, cert, pem) || !write_file(HTTPD_TLS_FILE, pem))
            log_printf(LOG_LEVEL_ERROR, LOG_HTTPD, "HTTPS: cannot write the credentials file %s", HTTPD_TLS_FILE + 1);
        else
            log_printf(LOG_LEVEL_INFO, LOG_HTTPD, "HTTPS: new certificate for %s written to %s", names.c_str(),
                       HTTPD_TLS_FILE + 1);
    }
    if (key && cert) ctx = context_from(key, cert);
    if (!ctx) log_printf(LOG_LEVEL_ERROR, LOG_HTTPD, "HTTPS: no usable key and certificate in %s", HTTPD_TLS_FILE + 1);
    X509_free(cert);
    EVP_PKEY_free(key);
    return ctx;
}

}  // namespace

SSL_CTX* httpd_tls_context() {
    // Only "httpd" calls: a connection keeps the context it was made with
    // (its own reference) when a new address brings a new one.
    static SSL_CTX* ctx = nullptr;
    static std::string ctx_addr;
    const std::string addr = management_address();
    if (ctx && (addr == ctx_addr || addr.empty())) return ctx;
    SSL_CTX* made = make_context(addr);
    if (!made) return ctx;  // the old names rather than none
    SSL_CTX_free(ctx);
    ctx = made;
    ctx_addr = addr;
    return ctx;
}
