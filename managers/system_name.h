// The switch-wide storm-control mode value and the system name, location
// and contact texts with their settings items.
#pragma once
#include <cstdint>

#include "core/settings.h"

// Room of each text: at most this many characters and a terminator.
constexpr int SYSTEM_TEXT_MAX = 255;

void storm_mode_init();
int storm_mode_set(int mode);
int storm_mode_get(int* mode);

// Copy the text into a buffer of at least SYSTEM_TEXT_MAX + 1 bytes; 1.
int sysname_get(char* buf);
int syslocate_get(char* buf);
int syscontact_get(char* buf);
// Replace the text and save its item: 1; 0 for a text longer than
// SYSTEM_TEXT_MAX characters, which changes nothing; -1 when the text is
// in use but its item could not be saved.
int sysname_set(const char* text);
int syslocate_set(const char* text);
int syscontact_set(const char* text);

int sysname_serializer(int op, const serialize_access* access);
int syslocate_serializer(int op, const serialize_access* access);
int syscontact_serializer(int op, const serialize_access* access);
