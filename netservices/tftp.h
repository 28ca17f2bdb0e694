// TFTP client (RFC 1350, octet mode): reads a file from a server into a
// buffer, or writes a buffer to a file on a server, in the caller's thread.
#pragma once
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <span>

// Error codes the callers turn into their messages.
enum : int {
    TFTP_E_NONE = 0,
    TFTP_E_SERVER = 5,      // the server sent an ERROR packet
    TFTP_E_TIMEOUT = 8,
    TFTP_E_SOCKET = 9,      // socket, bind, send or receive failed
    TFTP_E_UNEXPECTED = 11, // an unexpected or malformed packet
    TFTP_E_TOO_BIG = 12,    // the file does not fit the buffer
};

constexpr int TFTP_BLOCK = 512;
constexpr uint16_t TFTP_PUT_FIRST_PORT = 7800;  // local port of the first write

// The server's TFTP port (69) at `addr` (network order).
inline sockaddr_in tftp_server(uint32_t addr) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(69);
    sa.sin_addr.s_addr = addr;
    return sa;
}

// Each wait for the peer lasts 5 s of firmware time; a transfer gives up
// after TFTP_TRIES waits in a row without progress (25 s), as usual TFTP
// clients do (a read request is not repeated: unanswered, it fails after
// the first wait). A packet that moves nothing on (a repeated block, a
// stale acknowledgement) does not make a wait longer.
constexpr int TFTP_TRIES = 5;

// What a transfer tells its caller besides the count: the text of the
// server's ERROR packet, and its progress while it runs.
struct tftp_report {
    char server_message[128];  // out: the server's error text ("" when none came)
    // In, optional: called (in the transfer's thread) after each block that
    // moved and after each time-out, with the bytes moved so far and the
    // time-outs in a row.
    void (*progress)(void* context, int bytes, int timeouts);
    void* context;
    // out: a packet for the wrong block ended the transfer (a DATA block
    // ahead of the one expected, an acknowledgement of a block not yet
    // sent), or kept coming until the last wait ran out.
    bool wrong_block;
    bool wrong_is_ack;      // an acknowledgement (write) rather than DATA (read)
    uint16_t block_got;     // the block number the server sent
    uint16_t block_wanted;  // the block expected (read) or sent (write)
};

// Both return the bytes moved, or -1 with *error set. The mode selector is
// always 1 (octet).
int tftp_get(const char* file, const sockaddr_in* server, uint8_t* buffer, int capacity, int mode, int* error,
             tftp_report* report = nullptr);
int tftp_put(const char* file, const sockaddr_in* server, const uint8_t* data, int length, int mode, int* error,
             tftp_report* report = nullptr);
// The cause of a failed transfer as one sentence for the user ("The TFTP
// server does not answer."), with the server's own text for its ERROR
// packet, or the wrong block a server sent instead of the one due; "" for
// TFTP_E_NONE.
void tftp_error_text(int error, const tftp_report* report, char* out, size_t capacity);
// The next write takes TFTP_PUT_FIRST_PORT again, as after power-on
// (tests of a process that runs many boards).
void tftp_reset();

// ---- packet codec
enum : uint16_t { TFTP_RRQ = 1, TFTP_WRQ = 2, TFTP_DATA = 3, TFTP_ACK = 4, TFTP_ERROR = 5 };
struct tftp_packet {
    uint16_t opcode;
    uint16_t block;                 // DATA and ACK; the error code of ERROR
    std::span<const uint8_t> data;  // DATA's payload
};
// Reads a received packet; false when it is too short for its opcode's
// fields (DATA and ACK need 4 bytes, ERROR 4) or DATA carries more than a
// block.
bool tftp_packet_parse(std::span<const uint8_t> bytes, tftp_packet* out);
