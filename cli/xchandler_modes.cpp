// The ways in and out of the three modes: global "configuration", "exit",
// "logout" and "help"; configure "exit" and "interface" with the interface
// record; interface "exit" and "interface".
#include <cstdio>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xcmd_tree.h"
#include "core/board_info.h"
#include "core/sal.h"

namespace {

// A port name argument; prints the warning and answers 0 when it names none.
int fetch_port(xcmd_ctx* ctx, int* port) {
    char* text = nullptr;
    int r = xcmd_arg_get(ctx, 0, &text);
    if (r) return r;
    *port = xc_uport_from_string(text);
    if (*port == 0) cons_printf("Warning : Invalid input, please input 1-%d,g1-g2!\n", board_info.uport_count - 2);
    return 0;
}

int* iface_int(xcmd_ctx* ctx, int key) {
    if (xcmd_pcmem_size(ctx->s.mem, key) < int(sizeof(int))) return nullptr;
    return static_cast<int*>(xcmd_pcmem_lookup(ctx->s.mem, key));
}

}  // namespace

int xc_iface_port(xcmd_ctx* ctx) {
    int* p = ctx ? iface_int(ctx, XC_PCMEM_IFACE_PORT) : nullptr;
    return p ? *p : 0;
}

int xchandler_global_configuration(int id, xcmd_ctx* ctx) {
    if (id != 78) return XCMD_E_ACTION_ID;
    return xcmd_nested_mode("Switch(Config)# ", ctx);
}

int xchandler_global_exit(int id, xcmd_ctx*) { return id == 19 ? XCMD_LEAVE : XCMD_E_ACTION_ID; }
int xchandler_global_logout(int id, xcmd_ctx*) { return id == 32 ? XCMD_END : XCMD_E_ACTION_ID; }

int xchandler_global_help(int id, xcmd_ctx*) {
    if (id != 30) return XCMD_E_ACTION_ID;
    const xcmd_alt_desc* top = xcmd_global_top();
    for (int i = 0; i < top->count; ++i) {
        auto k = static_cast<const xcmd_kwf_desc*>(top->pairs[i].desc);
        cons_printf("  %-20s", k->keyword);
        if (k->help) cons_printf("%s", k->help);
        cons_chan_putc('\n');
    }
    cons_chan_putc('\n');
    return 0;
}

int xchandler_configure_exit(int id, xcmd_ctx*) { return id == 74 ? XCMD_LEAVE : XCMD_E_ACTION_ID; }

int xchandler_configure_interface(int id, xcmd_ctx* ctx) {
    if (id != 154) return XCMD_E_ACTION_ID;
    int port = 0;
    int r = fetch_port(ctx, &port);
    if (r || port == 0) return r;
    auto* cur = static_cast<int*>(xcmd_pcmem(ctx, XC_PCMEM_IFACE_PORT, sizeof(int)));
    auto* leave = static_cast<int*>(xcmd_pcmem(ctx, XC_PCMEM_IFACE_LEAVE, sizeof(int)));
    if (!cur || !leave) {
        xcmd_pcmem_remove(ctx->s.mem, XC_PCMEM_IFACE_PORT);
        return XCMD_E_MEMORY;
    }
    *cur = port;
    *leave = 0;
    // Interface-mode "interface" leaves the mode to come back with the new
    // port's prompt; only interface-mode "exit" sets the leave flag.
    while (*leave == 0) {
        char name[8];
        xc_uport_to_string(*cur, name);
        char prompt[40];
        std::snprintf(prompt, sizeof prompt, "Switch(Interface %s)# ", name);
        r = xcmd_nested_mode(prompt, ctx);
        if (r) return r;
        // The end of the input ends every level, not only this one.
        if (ctx->s.session->input_ended) break;
        // The blocks live in the line's memory; they may have moved.
        cur = iface_int(ctx, XC_PCMEM_IFACE_PORT);
        leave = iface_int(ctx, XC_PCMEM_IFACE_LEAVE);
        if (!cur || !leave) return XCMD_E_MEMORY;
    }
    xcmd_pcmem_remove(ctx->s.mem, XC_PCMEM_IFACE_PORT);
    xcmd_pcmem_remove(ctx->s.mem, XC_PCMEM_IFACE_LEAVE);
    return 0;
}

int xchandler_interface_exit(int id, xcmd_ctx* ctx) {
    if (id != 7) return XCMD_E_ACTION_ID;
    if (int* leave = iface_int(ctx, XC_PCMEM_IFACE_LEAVE)) *leave = 1;
    return XCMD_LEAVE;
}

int xchandler_interface_interface(int id, xcmd_ctx* ctx) {
    if (id != 8) return XCMD_E_ACTION_ID;
    int port = 0;
    int r = fetch_port(ctx, &port);
    if (r) return r;
    if (port) {
        if (int* cur = iface_int(ctx, XC_PCMEM_IFACE_PORT)) *cur = port;
    }
    return XCMD_LEAVE;
}
