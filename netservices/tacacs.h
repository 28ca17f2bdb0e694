// TACACS+ client (authentication only, ASCII login) with up to two servers,
// and the login authentication mode.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

// Login authentication modes.
enum : uint8_t {
    TACACS_MODE_LOCAL = 0,
    TACACS_MODE_ONLY = 1,
    TACACS_MODE_FIRST = 2,  // the local account when no server is reached
};
// Results of tacacs_authenticate.
enum : int {
    TACACS_ACCEPT = 1,
    TACACS_REJECT = 2,
    TACACS_NO_SERVER = 8,
};
// Results of the server table operations.
enum : int {
    TACACS_E_FULL = 1,
    TACACS_E_ADDRESS_USED = 2,
    TACACS_E_PRIORITY_USED = 3,
    TACACS_E_NOT_FOUND = 4,
    TACACS_E_INDEX = 5,
};

constexpr int TACACS_SERVER_MAX = 2;
constexpr int TACACS_ADDR_SIZE = 16;
constexpr int TACACS_KEY_SIZE = 20;  // at most 19 characters
constexpr int TACACS_ENTRY_SIZE = 42;
constexpr int TACACS_TABLE_SIZE = TACACS_SERVER_MAX * TACACS_ENTRY_SIZE;
constexpr uint16_t TACACS_DEFAULT_PORT = 49;

struct tacacs_server {
    char address[TACACS_ADDR_SIZE];
    uint16_t priority;  // lower first; unique
    char key[TACACS_KEY_SIZE];
    uint16_t port;      // 0 means 49
    uint8_t timeout;    // connect time-out in seconds
};

int tacacs_auth_mode_set(uint8_t mode);
uint8_t tacacs_auth_mode_get();
int tacacs_server_count_set(uint8_t count);
uint8_t tacacs_server_count_get();
// The two 42-byte entries as the "tacplus" item keeps them.
int tacacs_server_table_set(const uint8_t* table);
int tacacs_server_table_get(uint8_t* table);
int tacacs_server_add(const char* address, const char* key, uint16_t priority, uint16_t port, uint8_t timeout);
int tacacs_server_delete(const char* address);
int tacacs_server_delete_by_index(int index);
// Replaces entry `index` with the given values in one step, keeping its key
// when `key` is null: TACACS_E_INDEX for no such entry, the add's answers
// when another entry has the address or priority (the entry stays), -4 for
// a text that does not fit; 0 done.
int tacacs_server_replace(int index, const char* address, const char* key, uint16_t priority, uint16_t port,
                          uint8_t timeout);
// Entry i without its key: the key is never shown.
int tacacs_server_get(char* address, uint16_t* priority, uint16_t* port, uint8_t* timeout, int index);
// TACACS_ACCEPT, TACACS_REJECT (a server answered and did not accept) or
// TACACS_NO_SERVER (none configured, none reached). Each packet is sent and
// each reply read within 180 s in all; `login_end` (board time, 0: none)
// is when the login's grace time ends: no wait goes past it, and a server
// that has not decided by then has rejected.
int tacacs_authenticate(const char* user, const char* password, uint64_t login_end = 0);

// ---- protocol (RFC 8907), used by the client and its tests

constexpr int TAC_HEADER_LEN = 12;
constexpr uint8_t TAC_VERSION = 0xc0;
constexpr uint8_t TAC_TYPE_AUTHEN = 1;
constexpr uint8_t TAC_FLAG_UNENCRYPTED = 0x01;
constexpr uint32_t TAC_BODY_MAX = 64 * 1024;  // larger replies are refused
enum : uint8_t {
    TAC_STATUS_PASS = 1,
    TAC_STATUS_FAIL = 2,
    TAC_STATUS_GETDATA = 3,
    TAC_STATUS_GETUSER = 4,
    TAC_STATUS_GETPASS = 5,
    TAC_STATUS_RESTART = 6,
    TAC_STATUS_ERROR = 7,
};

struct tac_header {
    uint8_t version;
    uint8_t type;
    uint8_t seq;
    uint8_t flags;
    uint32_t session_id;
    uint32_t length;
};
// Reads a packet header; false when it is short, not major version 0xC, or
// announces a body above TAC_BODY_MAX.
bool tac_header_parse(std::span<const uint8_t> bytes, tac_header* out);

constexpr int TAC_MSG_MAX = 256;  // server message and data, terminated
struct tac_reply {
    uint8_t status;
    uint8_t flags;
    char server_msg[TAC_MSG_MAX];
    char data[TAC_MSG_MAX];
};
// Reads an authentication REPLY body; false unless its length is exactly
// 6 + message length + data length.
bool tac_reply_parse(std::span<const uint8_t> body, tac_reply* out);

// One 16-byte pad block: MD5(session id, key, version, sequence number
// [, previous block]).
void tac_md5_pad(uint32_t session_id, const char* key, uint8_t version, uint8_t seq, const uint8_t* prev,
                 uint8_t block[16]);
// XORs the body with the pad sequence of the header's fields (obfuscates
// and de-obfuscates alike).
void tac_crypt(const tac_header& h, std::span<uint8_t> body, const char* key);
