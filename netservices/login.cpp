// The local account and the login decision.
#include "netservices/login.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/log.h"
#include "core/sal.h"
#include "core/settings_holders.h"
#include "netservices/net_util.h"
#include "netservices/tacacs.h"

namespace {

// PBKDF2 rounds: slow enough that a leaked image is costly to search, fast
// enough for a login on the board.
constexpr int PBKDF2_ROUNDS = 10000;

// The factory image's salt is fixed so the factory defaults are the same on
// every board; any password a user sets gets a random one.
constexpr uint8_t FACTORY_SALT[LOGIN_SALT_LEN] = {0, 0, 0, 0};

// The image is the 4 salt bytes followed by the 12 digest bytes. While image_set is false its
// bytes mean nothing, and image_get answers the factory image instead. Every access to the record
// goes through userinfo_lock.
struct login_store {
    char user[LOGIN_TEXT_MAX + 1] = "admin";
    uint8_t image[LOGIN_PASSWORD_IMAGE] = {};
    bool image_set = false;  // false: the empty factory password
};
login_store g_login;

// Created at the first call, so no caller depends on the order in which static objects are set up;
// the language makes concurrent first calls wait for one creation.
sal_mutex_t userinfo_lock() {
    static sal_mutex_t m = sal_mutex_create("net_util_userinfo");
    return m;
}

// The length limit is what makes the unbounded strcpy in net_util_username_set fit: 15 characters
// and the terminator fill user[16] exactly.
bool text_ok(const char* text) { return text && std::strlen(text) <= size_t(LOGIN_TEXT_MAX); }

// Writes LOGIN_DIGEST_LEN (12) bytes at digest and reads LOGIN_SALT_LEN (4) at salt. The text must
// not be null. Each call costs the full PBKDF2 rounds, which is why callers run it without holding
// userinfo_lock.
bool password_digest(const char* text, const uint8_t* salt, uint8_t* digest) {
    return PKCS5_PBKDF2_HMAC(text, int(std::strlen(text)), salt, LOGIN_SALT_LEN, PBKDF2_ROUNDS, EVP_sha256(),
                             LOGIN_DIGEST_LEN, digest) == 1;
}

bool password_image(const char* text, const uint8_t* salt, uint8_t image[LOGIN_PASSWORD_IMAGE]) {
    std::memcpy(image, salt, LOGIN_SALT_LEN);
    return password_digest(text, salt, image + LOGIN_SALT_LEN);
}

// The stored image, read under the lock.
void image_get(uint8_t image[LOGIN_PASSWORD_IMAGE]) {
    {
        // The lock ends with this block, so a first computation of the factory image below does
        // not hold up other users of the store.
        sal_mutex_guard g(userinfo_lock());
        if (g_login.image_set) {
            std::memcpy(image, g_login.image, LOGIN_PASSWORD_IMAGE);
            return;
        }
    }
    login_password_factory_image(image);
}

void image_store(const uint8_t image[LOGIN_PASSWORD_IMAGE]) {
    sal_mutex_guard g(userinfo_lock());
    std::memcpy(g_login.image, image, LOGIN_PASSWORD_IMAGE);
    g_login.image_set = true;
}

// The local account's decision.
int local_check(const char* user, const char* password, int channel) {
    char stored[LOGIN_TEXT_MAX + 1];
    // The name is compared exactly, case included. A wrong name and a wrong password give the same
    // answer, so the caller cannot tell them apart.
    if (!net_util_username_get(stored, sizeof stored) || std::strcmp(stored, user) != 0) return LOGIN_REJECTED;
    if (!net_util_password_check(password)) return LOGIN_REJECTED;
    // The password has matched by now, so an empty one here means the stored password is empty
    // too. Testing for emptiness before the check would offer the set-password step to anyone
    // pressing Enter on an account that has a password.
    if (password[0] != 0) return LOGIN_ACCEPTED;
    // The empty factory password opens the console only, to set a new one.
    if (channel == LOGIN_CHANNEL_CONSOLE) return LOGIN_SET_PASSWORD;
    log_printf(LOG_LEVEL_WARNING, LOGIN_LOG_MODULE, "Network login of %s refused: the password is not set", user);
    return LOGIN_REJECTED;
}

// The management settings gate; closed until start-up opens it.
std::mutex g_in_force_mu;
std::condition_variable g_in_force_cv;
bool g_in_force = false;

const char* channel_name(int channel) {
    switch (channel) {
        case LOGIN_CHANNEL_CONSOLE: return "Console";
        case LOGIN_CHANNEL_TELNET: return "Telnet";
        case LOGIN_CHANNEL_SSH: return "SSH";
        case LOGIN_CHANNEL_WEB: return "Web";
        default: return "Management";
    }
}

}  // namespace

namespace {

// Settings saved by earlier firmware may hold access-list entries that are
// no address: they never match a client, and the running configuration
// cannot write them back as commands. They are dropped as the settings
// come into force (the others keep their order); a list left without an
// address is not enforced, as neither the console nor the page enables an
// empty one. Flash holds the old list until the next save.
void access_list_in_order() {
    char list[IPACCESS_LIST_SIZE] = {};
    ipaccess_list_get(list);
    char kept[IPACCESS_LIST_SIZE] = {};
    int count = 0;
    for (int i = 0; i < IPACCESS_LIST_SIZE / 16; ++i) {
        // One byte more than a slot, so that an entry filling all 16 bytes still ends in a
        // terminator for the parser and strlen.
        char entry[17] = {};
        std::memcpy(entry, list + 16 * i, 16);
        if (!entry[0]) continue;
        if (net_util_ipaddr_parse(entry, nullptr) == 0) {
            std::memcpy(kept + 16 * count++, entry, std::strlen(entry));
            continue;
        }
        log_printf(LOG_LEVEL_WARNING, LOGIN_LOG_MODULE,
                   "Management access list: saved entry %d is no IP address and is dropped", i + 1);
    }
    // Written back only when something changed; closing a gap between valid entries counts as a
    // change, even if nothing was dropped.
    if (std::memcmp(list, kept, sizeof list) != 0) ipaccess_list_set(kept);
    uint32_t on = 0;
    ipaccess_enable_get(&on);
    if (on == 1 && count == 0) {
        ipaccess_enable_set(0);
        log_text(LOG_LEVEL_WARNING, LOGIN_LOG_MODULE, "Management access list: no address left, the list is off");
    }
}

}  // namespace

// The list is put in order before the flag opens, so no login is judged against the unsorted list
// on the first opening. Closing wakes nobody, since waiters wait only for the open state.
void login_settings_in_force_set(int on) {
    if (on) access_list_in_order();
    {
        std::lock_guard<std::mutex> g(g_in_force_mu);
        g_in_force = on != 0;
    }
    if (on) g_in_force_cv.notify_all();
}

int login_settings_in_force() {
    std::lock_guard<std::mutex> g(g_in_force_mu);
    return g_in_force ? 1 : 0;
}

void login_settings_in_force_wait() {
    std::unique_lock<std::mutex> g(g_in_force_mu);
    // The predicate is tested under the mutex before sleeping and after each wake-up, so an
    // already open gate returns at once and a spurious wake-up does not let the caller through.
    g_in_force_cv.wait(g, [] { return g_in_force; });
}

int net_util_access_list_admits(uint32_t client) {
    uint32_t on = 0;
    ipaccess_enable_get(&on);
    // Any value other than 1 counts as off, the same test access_list_in_order applies.
    if (on != 1) return 1;
    char list[IPACCESS_LIST_SIZE] = {};
    ipaccess_list_get(list);
    const auto* b = reinterpret_cast<const uint8_t*>(&client);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    for (int i = 0; i < IPACCESS_LIST_SIZE / 16; ++i)
        if (std::strncmp(list + 16 * i, text, 16) == 0) return 1;
    return 0;
}

int net_util_login_admitted(uint32_t client, int channel) {
    const auto* b = reinterpret_cast<const uint8_t*>(&client);
    // The gate is asked first: until it opens, the access list in memory may not yet be the saved
    // one.
    if (!login_settings_in_force()) {
        log_printf(LOG_LEVEL_WARNING, LOGIN_LOG_MODULE,
                   "%s login from %u.%u.%u.%u refused: the saved settings are not in force yet", channel_name(channel),
                   b[0], b[1], b[2], b[3]);
        return LOGIN_NOT_IN_FORCE;
    }
    if (!net_util_access_list_admits(client)) {
        log_printf(LOG_LEVEL_WARNING, LOGIN_LOG_MODULE,
                   "%s login from %u.%u.%u.%u refused: the address is not in the management access list",
                   channel_name(channel), b[0], b[1], b[2], b[3]);
        return LOGIN_NOT_LISTED;
    }
    return LOGIN_ADMITTED;
}

void login_password_factory_image(uint8_t image[LOGIN_PASSWORD_IMAGE]) {
    // Computed once: every board's factory image is the same.
    static uint8_t factory[LOGIN_PASSWORD_IMAGE];
    // The initialiser fills factory as a side effect and runs once; concurrent first callers wait
    // until it is done.
    static bool made = password_image("", FACTORY_SALT, factory);
    if (!made) std::memset(factory, 0, sizeof factory);
    std::memcpy(image, factory, LOGIN_PASSWORD_IMAGE);
}

// The lock is released while fn runs, because a sweep over the "password" item stores through
// image_store, which takes the same lock. Only the image and its flag are put back; a user name
// changed by fn stays changed.
int login_password_kept(int (*fn)(uint32_t), uint32_t arg) {
    login_store held;
    {
        sal_mutex_guard g(userinfo_lock());
        held = g_login;
    }
    const int r = fn(arg);
    {
        sal_mutex_guard g(userinfo_lock());
        std::memcpy(g_login.image, held.image, LOGIN_PASSWORD_IMAGE);
        // The flag must return with the image: were it left true after a reset, an image that was
        // never set would be taken for a real one.
        g_login.image_set = held.image_set;
    }
    OPENSSL_cleanse(held.image, sizeof held.image);
    return r;
}

int net_util_username_set(const char* text) {
    if (!text_ok(text)) return 0;
    sal_mutex_guard g(userinfo_lock());
    std::strcpy(g_login.user, text);
    return 1;
}

int net_util_username_get(char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    sal_mutex_guard g(userinfo_lock());
    // The terminator needs room too: "admin" fits a size of 6 but not 5. On refusal the buffer is
    // left untouched.
    if (std::strlen(g_login.user) >= size_t(size)) return 0;
    std::strcpy(buffer, g_login.user);
    return 1;
}

int net_util_password_set(const char* text) {
    if (!text_ok(text)) return 0;
    uint8_t salt[LOGIN_SALT_LEN];
    uint8_t image[LOGIN_PASSWORD_IMAGE];
    // The new image is built completely before image_store, so a failure leaves the old password
    // in force.
    if (RAND_bytes(salt, sizeof salt) != 1 || !password_image(text, salt, image)) {
        log_text(LOG_LEVEL_ERROR, LOGIN_LOG_MODULE, "Password not changed: no random salt");
        return 0;
    }
    image_store(image);
    OPENSSL_cleanse(image, sizeof image);
    return 1;
}

int net_util_password_check(const char* text) {
    if (!text_ok(text)) return 0;
    uint8_t image[LOGIN_PASSWORD_IMAGE];
    uint8_t digest[LOGIN_DIGEST_LEN];
    image_get(image);
    // The image starts with its salt, so it serves directly as the salt argument; the stored
    // digest to compare with begins 4 bytes in.
    if (!password_digest(text, image, digest)) return 0;
    int same = CRYPTO_memcmp(digest, image + LOGIN_SALT_LEN, LOGIN_DIGEST_LEN) == 0;
    OPENSSL_cleanse(digest, sizeof digest);
    return same;
}

// Hashes the empty text against the stored image rather than looking at image_set, since a loaded
// or newly set image may also be that of the empty password.
int net_util_password_is_empty() { return net_util_password_check(""); }

// The gate comes before the mode is read, as the TACACS+ settings are themselves among the saved
// ones. The local flag is cleared first, so every early refusal reports that the local account did
// not decide.
int net_util_login_check(const char* user, const char* password, int channel, int* local_checked,
                         uint64_t login_end) {
    int local_dummy = 0;
    int& local = local_checked ? *local_checked : local_dummy;
    local = 0;
    if (!user || !password) return LOGIN_REJECTED;
    if (!login_settings_in_force()) {
        log_printf(LOG_LEVEL_WARNING, LOGIN_LOG_MODULE, "%s login of %s refused: the saved settings are not in force yet",
                   channel_name(channel), user);
        return LOGIN_REJECTED;
    }
    switch (tacacs_auth_mode_get()) {
        case TACACS_MODE_ONLY:
            return tacacs_authenticate(user, password, login_end) == TACACS_ACCEPT ? LOGIN_ACCEPTED : LOGIN_REJECTED;
        case TACACS_MODE_FIRST: {
            int r = tacacs_authenticate(user, password, login_end);
            if (r == TACACS_ACCEPT) return LOGIN_ACCEPTED;
            // The web tries the local account whenever TACACS+ did not
            // accept; telnet and SSH only when no server answered.
            if (r != TACACS_NO_SERVER && channel != LOGIN_CHANNEL_WEB) return LOGIN_REJECTED;
            local = 1;
            if (r != TACACS_NO_SERVER) return local_check(user, password, channel);
            log_printf(LOG_LEVEL_WARNING, LOGIN_LOG_MODULE,
                       "No TACACS+ server reached: login of %s checked against the local account", user);
            return local_check(user, password, channel);
        }
        // Mode 0 and any unknown mode value fall back to the local account.
        default: local = 1; return local_check(user, password, channel);
    }
}

int username_serializer(int op, const serialize_access* access) {
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(1);
        case SERIALIZE_OP_LOAD: {
            const char* s = access->get_string();
            // A missing or overlong name leaves the present one in place, and the load still
            // answers the item's size.
            if (s) net_util_username_set(s);
            return LOGIN_TEXT_MAX;
        }
        case SERIALIZE_OP_SAVE: {
            char user[LOGIN_TEXT_MAX + 1];
            if (!net_util_username_get(user, sizeof user)) return -1;
            return access->put_string(user) > 0 ? LOGIN_TEXT_MAX : -1;
        }
        default: return LOGIN_TEXT_MAX;
    }
}

int password_serializer(int op, const serialize_access* access) {
    uint8_t image[LOGIN_PASSWORD_IMAGE];
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(2);
        case SERIALIZE_OP_LOAD:
            // Read into the local buffer first, so a short read fails without touching the stored
            // password.
            if (access->get_bytes(image, LOGIN_PASSWORD_IMAGE) != LOGIN_PASSWORD_IMAGE) return -1;
            image_store(image);
            return LOGIN_PASSWORD_IMAGE;
        case SERIALIZE_OP_SAVE:
            // With no password set this saves the factory image; once loaded back it still checks
            // as the empty password.
            image_get(image);
            return access->put_bytes(image, LOGIN_PASSWORD_IMAGE) == LOGIN_PASSWORD_IMAGE ? LOGIN_PASSWORD_IMAGE : -1;
        default: return LOGIN_PASSWORD_IMAGE;
    }
}
