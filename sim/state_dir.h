// The board's state folder: made on first use and held by one switchfw at a
// time (an flock on the folder), so two boards never share one flash file.
#pragma once
#include <string>

namespace sim {

// Creates the folder when missing, locks it for this process and checks
// that a flash file already in it can be written. False with a one-line
// message (the folder cannot be made, another switchfw holds it, the flash
// file is read-only).
bool state_dir_prepare(const std::string& dir, std::string* error);

// The board restarts by executing itself again: the lock is handed on to
// the new image instead of being dropped and taken again, and it is the one
// descriptor above standard error that the new image gets (any other would
// hold a socket or port the new image opens again).
void state_dir_prepare_exec();

}  // namespace sim
