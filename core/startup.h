// The firmware's entry point, called once the board is up.
#pragma once

void cyg_user_start();
