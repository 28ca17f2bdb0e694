// The console channel: every thread's character input and output, from the
// serial line or, for a session thread, from its socket. Command-line
// output of every session goes through here, and so does the standard
// output once the channel is installed.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Installs the channel once (later calls do nothing): a reader thread fills
// the serial line's receive ring from standard input, the channel's
// procedures become the platform's console table, and the standard output
// writes to the calling thread's console. Before, a thread reads the
// process's standard input itself.
void cons_init();

int cons_get_thread_socket();  // -1: the serial line; CONS_CAPTURE: a capture
void cons_clear_thread_socket();
void cons_set_thread_socket(int sock);

// A console with no keyboard, for a script (a restore): while a thread is
// attached, what it prints is kept in `text` (at most `capacity` bytes, the
// rest counted in `dropped`) and never reaches the serial line or a
// session, and every read it tries finds the input ended at once and is
// counted in `reads`. The logger's bracket (cons_clear_thread_socket, then
// cons_set_thread_socket with what cons_get_thread_socket said) prints on
// the serial line and comes back; a thread handed CONS_CAPTURE by an
// attached one writes to the same capture. One capture at a time.
struct cons_capture {
    char* text;
    size_t capacity;
    size_t used;
    size_t dropped;
    unsigned reads;
};
constexpr int CONS_CAPTURE = -2;
void cons_capture_begin(cons_capture* capture);
void cons_capture_end();
// What the capture holds and counts, taken and emptied in one step:
// `out` gets the text (NUL-terminated, cut to `size`); answers the reads.
unsigned cons_capture_take(char* out, size_t size);
// The wait limit of every socket read, in seconds (all threads; 180 at start).
void cons_set_idle_timeout(int seconds);
// The calling thread's socket reads and writes end at this time of the
// board's clock (plat_time_us) as at the idle time, and later ones at once;
// 0: no deadline. A login's limit.
void cons_set_thread_deadline(uint64_t board_us);
uint64_t cons_get_thread_deadline();
// True when the calling thread's session on its socket ended because a read
// waited out the idle time (not because the peer closed or a read failed).
bool cons_idle_ended();

// The character code a socket read delivers when its session is over: the
// peer closed, the read failed or the idle time passed.
constexpr char CONS_END_OF_SESSION = 4;

// One character within timeout_ms milliseconds (0: one look): 1 with it, 0
// when none came, -1 when the serial line's input has ended. A socket read
// that fails or waits out the idle time delivers CONS_END_OF_SESSION.
// A negative timeout waits until a character comes.
int cons_chan_getc_timeout(char* c, int timeout_ms);
// Control operation; code 7 sets the timed-read timeout (milliseconds) and
// answers the previous one. Other codes answer 0.
int cons_chan_control(int code, int arg);
// A read with the timeout that code 7 set.
int cons_chan_getc_timed(char* c);

// True once the serial line's input has ended (a socket's end is delivered
// as CONS_END_OF_SESSION instead).
bool cons_input_ended();

// Bytes of the serial line's receive ring: it holds at most this less one;
// while it is full the line's input waits where it is.
constexpr int CONS_RING_SIZE = 512;

// The telnet filter of socket input. One read attempt takes bytes from
// `get` (CONS_END_OF_SESSION when no byte can come) and sends its answers
// to option requests through `reply`: 1 with a character in *c, 0 when the
// bytes read yield none (a negotiation, a NUL).
struct cons_byte_io {
    char (*get)(void* ctx);
    void (*reply)(void* ctx, const uint8_t* bytes, size_t len);
    void* ctx;
};
int cons_telnet_read(const cons_byte_io& io, char* c);

// Every line goes out ending in CR LF: a CR is put before each LF that has
// none next to it.
void cons_chan_putc(char c);
void cons_chan_write(const char* text, size_t len);
// The bytes as they are (option answers, a remote host's relayed stream).
void cons_chan_write_raw(const char* text, size_t len);
int cons_vprintf(const char* fmt, va_list ap) __attribute__((format(printf, 1, 0)));
int cons_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// puts: the text and a newline.
void cons_puts(const char* text);

// The serial line as a raw terminal (no line editing, no echo, no output
// translation) while the entry console runs on it; the previous mode comes
// back on leave and at exit. Nothing happens when it is no terminal.
void cons_serial_raw_enter();
void cons_serial_raw_leave();
