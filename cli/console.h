// The entry console: the small line interpreter every session starts in
// ("COMMAND> "), with the serial line's login.
#pragma once

constexpr int CONSOLE_LINE_SIZE = 256;
constexpr int CONSOLE_ARGS_MAX = 16;

typedef int (*console_cmd_fn)(int argc, char** argv);

struct console_cmd_entry {
    const char* name;
    console_cmd_fn handler;
    const char* usage;
    const char* help;
};

// 1 with an accepted line (possibly empty), 0 when the input ended.
int console_get_line(char* buffer, int size, int hidden);
// Splits the next command off *cursor (moving it past the command and its
// ';') into at most 16 words; the row its first word names, or null.
const console_cmd_entry* console_parse(char** cursor, int* argc, char** argv);
const console_cmd_entry* console_cmd_search(const char* word);
// 1 when the user is authenticated, 0 when the input ended.
int console_login();

// The commands reading the switch directly.
int cmd_show(int argc, char** argv);
int cmd_mii(int argc, char** argv);
int cmd_ping(int argc, char** argv);
