// The storm-control mode: a plain value for the web storm page, the
// command line and the "rate" item; this manager gives it no meaning.
#include "managers/system_name.h"

namespace {
int g_storm_mode = 0;
}  // namespace

void storm_mode_init() { g_storm_mode = 0; }

int storm_mode_set(int mode) {
    g_storm_mode = mode;
    return 0;
}

int storm_mode_get(int* mode) {
    *mode = g_storm_mode;
    return 0;
}
