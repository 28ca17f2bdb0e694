// The firmware's start in a test process, on the board the test made.
#pragma once

void firmware_boot_in_process();
