// The switch's one local account and the login decision every front end
// (console, telnet, SSH, web) applies.
//
// The password is never kept in a reversible form: the store holds a
// 16-byte image of a random salt and a PBKDF2-HMAC-SHA256 digest of the
// password, which is also what the "password" item saves. Nothing reads the
// password back; callers check a candidate or set a new one.
#pragma once
#include <cstdint>

#include "core/settings.h"

// Log module of the login store and the TACACS+ client ("NETWORK").
constexpr uint32_t LOGIN_LOG_MODULE = 38;

constexpr int LOGIN_TEXT_MAX = 15;         // user name and password characters
constexpr int LOGIN_PASSWORD_IMAGE = 16;   // bytes of the "password" item
constexpr int LOGIN_SALT_LEN = 4;          // image: salt, then the digest
constexpr int LOGIN_DIGEST_LEN = LOGIN_PASSWORD_IMAGE - LOGIN_SALT_LEN;

// 1 when set; 0 for a null text or one of 16 characters or more.
int net_util_username_set(const char* text);
// 1 with the user name in buffer; 0 for a null buffer, a zero size or a
// name that does not fit (length >= size).
int net_util_username_get(char* buffer, int size);
// Stores the salted hash of text with a fresh salt: 1, or 0 for a null text,
// one of 16 characters or more, or when no random salt can be drawn.
int net_util_password_set(const char* text);
// 1 when text is the stored password (constant-time compare), else 0.
int net_util_password_check(const char* text);
// 1 while the password is the empty factory one.
int net_util_password_is_empty();

// The factory image of the "password" item: the hash of the empty password.
void login_password_factory_image(uint8_t image[LOGIN_PASSWORD_IMAGE]);
// Runs fn(arg) and then puts back the password held before it, so that a
// reset of other settings that sweeps the "password" item along (the
// configuration restore: the text carries no password) keeps the login.
// Answers fn's result.
int login_password_kept(int (*fn)(uint32_t), uint32_t arg);

// Where a login comes from: the serial console, or the network.
enum : int {
    LOGIN_CHANNEL_CONSOLE = 0,
    LOGIN_CHANNEL_TELNET = 1,
    LOGIN_CHANNEL_SSH = 2,
    LOGIN_CHANNEL_WEB = 3,
};
// What the login decision answers.
enum : int {
    LOGIN_REJECTED = 0,
    LOGIN_ACCEPTED = 1,
    // The local account still has the empty factory password: accepted on
    // the console only, which must now ask for a new password.
    LOGIN_SET_PASSWORD = 2,
};
// The login decision with the authentication mode: 0 the local account,
// 1 TACACS+ only, 2 TACACS+ with the local account when no server could be
// reached (the web: whenever TACACS+ did not accept). Network logins are
// refused while the local password is empty. *local_checked, when given,
// tells whether the local account decided (telnet says so on a refusal).
// Refused too while the management settings are not in force (below).
// `login_end` (board time, 0: none) is the end of the login's grace time:
// a TACACS+ server is not waited for past it.
int net_util_login_check(const char* user, const char* password, int channel, int* local_checked = nullptr,
                         uint64_t login_end = 0);

// The management settings in force: closed from the board's start until
// "Main App" has loaded the saved settings (password, user, access list,
// service switches, TACACS+, timeouts), and while a restore replaces them.
// No login is accepted while it is closed: what the saved settings forbid
// must not be allowed before they are loaded. Opening it first drops the
// access-list entries that are no address (left by earlier firmware), and
// switches off a list left without one.
void login_settings_in_force_set(int on);
int login_settings_in_force();
// Returns once the gate is open (a service that the saved settings may
// switch off starts answering only then).
void login_settings_in_force_wait();

// Whether the management access list admits `client` (IPv4, network
// order): always while the list is off.
int net_util_access_list_admits(uint32_t client);
// What net_util_login_admitted answers.
enum : int {
    LOGIN_ADMITTED = 0,
    LOGIN_NOT_IN_FORCE = 1,   // the saved settings are not in force yet
    LOGIN_NOT_LISTED = 2,     // outside the enabled management access list
};
// Whether a management login from `client` (IPv4, network order) over
// `channel` may go on; telnet, SSH and the web ask before they take a
// login. A refusal is logged with the address.
int net_util_login_admitted(uint32_t client, int channel);

int username_serializer(int op, const serialize_access* access);
int password_serializer(int op, const serialize_access* access);
