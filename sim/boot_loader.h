// The boot loader stand-in: before the board starts it looks for an
// upgraded firmware image in the flash file and, when it holds a valid one
// (gzip header with the product's name and tag, a member that inflates to
// its CRC-32 and length), unpacks it into the state folder and executes it
// with the same arguments. Without one the firmware built into this
// program starts, as on a board that was never upgraded.
#pragma once
#include <string>
#include <vector>

namespace sim {

// Returns only when the built-in firmware is to start (no image, the image
// is the one this process already is, or it cannot be executed).
void boot_loader_run(const std::string& state_dir, const std::vector<std::string>& argv);

}  // namespace sim
