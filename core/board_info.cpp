/*
 * Defines the single board_info object, zeroed until something fills it.
 */
#include "core/board_info.h"

board_info_t board_info;
