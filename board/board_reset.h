// The board reset through the backplane watchdog.
#pragma once

void board_reset();
