// The TLS side of the web server: the device's key and certificate in
// "https.pem" of the flash-backed file store (made on the first start that
// lacks them, reused after), and the one server context every TLS
// connection shares: TLS 1.2 and 1.3 with the library's default ciphers.
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/sal_appl.h"
#include "web/httpd_internal.h"

namespace {

constexpr int KEY_BITS = 2048;
constexpr long CERT_DAYS = 3650;
constexpr size_t PEM_MAX = 16384;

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

// A new RSA key and a self-signed certificate for it, both in PEM form,
// key first.
bool make_credentials(std::string& pem) {
    EVP_PKEY* key = EVP_RSA_gen(KEY_BITS);
    X509* cert = X509_new();
    BIO* out = BIO_new(BIO_s_mem());
    bool ok = key && cert && out;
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
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("switch"), -1,
                                   -1, 0);
        ok = ok && X509_set_issuer_name(cert, name) && X509_set_pubkey(cert, key) &&
             X509_sign(cert, key, EVP_sha256()) > 0 &&
             PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) &&
             PEM_write_bio_X509(out, cert);
    }
    if (ok) {
        char* data = nullptr;
        const long n = BIO_get_mem_data(out, &data);
        pem.assign(data, size_t(n));
    }
    BIO_free(out);
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

// The context from the PEM text: its key and certificate, checked to match.
SSL_CTX* context_from(const std::string& pem) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) return nullptr;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_num_tickets(ctx, 0);
    BIO* in = BIO_new_mem_buf(pem.data(), int(pem.size()));
    EVP_PKEY* key = in ? PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr) : nullptr;
    X509* cert = key ? PEM_read_bio_X509(in, nullptr, nullptr, nullptr) : nullptr;
    const bool ok = cert && SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1 &&
                    SSL_CTX_check_private_key(ctx) == 1;
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(in);
    if (!ok) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

SSL_CTX* make_context() {
    std::string pem;
    if (!read_file(HTTPD_TLS_FILE, pem)) {
        if (!make_credentials(pem) || !write_file(HTTPD_TLS_FILE, pem)) {
            log_printf(LOG_LEVEL_ERROR, LOG_HTTPD, "HTTPS: cannot write the credentials file %s", HTTPD_TLS_FILE + 1);
            return nullptr;
        }
        log_printf(LOG_LEVEL_INFO, LOG_HTTPD, "HTTPS: new key and certificate written to %s", HTTPD_TLS_FILE + 1);
    }
    SSL_CTX* ctx = context_from(pem);
    if (!ctx) log_printf(LOG_LEVEL_ERROR, LOG_HTTPD, "HTTPS: no usable key and certificate in %s", HTTPD_TLS_FILE + 1);
    return ctx;
}

}  // namespace

SSL_CTX* httpd_tls_context() {
    static SSL_CTX* const ctx = make_context();
    return ctx;
}
