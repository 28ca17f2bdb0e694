// `switchfw --chip-dump FILE`: writes the switch chip's register dump to
// FILE on SIGUSR1, and on SIGTERM/SIGINT before the process ends with that
// signal. One service runs at a time.
#pragma once
#include <string>

namespace sim {

class SwitchChip;

// Whether a dump can be written to path (written aside as path.tmp and
// renamed into place): tried once at start, so that a bad path is refused
// then and not found out only at the end. False with the reason in *error.
bool chip_dump_path_check(const std::string& path, std::string* error);
// Starts the signal watcher; false when the signals cannot be taken.
bool chip_dump_start(SwitchChip* chip, const std::string& path);
// Stops it (the board's end); harmless when none runs.
void chip_dump_stop();

}  // namespace sim
