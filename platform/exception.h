// CPU exceptions as the kernel presents them: one handler per exception
// number for code that expects a fault (a probe of a bus that may not
// answer), and the board's default handler (platform/board.h hook) for
// every other exception.
#pragma once
#include <cstdint>

#include "platform/board.h"
#include "platform/kernel.h"

typedef int cyg_code_t;
typedef void cyg_exception_handler_t(cyg_addrword_t data, cyg_code_t exception_number, cyg_addrword_t info);

// What the handler gets as `info`: a pointer to the registers saved at the
// exception. A handler that resumes after a faulting load advances pc by 4.
struct plat_saved_regs {
    uint32_t pc;
    uint32_t cause;
    uint32_t badvr;
    uint32_t sr;
};

void cyg_exception_set_handler(cyg_code_t exception_number, cyg_exception_handler_t* new_handler,
                               cyg_addrword_t new_data, cyg_exception_handler_t** old_handler,
                               cyg_addrword_t* old_data);
void cyg_exception_clear_handler(cyg_code_t exception_number);

// Raises exception `code` at `vaddr` in the calling thread: the handler set
// for that number runs and execution continues; without one the board's
// exception hook runs (which resets the board).
void plat_raise_exception(int code, uint32_t vaddr);
