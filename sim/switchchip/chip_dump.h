// `switchfw --chip-dump FILE`: writes the switch chip's register dump to
// FILE on SIGUSR1, and on SIGTERM/SIGINT before the process ends with that
// signal. One service runs at a time.
#pragma once
#include <string>

namespace sim {

class SwitchChip;

// Starts the signal watcher; false when the signals cannot be taken.
bool chip_dump_start(SwitchChip* chip, const std::string& path);
// Stops it (the board's end); harmless when none runs.
void chip_dump_stop();

}  // namespace sim
