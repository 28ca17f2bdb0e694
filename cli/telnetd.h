// The telnet server on TCP port 23 (through plat_listen_port): one listener
// thread "telnetd" and one thread "telnet client" per session.
#pragma once

// Logs "telnet daemon inited" and starts the listener unless it runs.
void telnetd_start();
// Closes the listening socket, which ends the listener; sessions go on.
void telnetd_stop();

// One session on an accepted socket (the thread's argument).
void telnetd_client_thread(void* sock);
// The session's one login attempt: 1 when the user is in.
int telnetd_login();
// A line into buffer (size bytes, n characters already there, echoed
// first): the buffer at CR, null when the input ended. Only printable
// characters are kept, at most size - 1; mask echoes '*'.
char* telnetd_read_line(char* buffer, int size, int n, int mask);
// One character: 1 with it, 0 when the attempt yielded none.
int telnetd_getc(char* c);
