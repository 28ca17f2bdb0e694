// No console channel yet: every thread's console is the serial line.
#include "cli/console_channel.h"

int cons_get_thread_socket() { return -1; }
void cons_clear_thread_socket() {}
void cons_set_thread_socket(int) {}
