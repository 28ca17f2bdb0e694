// The diagnostic shell: a small command loop on the console for debugging.
// Its first act is the product's own console hook; when that returns, the
// shell reads commands until "exit" or the end of input.
#pragma once
#include <cstdint>

typedef void (*diag_platform_shell_t)();
typedef int (*diag_cmd_fn)(int argc, char** argv);

constexpr int DIAG_CMD_MAX = 16;

void diag_platform_shell_set(diag_platform_shell_t hook);
void diag_init();
// Adds a command (name and one-line help); 0, or -1 when the table is full.
int diag_cmd_register(const char* name, const char* help, diag_cmd_fn fn);
int var_set_integer(const char* name, int value, int local, int export_);
// The shell variable's value, or `def` when it is not set.
int var_get_integer(const char* name, int def);
// Runs the command loop; returns when the user leaves it.
int sh_process(int unit, const char* prompt, int interactive);
