// The firmware's start-up in this process, as switchfw's main and "Main
// App" run it, up to the main loop (the board and its front ports are the
// caller's). Kept apart: the platform's network headers clash with the
// host's.
#pragma once

namespace fwtest {
void firmware_boot();
}
