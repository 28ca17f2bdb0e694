// The "reset_button" thread.
#include "app/reset_button.h"

#include <cstdio>

#include "board/board_init.h"
#include "core/log.h"
#include "core/sal.h"
#include "core/settings.h"
#include "platform/hw.h"

namespace {

// Consecutive polls that saw the button down; between polls it stays in 0 to 20.
int32_t press_count = 0;

void reset_button_thread(void*) {
    for (;;) {
        int r = reset_button_poll();
        if (r != RESET_BUTTON_NONE) {
            reset_button_act(r);
            // The watchdog takes the board down; nothing more runs here.
            for (;;) sal_sleep(1);
        }
        sal_usleep(RESET_BUTTON_POLL_US);
    }
}

}  // namespace

int reset_button_poll() {
    bool pressed = (hw_read32(RESET_BUTTON_GPIO_IN) & RESET_BUTTON_MASK) == 0;
    if (pressed) {
        // The count rises before the test, so the 21st pressed poll in a row answers HELD, 20
        // intervals of 0.5 s (10 s) after the first and while the button is still down.
        if (++press_count >= RESET_BUTTON_HOLD_POLLS) {
            // Zeroed so that the coming release is not also reported as a short press.
            press_count = 0;
            return RESET_BUTTON_HELD;
        }
        return RESET_BUTTON_NONE;
    }
    // A short press is known only at release, after 1 to 20 pressed polls; one that falls between
    // two polls goes unseen.
    if (press_count > 0) {
        press_count = 0;
        return RESET_BUTTON_RELEASED;
    }
    return RESET_BUTTON_NONE;
}

void reset_button_counter_clear() { press_count = 0; }

void reset_button_act(int result) {
    if (result == RESET_BUTTON_RELEASED) {
        std::printf("Reset button is pressed, system is going to reboot!\n");
    } else if (result == RESET_BUTTON_HELD) {
        std::printf("Reset button is pressed, system is going to restore default configuration...\n");
        std::fflush(stdout);
        settings_factory_restore_all();
        // Saved before the reset, so that the next start loads the defaults.
        settings_save_all();
        std::printf("Restore default configuration completely.\n");
        std::printf("Now system is going to reboot ...\n");
    } else {
        return;
    }
    std::fflush(stdout);
    board_reset();
}

void reset_button_start() {
    sal_thread_t t = sal_thread_create("reset_button", 16384, 128, reset_button_thread, nullptr);
    if (t == SAL_THREAD_ERROR) log_text(LOG_LEVEL_WARNING, 49, "Init: failed on creating reset_button thread.\n");
}
