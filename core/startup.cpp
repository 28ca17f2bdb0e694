/*
 * Prints one line to standard output at the firmware's entry.
 */
#include "core/startup.h"

#include <cstdio>

void cyg_user_start() { std::printf("switchfw: firmware entry\n"); }
