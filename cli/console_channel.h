// The console channel: per-thread redirection of console input and output
// to a session's socket (the console logger reaches it through the logger
// hooks the application layer registers).
#pragma once

int cons_get_thread_socket();  // -1: the serial line
void cons_clear_thread_socket();
void cons_set_thread_socket(int sock);
