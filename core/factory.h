// The factory block: name=value texts written once per switch in
// production (above all "macaddr"), at offset 0x400 of the boot sector.
#pragma once
#include <cstdint>

constexpr uint32_t FCFG_OFFSET = 0x400;
constexpr uint32_t FCFG_HEADER_LEN = 6;  // magic and capacity
constexpr uint32_t FCFG_EMPTY_USED = 7;  // header and the final empty text

struct fcfg_tuple {
    char* name;
    char* value;
    fcfg_tuple* next;
};

struct fcfg_block {
    fcfg_tuple* head;  // in file order
    uint32_t used;
    uint16_t capacity;
};

typedef int (*fcfg_print_fn)(const char* fmt, ...);

fcfg_block* fcfg_open();
const char* fcfg_get(fcfg_block* block, const char* name);
int fcfg_set(fcfg_block* block, const char* name, const char* value);
void fcfg_clear(fcfg_block* block);
uint32_t fcfg_length(fcfg_block* block);
void fcfg_print(fcfg_block* block, fcfg_print_fn print);
int fcfg_close(fcfg_block* block, int commit);
int fcfg_commit(fcfg_block* block);
