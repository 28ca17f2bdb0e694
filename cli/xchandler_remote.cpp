// The commands of the remote services: configure "ssh" and "https", global
// "telnet" (the outgoing session) and configure "user password", with the
// running-configuration generators of the first two.
#include <cstring>

#include "cli/cli.h"
#include "cli/console_channel.h"
#include "cli/line_edit.h"
#include "cli/telnetc.h"
#include "cli/xcmd_tree.h"
#include "core/settings.h"
#include "core/settings_holders.h"
#include "netservices/login.h"

namespace {

constexpr int PASSWD_LINE_SIZE = 256;  // up to 255 characters a prompt

// A typed password; wiped when it goes out of scope.
struct passwd_line {
    char buf[PASSWD_LINE_SIZE] = {};
    ~passwd_line() {
        volatile char* p = buf;
        for (size_t i = 0; i < sizeof buf; ++i) p[i] = 0;
    }
    // The text without its leading tabs.
    const char* text() const {
        const char* p = buf;
        while (*p == '\t') ++p;
        return p;
    }
};


// The prompt, then a masked line: 1 with it, 0 when the input ended (Ctrl-D
// or the end of a remote session; on the serial line Ctrl-D is ignored).
int ask(const char* prompt, passwd_line& line) {
    cons_chan_write(prompt, std::strlen(prompt));
    return cli_passwd_read_line(line.buf, sizeof line.buf, 1);
}

}  // namespace

int xchandler_configure_ssh(int id, xcmd_ctx*) {
    switch (id) {
    case 42: sshd_enable_set(1); return 0;
    case 136: sshd_enable_set(0); return 0;
    case 24:
        switch (sshd_hostkey_regenerate()) {
        case 1: xc_say("There's a connection(s) held, can not change the key!"); break;
        case 2: xc_say("Failed to manually generate host key!"); break;
        default: break;
        }
        return 0;
    default: return XCMD_E_ACTION_ID;
    }
}

// Both states have their line: a restore starts from the factory setting
// (on), so a switch without its "ssh disable" would come back with SSH on.
int xcgen_configure_ssh(int id, int, xcmd_ctx*) {
    const bool on = sshd_enable_get() == 1;
    return id == (on ? 42 : 136) ? GEN_LINE_END : GEN_END;
}

int xchandler_configure_https(int id, xcmd_ctx*) {
    if (id != 111 && id != 43) return XCMD_E_ACTION_ID;
    const uint32_t want = id == 111 ? 1 : 0;
    if ((httpd_https_get() != 0) == (want != 0)) return 0;
    httpd_https_set(want);
    xc_say("Please save configuration and reboot the switch!");
    return 0;
}

// HTTPS is off in the factory settings: its enable line is all a restore needs.
int xcgen_configure_https(int id, int, xcmd_ctx*) {
    return id == 111 && httpd_https_get() == 1 ? GEN_LINE_END : GEN_END;
}

int xchandler_global_telnet(int id, xcmd_ctx* ctx) {
    if (id != 60) return XCMD_E_ACTION_ID;
    char address[16] = {};
    int r = xcmd_arg_get(ctx, 0, address);
    if (r) return r;
    cons_printf("telnetc ip is %s \n", address);
    telnetc_run(address);
    return 0;
}

int xchandler_configure_user(int id, xcmd_ctx*) {
    if (id != 126) return XCMD_E_ACTION_ID;
    passwd_line old_pw, new_pw, confirm;
    if (!ask("Old Password: ", old_pw)) return 0;
    if (!net_util_password_check(old_pw.text())) {
        xc_say("Incorrect old password!");
        return 0;
    }
    if (!ask("New Password: ", new_pw)) return 0;
    if (int(std::strlen(new_pw.text())) > LOGIN_TEXT_MAX) {
        cons_printf("Password cannot exceed %d characters!\n", LOGIN_TEXT_MAX);
        return 0;
    }
    if (!ask("Confirm New Password: ", confirm)) return 0;
    if (std::strcmp(new_pw.text(), confirm.text()) != 0) {
        xc_say("New password unmatched!");
        return 0;
    }
    if (net_util_password_set(new_pw.text()) && settings_save_item("password") != 1)
        xc_say("Warning :The new password is in use but was not saved!");
    return 0;
}

int xcgen_configure_user(int, int, xcmd_ctx*) { return GEN_END; }
