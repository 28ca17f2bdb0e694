// The storm-control mode: a plain value for the web storm page, the
// command line and the "rate" item; this manager gives it no meaning.
// Atomic: the web, console and settings threads read and write it apart.
#include <atomic>

#include "managers/system_name.h"

namespace {
std::atomic<int> g_storm_mode{0};
}  // namespace

void storm_mode_init() { g_storm_mode.store(0); }

int storm_mode_set(int mode) {
    g_storm_mode.store(mode);
    return 0;
}

int storm_mode_get(int* mode) {
    *mode = g_storm_mode.load();
    return 0;
}
