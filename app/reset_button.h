// The front-panel reset button: a short press restarts the board, a press
// held through 21 polls (about ten seconds) restores and saves the factory
// defaults first. The same thread renews the DHCP address of "eth1".
#pragma once
#include <cstdint>

constexpr uint32_t RESET_BUTTON_GPIO_IN = 0xb8000060u;
constexpr uint32_t RESET_BUTTON_MASK = 0x40;   // GPIO input bit 6, 0 = pressed
constexpr int RESET_BUTTON_HOLD_POLLS = 21;
constexpr uint32_t RESET_BUTTON_POLL_US = 500000;
// The shortest time between two DHCP renewals, whatever the lease.
constexpr uint32_t RESET_BUTTON_RENEW_MIN_S = 60;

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
// Whether the DHCP address of "eth1", in the given address mode, is due
// for renewal at the given tick count.
bool reset_button_dhcp_due(uint32_t now_ticks, int mode);
// One DHCP renewal check of "eth1" at the given tick count: a due lease is
// renewed in place, or, when the server does not renew it, got anew.
void reset_button_dhcp_check(uint32_t now_ticks);
