// The outgoing telnet session: a connection from the switch to port 23 of
// another host, tied to the console of the session that asked for it. The
// calling thread receives and prints; thread "handleconsole" sends the
// user's keys. Only ECHO and SUPPRESS-GO-AHEAD are tracked.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int TELNETC_BUF = 128;

// One session's record (each session has its own).
struct telnetc_state {
    int sock = -1;
    uint8_t rx[TELNETC_BUF] = {};
    uint8_t parse = 0;     // receive parser state 0-5
    uint8_t pending = 0;   // WILL, WONT, DO or DONT awaiting its option byte
    uint8_t flags = 0;     // bit 0: the remote host echoes; bit 1: SGA agreed
    uint8_t reply[TELNETC_BUF] = {};
    uint16_t reply_len = 0;
    // Where replies go (the socket when null); tests and the fuzz target
    // catch them.
    void (*send_fn)(telnetc_state* st, const uint8_t* bytes, size_t len) = nullptr;
};

// Runs a session to the dotted IPv4 address until the remote host closes
// or stays silent for 300 s; the relay thread has ended when it returns.
void telnetc_run(const char* address);

// The receive parser over the first n bytes of st->rx: compacts the data
// in place and returns how many data bytes lead the buffer; option answers
// are queued and sent at the end of the block. A command cut at the end of
// a block goes on in the next one.
int telnetc_rx_process(telnetc_state* st, int n);
