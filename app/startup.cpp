// The start-up spine: "Main App" brings the system up step by step, loads
// the saved settings group by group and becomes the main loop; the restart
// sequence follows when the console loop ends.
#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/board_probe.h"
#include "app/reset_button.h"
#include "app/sal_platform.h"
#include "app/settings_items.h"
#include "board/bcmutils.h"
#include "chip/chip_boot.h"
#include "chip/sysconf.h"
#include "cli/cli.h"
#include "cli/console_channel.h"
#include "cli/xcmd.h"
#include "core/log.h"
#include "core/loggers.h"
#include "core/nvram.h"
#include "core/sal.h"
#include "core/sal_appl.h"
#include "core/sal_netio.h"
#include "core/sal_pci.h"
#include "core/settings.h"
#include "core/settings_holders.h"
#include "lport/bcmx.h"
#include "managers/managers.h"
#include "netservices/login.h"
#include "netservices/net_util.h"
#include "netservices/tftp.h"
#include "platform/board.h"
#include "platform/cpuload.h"
#include "platform/diag_shell.h"
#include "platform/kernel.h"
#include "protocols/dot1x/dot1x.h"
#include "protocols/framework/proto_framework.h"
#include "protocols/igmpsnoop/igmpsnoop.h"
#include "protocols/lacp/lacp.h"
#include "protocols/lldp/lldp.h"
#include "protocols/stp/stp.h"
#include "rmon/rmon.h"
#include "snmp/snmp.h"
#include "snmp/snmp_agent.h"
#include "switchapi/stg.h"
#include "switchapi/switchapi.h"
#include "web/web.h"
#include "web/web_fwcfg.h"

namespace {

constexpr int MAIN_APP_PRIO = 8;
constexpr int MAIN_APP_STACK = 65535;
constexpr int CPULOAD_PRIO = 4;
constexpr int CPULOAD_STACK = 1024;

cyg_thread main_thread_obj;
cyg_handle_t main_thread_handle;
alignas(16) uint8_t main_thread_stack[MAIN_APP_STACK];

cyg_thread cpuload_thread_obj;
cyg_handle_t cpuload_thread_handle;
alignas(16) uint8_t cpuload_thread_stack[CPULOAD_STACK];
// The meter keeps sampling into these after its thread has ended.
cyg_cpuload_t cpuload_record;
cyg_handle_t cpuload_handle;

http_service http_services[HTTP_SERVICE_ROWS];

void cpuload_thread(cyg_addrword_t) {
    uint32_t calibration = 0;
    cyg_cpuload_calibrate(&calibration);
    cyg_cpuload_create(&cpuload_record, calibration, &cpuload_handle);
    sal_thread_exit(0);
}

void main_app_entry(cyg_addrword_t arg) { app_main(uint32_t(arg)); }

void http_row(http_service* row, const char* name, uint16_t port, uint32_t tls, const url_dir* dirs) {
    *row = http_service{};
    std::snprintf(row->name, sizeof row->name, "%s", name);
    row->port = port;
    row->tls = tls;
    row->dirs = dirs;
}

// Debug commands of the diagnostic shell.
int shell_log(int, char**) {
    logger* l = ram_logger_get();
    if (!l || !l->info || !l->read) return -1;
    uint32_t first = 0;
    int count = l->info(&first, l);
    char text[LOG_TEXT_MAX + 1];
    for (int i = 0; i < count; ++i) {
        log_record rec{};
        rec.seq = first + uint32_t(i);
        if (l->read(&rec, text, sizeof text, l) < 0) continue;
        std::printf("%u %s %s: %s\n", unsigned(rec.seq), log_level_name(rec.level), log_module_name(rec.module), text);
    }
    return 0;
}

int shell_nvram(int argc, char** argv) {
    if (argc == 1) {
        char report[768];
        int r = nvram_report(report, sizeof report);
        std::printf("%s", report);
        return r ? -1 : 0;
    }
    if (argc != 2) {
        std::printf("usage: nvram [NAME]\n");
        return -1;
    }
    const char* v = nvram_get(argv[1]);
    std::printf("%s=%s\n", argv[1], v ? v : "(not set)");
    return 0;
}

// "pci": the devices on the bus; "pci DEV": one device's configuration header.
int shell_pci(int argc, char** argv) {
    if (argc == 1) {
        sal_pci_probe_show();
        return 0;
    }
    char* end = nullptr;
    const unsigned long dev = argc == 2 ? std::strtoul(argv[1], &end, 0) : 32;
    if (argc != 2 || !end || *end || end == argv[1] || dev > 31) {
        std::printf("usage: pci [DEVICE 0-31]\n");
        return -1;
    }
    const sal_pci_dev_t d{0, static_cast<uint32_t>(dev), 0};
    sal_pci_config_show(&d);
    return 0;
}

// The application support layer's "host:file" names read through the TFTP
// client, as "copy" does.
int netio_tftp_get(const char* file, uint32_t server, uint8_t* buf, int capacity) {
    const sockaddr_in sa = tftp_server(server);
    int error = 0;
    return tftp_get(file, &sa, buf, capacity, 1, &error);
}

}  // namespace

void cyg_user_start() {
    cyg_thread_create(MAIN_APP_PRIO, main_app_entry, 0, "Main App", main_thread_stack, sizeof main_thread_stack,
                      &main_thread_handle, &main_thread_obj);
    // Without it nothing starts. switchfw's start has already ended the
    // process (plat_start_needs_threads); any other caller is told here.
    if (!main_thread_handle) std::printf("ERROR: Failed to create the Main App thread\n");
    cyg_thread_resume(main_thread_handle);
}

void app_for_each_boot_group(int (*op)(uint32_t groups)) {
    for (uint32_t g : settings_load_order) op(g);
}

void cpuload_start() {
    cyg_thread_create(CPULOAD_PRIO, cpuload_thread, 0, "cpuload", cpuload_thread_stack, sizeof cpuload_thread_stack,
                      &cpuload_thread_handle, &cpuload_thread_obj);
    // Without it the load figures stay at zero; nothing else depends on it.
    if (!cpuload_thread_handle) log_text(LOG_LEVEL_ERROR, LOG_MODULE_SYSTEM, "Failed to create the cpuload thread!");
    cyg_thread_resume(cpuload_thread_handle);
}

int app_soc_attach() {
    // The chip layer sits below the switch API, so system_init reaches the
    // switch API's unit init through this hook.
    system_init_register_bcm_init(bcm_init);
    sysconf_init();
    if (sysconf_probe() < 0) std::printf("ERROR: PCI SOC device probe failed\n");
    for (int u = 0; u < soc_boot_probed_count(); ++u) {
        std::printf("Attaching SOC unit %d... ", u);
        if (sysconf_attach(u) < 0) std::printf("ERROR: SOC unit %d attach failed\n", u);
    }
    int units = soc_boot_attached_count();
    if (units <= 0) {
        std::printf("No attached units.\n");
        return 0;
    }
    for (int u = 0; u < units; ++u) {
        system_init(u);
        soc_boot_ports ports;
        if (soc_boot_ports_get(u, &ports) == 0) {
            for (int p = 0; p < 64; ++p) {
                if (!soc_boot_bmp_test(ports.port_bmp, p)) continue;
                bool cpu_or_hg = soc_boot_bmp_test(ports.cpu_bmp, p) || soc_boot_bmp_test(ports.hg_bmp, p);
                bcm_port_stp_set(u, p, cpu_or_hg ? BCM_STG_STP_FORWARD : BCM_STG_STP_DISABLE);
            }
        }
        bcm_stk_my_modid_set(u, u);
        if (bcmx_unit_attach(u) < 0) std::printf("ERROR: BCMX unit %d attach failed\n", u);
    }
    return 0;
}

void app_snmp_agent_start() {
    std::printf("\n snmp agent init!\n");
    cyg_net_snmp_init();
}

void app_pvid_init() { portmgr_pvid_init(); }

void app_igmpsnoop_start() {
    igmpsnoop_init();
    // The relay's port sets follow the spanning tree and the trunks through
    // IGMP snooping's helpers, which sit in a layer above the relay.
    static constexpr dhcprelay_portset_ops relay_ops = {igmpsnoop_drop_blocked_ports, igmpsnoop_trunk_reduce};
    dhcprelay_portset_ops_set(&relay_ops);
}

int app_http_services_build(http_service* rows) {
    if (httpd_https_get() == 1) {
        http_row(&rows[0], "WEB-PLAIN", 80, 0, http_dirs_redirect);
        http_row(&rows[1], "WEB-SSL", 443, 1, http_dirs_full);
    } else {
        http_row(&rows[0], "WEB", 80, 0, http_dirs_full);
        rows[1] = http_service{};
    }
    rows[2] = http_service{};
    rows[3] = http_service{};
    uint32_t web_on = 0;
    httpd_enable_get(&web_on);
    return web_on ? 1 : 0;
}

namespace {
// The command line's configuration restore posts its deferred jobs on the
// web's job thread (the two interfaces do not link each other).
void* app_job_add(uint32_t interval, cli_job_fn fn, void* arg) { return httpd_timer_add(interval, fn, arg); }
constexpr cli_job_calls app_job_calls = {app_job_add, httpd_timer_remove};
// A refused web login is an authenticationFailure of the agent's, sent
// through the one station list and filter every trap passes.
void app_web_auth_failure_trap(uint32_t client) { snmpmgr_auth_failure_trap_send(client); }
// The web's firmware and configuration pages use the command line's
// configuration text and restore script, so both interfaces give the same.
void app_web_console_write(const char* text) { cons_printf("%s", text); }
constexpr web_fwcfg_calls app_fwcfg_calls = {xcmd_build_running_config, xcmd_restore_config,
                                             xcmd_restore_address_move, app_web_console_write};
// The system pages switch SSH and restart the board through these.
constexpr web_system_calls app_web_system_calls = {sshd_enable_get, sshd_enable_set, sshd_hostkey_regenerate,
                                                   app_restart, sal_reboot};
}  // namespace

void app_web_start() {
    web_auth_failure_trap_set(app_web_auth_failure_trap);
    web_fwcfg_calls_set(&app_fwcfg_calls);
    web_system_calls_set(&app_web_system_calls);
    // The service table depends on the web item, so it is loaded first.
    settings_load_item("httpd");
    if (!app_http_services_build(http_services)) return;
    httpd_init(http_services);
    // Only a running web server has the job thread that the command line's
    // restore may use.
    cli_job_calls_set(&app_job_calls);
}

namespace {
// The services in their start order; each runs after the previous returns.
constexpr app_service_step service_steps[] = {
    {"portmgr_init", portmgr_init},
    {"vyx_vlanmgr_init", vyx_vlanmgr_init},
    {"fdbmgr_init", fdbmgr_init},
    {"igmpsnoop_init", app_igmpsnoop_start},
    {"trunkmgr_init", trunkmgr_init},
    {"httpd_init", app_web_start},
    {"cyg_net_snmp_init", app_snmp_agent_start},
    {"snmpprov_mib2_init", snmpprov_mib2_init},
    {"snmpprov_bridge_register", snmpprov_bridge_register},
    {"snmpprov_lldp_register", snmpprov_lldp_register},
    {"snmpmgr_init", snmpmgr_init},
    {"rmon_init", rmon_init},
    {"FE_ProtoSupInit", FE_ProtoSupInit},
    {"FE_LamInit", FE_LamInit},
    {"FE_LamRestoreConfig", FE_LamRestoreConfig},
    {"FE_LLDP_Init", FE_LLDP_Init},
    {"telnetd_start", telnetd_start},
    {"portmgr_pvid_init", app_pvid_init},
    {"storm_mode_init", storm_mode_init},
    {"qosmgr_init", qosmgr_init},
    {"FE_UPNP_Init", FE_UPNP_Init},
    {"FE_Dot1X_Init", FE_Dot1X_Init},
    {"FE_Rstp_ModuleInit", FE_Rstp_ModuleInit},
    {"FE_Mstp_ModuleInit", FE_Mstp_ModuleInit},
    {"FE_ProtoSupForwardAllPorts", FE_ProtoSupForwardAllPorts},
    {"reset_button_start", reset_button_start},
    {"sshd_start", sshd_start},
};

// The management address for syslog: "eth1", or "eth0" while "eth1" is
// not usable; nothing while the interfaces cannot be told.
void mgmt_address(char* out, size_t size) {
    net_if_info info{};
    if (net_util_if_info_get("eth1", &info, 0) < 0 || info.state < 2) {
        info = net_if_info{};
        if (net_util_if_info_get("eth0", &info, 0) < 0) info = net_if_info{};
    }
    std::snprintf(out, size, "%.15s", info.ipaddr);
}

constexpr logger_hooks app_logger_hooks = {cons_get_thread_socket, cons_clear_thread_socket, cons_set_thread_socket,
                                           mgmt_address};
}  // namespace

const app_service_step* app_service_steps(int* count) {
    *count = int(sizeof service_steps / sizeof service_steps[0]);
    return service_steps;
}

int app_services_start() {
    for (const app_service_step& s : service_steps) s.start();
    return 0;
}

void app_start_up() {
    // Every thread the start makes is one the board needs.
    plat_start_needs_threads(true);
    board_pci_init_once();
    datetime_init();
    struct tm start {};
    start.tm_year = 107;
    start.tm_mday = 1;
    datetime_set(&start);
    cons_init();
    logger_hooks_set(&app_logger_hooks);
    logger_init();
    int item_count = 0;
    const settings_item_def* items = settings_item_defs(&item_count);
    settings_init(items, item_count);
    sal_core_init();
    sal_appl_init();
    net_util_init();
    sal_netio_get_set(netio_tftp_get);
    app_soc_attach();
    board_probe();
    net_util_config_set("eth0", NET_MODE_STATIC, "127.0.0.1", "255.0.0.0", "0.0.0.0");
    // The saved settings are judged before the services start: a board
    // without valid ones (its first start) takes its MAC from the factory
    // block now rather than in the restore below, since services keep the
    // switch MAC they read as they start (LACP's system id, the bridge id).
    const int saved_valid = settings_validate_saved();
    if (!saved_valid) settings_factory_restore_item("macaddr");
    // No login is taken until the saved management settings are in force.
    login_settings_in_force_set(0);
    // The services hear each link come up once, in the mode the loaded
    // settings give it: link scan holds its reports until they are in.
    bcmx_linkscan_reports_hold(1);
    app_services_start();
    sal_usleep(10000);
    if (!settings_factory_validate()) {
        std::printf("*BUG* - Data for Factory Defaults are invalid!\n");
        log_text(LOG_LEVEL_ERROR, LOG_PERSISTENCE, "*BUG* - Data for Factory Defaults are invalid!\n");
    }
    plat_settings_hold();
    if (saved_valid) {
        app_for_each_boot_group(settings_load_group);
    } else {
        if (settings_factory_validate()) {
            flockfile(stdout);
            sal_console_line_start();  // "Init sshd..." may still wait for its end
            std::printf("Some of current saved settings in NVRAM are invalid. Loading factory defaults.....\n");
            funlockfile(stdout);
            app_for_each_boot_group(settings_factory_restore_group);
        }
        app_for_each_boot_group(settings_load_group);
        settings_save_all();
    }
    login_settings_in_force_set(1);
    // The SSH listener's start line comes before the console's first prompt.
    sshd_started_wait();
    bcmx_linkscan_reports_hold(0);
    sal_usleep(10000);
    if (soc_imp_prot_set(0, 256, 512, 640) != 0) std::printf("soc_imp_prot_set : failed! \n");
    std::printf("Network interface status: \n");
    console_show_network();
    std::printf("\n");
    log_text(LOG_LEVEL_INFO, LOG_MODULE_SYSTEM, "System init done");
    cpuload_start();
    plat_start_needs_threads(false);
}

void app_main(uint32_t) {
    app_start_up();
    app_main_loop();
}

void app_main_loop() {
    sal_thread_main_set(sal_thread_self());
    diag_platform_shell_set(sal_platform_shell);
    diag_init();
    diag_cmd_register("log", "show the RAM log", shell_log);
    diag_cmd_register("nvram", "show the NVRAM copies, or a variable", shell_nvram);
    diag_cmd_register("pci", "show the PCI devices, or one device's header", shell_pci);
    var_set_integer("units", soc_boot_attached_count(), 0, 0);
    for (;;) {
        std::fflush(stdout);
        sh_process(-1, "BCM", 1);
        app_restart();
    }
}

void app_restart() {
    soc_boot_ports ports;
    if (soc_boot_ports_get(0, &ports) == 0 && ports.ether_min >= 0) {
        for (int p = ports.ether_min; p <= ports.ether_max; ++p)
            if (soc_boot_bmp_test(ports.ether_bmp, p)) bcm_port_enable_set(0, p, 0);
    }
    bcm_l2_init(0);
    bcm_mcast_init(0);
    sal_reboot();
}
