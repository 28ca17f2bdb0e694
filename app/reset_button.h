// The front-panel reset button: a short press restarts the board, a press
// held through 21 polls (about ten seconds) restores and saves the factory
// defaults first. The DHCP client keeps its lease in its own thread: this
// one only watches the button.
#pragma once
#include <cstdint>

constexpr uint32_t RESET_BUTTON_GPIO_IN = 0xb8000060u;
constexpr uint32_t RESET_BUTTON_MASK = 0x40;   // GPIO input bit 6, 0 = pressed
constexpr int RESET_BUTTON_HOLD_POLLS = 21;
constexpr uint32_t RESET_BUTTON_POLL_US = 500000;

enum : int {
    RESET_BUTTON_NONE = 0,
    RESET_BUTTON_RELEASED = 1,
    RESET_BUTTON_HELD = 2,
};

void reset_button_start();
int reset_button_poll();
// Acts on a poll result: the messages, the restore and save of a long
// press, and the board reset.
void reset_button_act(int result);
// Forgets a press in progress (tests: a fresh board in one process).
void reset_button_counter_clear();
