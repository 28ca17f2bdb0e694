// The switch SDK's application support layer: the property list from
// "config.bcm", console and log-file printing with debug flags that also
// feed the log core, line input for the diagnostic shell, and file access
// on the flash-backed RAM file store with every change written back.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "platform/fileio.h"

// ---- properties
struct sal_config_entry {
    sal_config_entry* next;
    char* name;
    char* value;
    uint16_t line;  // line in the file; 0 for an entry not read from it
    uint16_t hash;
};
uint16_t sal_config_hash(const char* name);
void sal_config_defaults_set();
int sal_config_file_set(const char* file, const char* tmpfile);
int sal_config_refresh();
const char* sal_config_get(const char* name);
int sal_config_get_next(char** name, char** value);
int sal_config_set(const char* name, const char* value);
int sal_config_flush();
void sal_config_show();

// ---- printing
int sal_console_vprintf(const char* fmt, va_list ap) __attribute__((format(printf, 1, 0)));
int sal_console_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int sal_console_cprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int sal_vprintf(const char* fmt, va_list ap) __attribute__((format(printf, 1, 0)));
int sal_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int sal_console_enable_set(int on);
// Start-up lines on the serial console (stdout): a thread that prints the
// head of a line and finishes it later ("Init sshd..." before its listener
// reports) marks it open; a message that must stand on a line of its own
// calls sal_console_line_start first, which ends an open line. Callers hold
// the stdout lock (flockfile) across the mark or the start and their own
// print, so that no other line slips in between.
void sal_console_line_open(bool open);
void sal_console_line_start();
int sal_console_enable_get();
int sal_logfile_open(const char* name, int append);
int sal_logfile_close();
int sal_logfile_enable(int on);
int sal_logfile_active();
const char* sal_logfile_name_get();
int sal_logfile_vprintf(const char* fmt, va_list ap) __attribute__((format(printf, 1, 0)));
int sal_logfile_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

constexpr uint32_t SAL_DEBUG_ERR = 0x00200000;
constexpr uint32_t SAL_DEBUG_WARN = 0x08000000;
constexpr uint32_t SAL_DEBUG_DEFAULT = SAL_DEBUG_ERR | SAL_DEBUG_WARN;
uint32_t sal_debug_flags_set(uint32_t word);
uint32_t sal_debug_flags_add(uint32_t bits);
uint32_t sal_debug_flags_get();
int sal_debug_check(uint32_t mask);
void sal_debug_vprintf(uint32_t flags, const char* fmt, va_list ap) __attribute__((format(printf, 2, 0)));
void sal_debugf(uint32_t flags, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// ---- line input (the console's standard input)
char* sal_readline(const char* prompt, char* buf, int size, const char* def);
int sal_readchar(const char* prompt);

// ---- files
typedef fio_dir sal_dir_t;
typedef fio_dirent sal_dirent_t;
FILE* sal_fopen(const char* name, const char* mode);
int sal_fclose(FILE* f);
int sal_open(const char* name, int flags);
int sal_close(int fd);
int sal_remove(const char* name);
int sal_rename(const char* from, const char* to);
int sal_mkdir(const char* name);
int sal_rmdir(const char* name);
sal_dir_t* sal_opendir(const char* name);
sal_dirent_t* sal_readdir(sal_dir_t* d);
int sal_closedir(sal_dir_t* d);
int sal_ls(const char* name, const char* flags);
int sal_cd(const char* path);
char* sal_getcwd(char* buf, int size);
int sal_homedir_set(const char* path);
char* sal_homedir_get(char* buf, int size);
// Expands a name as the file operations do; -1 when it does not fit.
int sal_expand_file(const char* name, char* out, int size);
int sal_flash_init();
int sal_flash_sync();
int sal_flash_boot();

// ---- memory and platform
void sal_dcache_flush(void* addr, int len);
void sal_dcache_invalidate(void* addr, int len);
uint32_t sal_mem_read32(int unit, uint32_t addr);
uint16_t sal_mem_read16(int unit, uint32_t addr);
uint8_t sal_mem_read8(int unit, uint32_t addr);
int sal_strcasecmp(const char* a, const char* b);
int sal_strncasecmp(const char* a, const char* b, size_t n);
int sal_rand();
void sal_srand(unsigned seed);
int sal_date_set(void* val);
int sal_date_get(void* val);
int sal_addr_probe();

int sal_appl_init();
