// The RADIUS packet engine under the 802.1X RADIUS client: a handle holding
// one exchange with up to 10 servers over one UDP socket, the Access-Request
// as the switch builds it (RFC 2865 framing, EAP-Message and
// Message-Authenticator of RFC 3579), sending with retransmission across
// servers and tries, and the checks of an answer.
//
// Invariants: request.len and answer.len never exceed RAD_PACKET_MAX; an
// answer is handed to the caller only after FL_RadCheckResponse accepted
// it, and its attributes are read only within its Length field. A handle is
// used by one thread at a time and holds no lock.
#pragma once
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

constexpr int RAD_PACKET_MAX = 4096;
constexpr int RAD_HEADER = 20;
constexpr int RAD_AUTH_LEN = 16;
constexpr int RAD_ATTR_VALUE_MAX = 253;
constexpr int RAD_SERVERS_MAX = 10;
constexpr uint16_t RAD_DEFAULT_PORT = 1812;

// Codes.
enum : uint8_t { RAD_ACCESS_REQUEST = 1, RAD_ACCESS_ACCEPT = 2, RAD_ACCESS_REJECT = 3, RAD_ACCESS_CHALLENGE = 11 };
// Attribute types.
enum : uint8_t {
    RAD_USER_NAME = 1,
    RAD_NAS_IP_ADDRESS = 4,
    RAD_NAS_PORT = 5,
    RAD_STATE = 24,
    RAD_CALLING_STATION_ID = 31,
    RAD_NAS_PORT_TYPE = 61,
    RAD_EAP_MESSAGE = 79,
    RAD_MESSAGE_AUTHENTICATOR = 80,
};
constexpr uint32_t RAD_NAS_PORT_TYPE_ETHERNET = 15;

struct RadHandleServer {
    sockaddr_in addr;  // port and address in network byte order
    char* secret;      // the handle's own copy; zeroed before it is freed
    uint32_t timeout;
    uint32_t tries;
    uint32_t triesMade;
};

struct RadHandle {
    int socket;
    RadHandleServer servers[RAD_SERVERS_MAX];
    int serverCount;
    uint32_t idCounter;
    uint8_t request[RAD_PACKET_MAX];
    uint32_t requestLen;
    uint8_t answer[RAD_PACKET_MAX];
    uint32_t answerLen;
    uint32_t answerPos;
    int totalTries;
    int triesMade;
    int currentServer;
};

// Wait time of one try: seconds and microseconds.
struct RadWait {
    uint32_t sec;
    uint32_t usec;
};

RadHandle* FL_RadOpen();
void FL_RadClose(RadHandle* h);
int FL_RadHandleAddServer(RadHandle* h, const char* addr, uint32_t udp_port, const char* secret, uint32_t timeout,
                          uint32_t tries);
int FL_RadCreateRequest(RadHandle* h, uint8_t code);
int FL_RadPutAttr(RadHandle* h, uint8_t type, const void* value, size_t len);
int FL_RadPutInt(RadHandle* h, uint8_t type, uint32_t value);
int FL_RadStartRequest(RadHandle* h, int* sock, RadWait* wait);
// After a wait on the handle's socket. Readable: reads one datagram and
// returns the answer's code when it passes the checks, else RAD_DISCARDED
// (nothing sent, no try used: the current try's wait goes on). Not
// readable (the try's wait ran out): sends the next try (0, with its wait
// time) or gives up (-1). -1 also for a socket error.
constexpr int RAD_DISCARDED = -2;
int FL_RadContinueRequest(RadHandle* h, int readable, int* sock, RadWait* wait);
void FL_RadMessageAuthenticator(int server, RadHandle* h);
// Checks a received answer (answer bytes, count received) against the
// current request and server: 1 valid, 0 not. Valid needs the request's
// Identifier, both authenticators and the server's secret. The source is checked by the
// caller that has it (FL_RadContinueRequest).
int FL_RadCheckResponse(int server, RadHandle* h, const sockaddr_in* from);
// Next attribute of the accepted answer: its type, 0 at the end, -1
// malformed.
int FL_RadGetAttr(RadHandle* h, uint32_t* len, const uint8_t** value);
// Takes `len` received bytes as the answer (for the receive path and the
// fuzz target): 1 when they pass the checks against server `server`.
int FL_RadAcceptAnswer(RadHandle* h, int server, const uint8_t* data, size_t len, const sockaddr_in* from);
