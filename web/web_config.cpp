// The configuration pages: the command line's running-configuration text
// downloaded or sent by TFTP, a text uploaded or fetched by TFTP and run by
// the command line's restore script, and the factory defaults. Nothing
// that replaces the configuration runs on "httpd", which serves every
// user: an uploaded text's restore and the factory defaults run one at a
// time on thread "web_restore", and their page (restore.htm) refreshes
// until the outcome is known and then tells it; the TFTP copies run on
// the pages' transfer thread (a TFTP restore restores there too) and the
// status page tells how they ended. A move of the management address that
// a kept restore or the factory defaults bring waits until the page with
// the outcome has gone out from the old address.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/sal.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "netservices/tftp.h"
#include "web/web.h"
#include "web/web_forms.h"
#include "web/web_fwcfg.h"

namespace {

constexpr int CFG_LINE_MAX = 200;
constexpr uint32_t CFG_GROUPS_BUT_IP = 0x3fffffff;
constexpr uint32_t CFG_GROUPS_ALL = 0xffffffff;

// The last TFTP copy's result for the status page (a restore's notes, or
// the cause of a failure).
web_tftp_result g_cfg_copy = {0, ""};

void cfg_copy_result_set(long bytes, const char* message) { web_tftp_result_set(&g_cfg_copy, bytes, message); }

// A TFTP copy of the configuration text, owned by the transfer thread once
// started.
struct cfg_tftp_job {
    sockaddr_in server;
    char file[WEB_TFTP_FILE_MAX + 1];
    char* text;  // WEB_CONFIG_TEXT_MAX + 1 bytes
    int length;  // backup: the text's length
};

// The download's cursor (under ssploop_cfgbackup_tag_more) and its text
// (under sspvar_cfgbackup_tag_line).
struct cfg_download_cursor {
    int position;  // -1: finished
    int length;
    char length_text[12];
};

const void* cfg_key_cursor() { return reinterpret_cast<const void*>(ssphandler_switch_cfg); }
const void* cfg_key_text() { return reinterpret_cast<const void*>(cfg_text_next_line); }
const void* cfg_key_upload() { return reinterpret_cast<const void*>(ssphandler_restore_cgi); }
// The outcome's message, escaped for restore.htm.
const void* cfg_key_notes_html() { return reinterpret_cast<const void*>(cfg_restore_address_job); }

int cfg_config_build(char* buffer, int* length) {
    const web_fwcfg_calls* c = web_fwcfg_calls_get();
    return c && c->config_build ? c->config_build(buffer, length) : -1;
}

int cfg_bad_server_page(http_event* ev, http_request* r) {
    return web_error_page(ev, r, "Input IP Address,filename", "Invalid IP or filename!", " Retry ", "history.go(-1)");
}

int cfg_restore_error_page(http_event* ev, http_request* r, const char* message) {
    return web_error_page(ev, r, "Restore Settings", message, " Retry ", "history.go(-1)");
}

// The text of a failed save, as every form says it.
constexpr const char* CFG_SAVE_FAILED = "Save settings to NVRAM failed: the change may be lost at the next restart.";
// The management interface's items (addresses, boot line).
constexpr uint32_t CFG_GROUPS_IP = 0x40000000;
constexpr uint32_t CFG_IP_IMAGE_MAX = 2048;

uint64_t cfg_now_us() { return plat_time_us(); }

// ---- the jobs of restore.htm

enum : int { CFG_JOB_NONE = 0, CFG_JOB_RESTORE = 1, CFG_JOB_FACTORY_KEEP_IP = 2, CFG_JOB_FACTORY_ALL = 3 };
constexpr int CFG_JOB_STACK = 65536;
constexpr int CFG_JOB_PRIO = 127;

// The job that runs (CFG_JOB_NONE: none): set by "httpd" when it starts
// one, cleared by the job's thread once the outcome is in g_cfg_outcome, so
// a page that sees no job sees its outcome.
std::atomic<int> g_cfg_job{CFG_JOB_NONE};

enum : int { CFG_OUTCOME_NONE = 0, CFG_OUTCOME_DONE = 1, CFG_OUTCOME_FAILED = 2 };
struct cfg_outcome {
    int state;
    char message[WEB_RESTORE_MESSAGE_MAX];
};
// The last job's outcome; the job's thread writes it, "httpd" reads it,
// under cfg_outcome_lock.
cfg_outcome g_cfg_outcome = {CFG_OUTCOME_NONE, ""};

sal_mutex_t cfg_outcome_lock() {
    static const sal_mutex_t m = sal_mutex_create("web_restore_outcome");
    return m;
}

void cfg_outcome_set(int state, const char* message) {
    sal_mutex_guard g(cfg_outcome_lock());
    g_cfg_outcome.state = state;
    std::snprintf(g_cfg_outcome.message, sizeof g_cfg_outcome.message, "%s", message);
}

struct cfg_job_arg {
    int kind;
    char* text;  // a restore's (sal_alloc'd, NUL at length); freed with the job
    int length;
};

const char* const CFG_JOB_BUSY = "A configuration restore or reset is in progress; try again when it has ended.";
const char* const CFG_JOB_NO_THREAD = "Internal server error. You may need to restart the system.";

// ---- the move of the management interface after the outcome

// Which page shows the outcome a move waits for, and what moves.
enum : int { CFG_MOVE_NONE = 0, CFG_MOVE_RESTORE = 1, CFG_MOVE_FACTORY = 2 };
enum : int { CFG_PAGE_RESTORE = 1, CFG_PAGE_COPY = 2 };
// Without a page that shows the outcome (a client that posted and left),
// the move waits this long after the outcome; with one, a second after it.
constexpr uint64_t CFG_MOVE_UNSEEN_US = 10000000;
constexpr uint64_t CFG_MOVE_SHOWN_US = 1000000;

// The move that waits (CFG_MOVE_NONE: none), the page whose outcome it
// waits for, when the outcome was left and when a page showed it (0: not
// yet). Armed by the job's thread, shown by "httpd", run by
// "httpd_timer".
std::atomic<int> g_move{CFG_MOVE_NONE};
std::atomic<int> g_move_page{0};
std::atomic<uint64_t> g_move_ready_us{0};
std::atomic<uint64_t> g_move_shown_us{0};

// The management interface as the factory defaults left it in NVRAM,
// taken by the move (written by the job's thread before it arms the
// move, read by "httpd_timer" after).
char g_factory_ip_image[CFG_IP_IMAGE_MAX];

// A kept outcome whose move follows: armed once the outcome is left.
void cfg_move_arm(int kind, int page) {
    g_move = CFG_MOVE_NONE;
    g_move_shown_us = 0;
    g_move_ready_us = cfg_now_us();
    g_move_page = page;
    g_move = kind;
    httpd_timer_add(0, cfg_restore_address_job, nullptr);
}

// A page showed the outcome of `page`: its move may follow once the answer
// is out.
void cfg_move_shown(int page) {
    if (g_move.load() == CFG_MOVE_NONE || g_move_page.load() != page) return;
    uint64_t none = 0;
    g_move_shown_us.compare_exchange_strong(none, cfg_now_us());
}

// ---- the jobs

// The restore of an uploaded text, whose outcome tells how it ended: the
// lines that ran with a warning of a kept one, which line refused it, or
// that its save failed.
void cfg_restore_job(char* text, int length) {
    const web_fwcfg_calls* c = web_fwcfg_calls_get();
    auto* message = static_cast<char*>(sal_alloc(WEB_RESTORE_MESSAGE_MAX, "restore.cgi"));
    if (!message) {
        log_text(LOG_LEVEL_ERROR, LOG_PERSISTENCE, "Restore settings: not enough resource!");
        cfg_outcome_set(CFG_OUTCOME_FAILED, "Internal server error. You may need to restart the system.");
        return;
    }
    std::snprintf(message, WEB_RESTORE_MESSAGE_MAX, "Restore refused; the settings are unchanged.");
    const int result = c && c->config_restore ? c->config_restore(text, length, message, WEB_RESTORE_MESSAGE_MAX) : -1;
    if (result == 0 && !message[0])
        std::snprintf(message, WEB_RESTORE_MESSAGE_MAX, "The configuration is restored and saved.");
    cfg_outcome_set(result == 0 ? CFG_OUTCOME_DONE : CFG_OUTCOME_FAILED, message);
    sal_free(message);
    if (result == 0 && c->address_move) cfg_move_arm(CFG_MOVE_RESTORE, CFG_PAGE_RESTORE);
}

// The factory defaults, saved before the outcome is told. Without the IP
// settings kept, the factory ones are saved with the rest but taken only
// by the move after the outcome, so the answer reaches the user where it
// was asked; a failed save leaves the defaults in use (as a form's change
// that was not saved) and the IP settings as they are.
void cfg_factory_job(bool keep_ip) {
    const char* what = keep_ip ? "Restore factory defaults except IP : " : "Restore factory defaults: ";
    log_printf(LOG_LEVEL_INFO, LOG_PERSISTENCE, "%sprocess started", what);
    // A change like a form's: it waits for a restore of another session,
    // and a restore that comes meanwhile begins after it.
    if (!settings_change_begin()) {
        cfg_outcome_set(CFG_OUTCOME_FAILED, "A configuration restore is still running; nothing was changed.");
        return;
    }
    bool restored = settings_factory_restore_group(CFG_GROUPS_BUT_IP) == 1;
    bool saved = false;
    bool move = false;
    if (restored && keep_ip) {
        saved = settings_save_group(CFG_GROUPS_BUT_IP) == 1;
    } else if (restored) {
        // The IP settings in use, then the factory ones for the save, then
        // the ones in use again until the move (one job at a time: the
        // image is this job's).
        static char in_use[CFG_IP_IMAGE_MAX];
        std::memset(in_use, 0, sizeof in_use);
        std::memset(g_factory_ip_image, 0, sizeof g_factory_ip_image);
        const bool imaged = settings_backup_group_to_memory(CFG_GROUPS_IP, in_use, sizeof in_use) == 1;
        restored = imaged && settings_factory_restore_group(CFG_GROUPS_IP) == 1 &&
                   settings_backup_group_to_memory(CFG_GROUPS_IP, g_factory_ip_image, sizeof g_factory_ip_image) == 1;
        if (restored) saved = settings_commit_group(CFG_GROUPS_ALL) == 1;
        const bool differ = std::memcmp(in_use, g_factory_ip_image, sizeof in_use) != 0;
        move = restored && saved && differ;
        if (imaged && differ && settings_restore_group_from_memory(CFG_GROUPS_IP, in_use, sizeof in_use) != 1)
            log_printf(LOG_LEVEL_ERROR, LOG_PERSISTENCE, "%sthe IP settings could not be kept until the answer", what);
    }
    settings_change_end();
    if (!restored) {
        log_printf(LOG_LEVEL_ERROR, LOG_PERSISTENCE, "%serror occurred!", what);
        cfg_outcome_set(CFG_OUTCOME_FAILED,
                        "The factory defaults could not all be restored; nothing was saved. You may need to restart "
                        "the system.");
        return;
    }
    if (!saved) {
        log_printf(LOG_LEVEL_ERROR, LOG_PERSISTENCE, "%serror occurred!", what);
        char message[256];
        std::snprintf(message, sizeof message, "%s The factory defaults are in use%s.", CFG_SAVE_FAILED,
                      keep_ip ? "" : "; the IP settings are kept");
        cfg_outcome_set(CFG_OUTCOME_FAILED, message);
        return;
    }
    log_printf(LOG_LEVEL_INFO, LOG_PERSISTENCE, "%sprocess completed", what);
    cfg_outcome_set(CFG_OUTCOME_DONE, move ? "The factory defaults are in use and saved; the switch takes the factory "
                                             "IP settings in a moment."
                                           : "The factory defaults are in use and saved.");
    if (move) cfg_move_arm(CFG_MOVE_FACTORY, CFG_PAGE_RESTORE);
}

void cfg_job_thread(void* argument) {
    auto* job = static_cast<cfg_job_arg*>(argument);
    switch (job->kind) {
        case CFG_JOB_RESTORE: cfg_restore_job(job->text, job->length); break;
        case CFG_JOB_FACTORY_KEEP_IP: cfg_factory_job_keep_ip(nullptr); break;
        case CFG_JOB_FACTORY_ALL: cfg_factory_job_all(nullptr); break;
        default: break;
    }
    sal_free(job->text);
    sal_free(job);
    g_cfg_job = CFG_JOB_NONE;
    sal_thread_exit(0);
}

// Starts a job: 0; 1 when one runs already, -1 when its thread cannot
// start. The text (a restore's) is the job's once started, else the
// caller's.
int cfg_job_start(int kind, char* text, int length) {
    int idle = CFG_JOB_NONE;
    if (!g_cfg_job.compare_exchange_strong(idle, kind)) return 1;
    auto* job = static_cast<cfg_job_arg*>(sal_alloc(sizeof(cfg_job_arg), "web_restore"));
    if (job) *job = cfg_job_arg{kind, text, length};
    if (!job || sal_thread_create("web_restore", CFG_JOB_STACK, CFG_JOB_PRIO, cfg_job_thread, job) == SAL_THREAD_ERROR) {
        sal_free(job);
        g_cfg_job = CFG_JOB_NONE;
        return -1;
    }
    return 0;
}

int cfg_job_refused(int started, http_event* ev, http_request* r, const char* title) {
    return web_error_page(ev, r, title, started > 0 ? CFG_JOB_BUSY : CFG_JOB_NO_THREAD, " Retry ", "history.go(-1)");
}

struct cfg_upload_entry {
    char* text;  // total + 2 bytes
    long total;
    long received;
};

void cfg_upload_drop(http_request* r) {
    auto* e = static_cast<cfg_upload_entry*>(httpd_reqdata_find(r, cfg_key_upload()));
    if (!e) return;
    sal_free(e->text);
    httpd_reqdata_free(r, cfg_key_upload());
}

}  // namespace

int cfg_text_next_line(const char* text, int length, int* pos, int max) {
    if (*pos < 0 || *pos >= length) {
        *pos = -1;
        return 0;
    }
    const int start = *pos;
    int end = start;
    while (end < length && end - start < max) {
        if (text[end++] == '\n') break;
    }
    *pos = end < length ? end : -1;
    return end - start;
}

// ---------------------------------------------------------------- download

int ssphandler_switch_cfg(http_event* ev, http_request* r) {
    switch (ev->code) {
        case HTTP_EV_FORM: {
            auto* cur = static_cast<cfg_download_cursor*>(httpd_reqdata_alloc(r, cfg_key_cursor(), sizeof(cfg_download_cursor)));
            auto* text = cur ? static_cast<char*>(httpd_reqdata_alloc(r, cfg_key_text(), WEB_CONFIG_TEXT_MAX + 1)) : nullptr;
            int length = WEB_CONFIG_TEXT_MAX;
            if (!text || cfg_config_build(text, &length) != 0 || length < 0 || length > WEB_CONFIG_TEXT_MAX) {
                httpd_reqdata_free(r, cfg_key_cursor());
                httpd_reqdata_free(r, cfg_key_text());
                const int res = web_error_page(ev, r, "Backup Current Settings", "Out of resource!", " Retry ",
                                               "history.go(-1)");
                // The error page is a page, not a download.
                ev->flags &= ~(HTTP_F_EV_ATTACH | HTTP_F_EV_HEADER_OUT);
                return res;
            }
            *cur = cfg_download_cursor{0, length, {}};
            std::snprintf(cur->length_text, sizeof cur->length_text, "%u", unsigned(length));
            return 0;
        }
        case HTTP_EV_HEADER_OUT: {
            auto* cur = static_cast<cfg_download_cursor*>(httpd_reqdata_find(r, cfg_key_cursor()));
            ev->flags &= ~HTTP_F_EV_HEADER_OUT;
            if (!cur) return 1;
            ev->name = "Content-Length";
            ev->value = cur->length_text;
            return 1;
        }
        case HTTP_EV_ATTACH: ev->value = "switch.cfg"; return 1;
        default: return 0;
    }
}

int ssploop_cfgbackup_tag_more(const uint16_t*, uint16_t, http_request* r) {
    auto* cur = static_cast<cfg_download_cursor*>(httpd_reqdata_find(r, cfg_key_cursor()));
    return cur && cur->position >= 0 && cur->position < cur->length;
}

void sspvar_cfgbackup_tag_line(const uint16_t*, tag_result* result, http_request* r) {
    auto* cur = static_cast<cfg_download_cursor*>(httpd_reqdata_find(r, cfg_key_cursor()));
    auto* text = static_cast<const char*>(httpd_reqdata_find(r, cfg_key_text()));
    if (!cur || !text || cur->position < 0) return;
    const int start = cur->position;
    const int n = cfg_text_next_line(text, cur->length, &cur->position, CFG_LINE_MAX);
    if (n <= 0) return;
    result->type = TAG_BUFFER;
    result->value.buffer = reinterpret_cast<const uint8_t*>(text + start);
    result->length = uint32_t(n);
}

// ---------------------------------------------------------------- upload

int ssphandler_restore_cgi(http_event* ev, http_request* r) {
    if (ev->code == HTTP_EV_END) {
        cfg_upload_drop(r);
        return 0;
    }
    if (ev->code != HTTP_EV_UPLOAD) return 0;
    if (!ev->data && ev->offset < 0) {
        const long len = ev->length;
        if (len < 1 || len > WEB_CONFIG_TEXT_MAX) {
            log_text(LOG_LEVEL_WARNING, LOG_PERSISTENCE, "Restore settings: invalid config file");
            return cfg_restore_error_page(ev, r, "Invalid format or version not matched!");
        }
        // One restore or reset at a time: a second is told so before its
        // text comes in.
        if (g_cfg_job.load() != CFG_JOB_NONE) return cfg_job_refused(1, ev, r, "Restore Settings");
        log_text(LOG_LEVEL_INFO, LOG_PERSISTENCE, "Restore settings: process started");
        auto* e = static_cast<cfg_upload_entry*>(httpd_reqdata_alloc(r, cfg_key_upload(), sizeof(cfg_upload_entry)));
        char* text = e ? static_cast<char*>(sal_alloc(size_t(len) + 2, "restore")) : nullptr;
        if (!text) {
            httpd_reqdata_free(r, cfg_key_upload());
            log_text(LOG_LEVEL_ERROR, LOG_PERSISTENCE, "Restore settings: not enough resource!");
            return cfg_restore_error_page(ev, r, "Internal server error. You may need to restart the system.");
        }
        *e = cfg_upload_entry{text, len, 0};
        return 0;
    }
    auto* e = static_cast<cfg_upload_entry*>(httpd_reqdata_find(r, cfg_key_upload()));
    if (!e) return 0;  // refused at its start: the rest is ignored
    if (ev->data) {
        // Chunks come in order; one that does not continue the text, or
        // runs past the announced length, is not this file.
        if (ev->offset != e->received || ev->length <= 0 || ev->length > e->total - e->received) {
            cfg_upload_drop(r);
            log_text(LOG_LEVEL_WARNING, LOG_PERSISTENCE, "Restore settings: invalid config file");
            return cfg_restore_error_page(ev, r, "Invalid format or version not matched!");
        }
        std::memcpy(e->text + e->received, ev->data, size_t(ev->length));
        e->received += ev->length;
        return 0;
    }
    // The end: a text cut short is not restored in part.
    if (e->received != e->total) {
        cfg_upload_drop(r);
        log_text(LOG_LEVEL_WARNING, LOG_PERSISTENCE, "Restore settings: invalid config file");
        return cfg_restore_error_page(ev, r, "Invalid format or version not matched!");
    }
    char* text = e->text;
    const int length = int(e->total);
    text[length] = 0;
    // The text is the job's once it runs; the entry only points at it.
    e->text = nullptr;
    httpd_reqdata_free(r, cfg_key_upload());
    if (const int started = cfg_job_start(CFG_JOB_RESTORE, text, length); started != 0) {
        sal_free(text);
        return cfg_job_refused(started, ev, r, "Restore Settings");
    }
    return 0;
}

// restore.htm: the job that runs (and a refresh until it ends), else the
// last one's outcome. args[0] 0: the state, 1: the refresh.
void sspvar_cfgrestore_tag_state(const uint16_t* args, tag_result* result, http_request*) {
    if (g_cfg_job.load() != CFG_JOB_NONE) {
        if (args[0] == 0) web_tag_const(result, "In progress");
        else if (args[0] == 1) web_tag_const(result, "<meta http-equiv=\"refresh\" content=\"2; url=restore.htm\">");
        return;
    }
    if (args[0] != 0) return;
    sal_mutex_guard g(cfg_outcome_lock());
    if (g_cfg_outcome.state == CFG_OUTCOME_NONE) return;
    web_tag_const(result, g_cfg_outcome.state == CFG_OUTCOME_DONE ? "Finished" : "Fail");
    cfg_move_shown(CFG_PAGE_RESTORE);
}

// What the job is doing, or what its outcome says (a restore's notes, which
// line refused it, a failed save).
void sspvar_cfgrestore_tag_notes(const uint16_t*, tag_result* result, http_request* r) {
    if (g_cfg_job.load() != CFG_JOB_NONE) {
        web_tag_const(result, "The configuration is being restored, please wait...");
        return;
    }
    sal_mutex_guard g(cfg_outcome_lock());
    if (g_cfg_outcome.state != CFG_OUTCOME_NONE && g_cfg_outcome.message[0])
        web_tag_escaped(result, r, cfg_key_notes_html(), g_cfg_outcome.message, WEB_ESC_HTML);
}

// Runs every pass while a move waits: once the outcome has been shown (a
// moment later, so the answer is out), or when nobody came to see it.
void cfg_restore_address_job(void*) {
    int kind = g_move.load();
    if (kind == CFG_MOVE_NONE) {
        httpd_timer_remove(cfg_restore_address_job);
        return;
    }
    const uint64_t now = cfg_now_us();
    const uint64_t shown = g_move_shown_us.load();
    if (!(shown != 0 && now - shown >= CFG_MOVE_SHOWN_US) && now - g_move_ready_us.load() < CFG_MOVE_UNSEEN_US) return;
    if (!g_move.compare_exchange_strong(kind, CFG_MOVE_NONE)) return;
    httpd_timer_remove(cfg_restore_address_job);
    if (kind == CFG_MOVE_RESTORE) {
        const web_fwcfg_calls* c = web_fwcfg_calls_get();
        if (c && c->address_move) c->address_move();
        return;
    }
    // The factory IP settings, saved with the rest before the outcome; saved
    // again, since a save of another session since then wrote the ones the
    // board still had.
    if (settings_restore_group_from_memory(CFG_GROUPS_IP, g_factory_ip_image, sizeof g_factory_ip_image) != 1 ||
        settings_save_group(CFG_GROUPS_IP) != 1)
        log_text(LOG_LEVEL_ERROR, LOG_PERSISTENCE, "Restore factory defaults: the factory IP settings could not be taken");
}

// ---------------------------------------------------------------- factory defaults

int ssphandler_restored_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    if (ev->argc != 1) {
        ev->page = httpd_page_lookup(r, "system.htm", nullptr);
        return 1;
    }
    const char* v = web_form_value(ev, 0);
    const int kind = std::strcmp(v, "2") == 0 ? CFG_JOB_FACTORY_KEEP_IP
                     : std::strcmp(v, "3") == 0 ? CFG_JOB_FACTORY_ALL
                                                : CFG_JOB_NONE;
    if (kind == CFG_JOB_NONE) return 0;
    if (const int started = cfg_job_start(kind, nullptr, 0); started != 0)
        return cfg_job_refused(started, ev, r, "Restore Factory Defaults");
    return 0;
}

void cfg_factory_job_keep_ip(void*) { cfg_factory_job(true); }

void cfg_factory_job_all(void*) { cfg_factory_job(false); }

// ---------------------------------------------------------------- TFTP

namespace {

cfg_tftp_job* cfg_tftp_job_new(const http_event* ev, const sockaddr_in& server, const char* tag) {
    auto* job = static_cast<cfg_tftp_job*>(sal_alloc(sizeof(cfg_tftp_job), tag));
    if (!job) return nullptr;
    *job = cfg_tftp_job{};
    job->server = server;
    std::snprintf(job->file, sizeof job->file, "%s", web_form_value(ev, 1));
    job->text = static_cast<char*>(sal_alloc(WEB_CONFIG_TEXT_MAX + 1, tag));
    if (!job->text) {
        sal_free(job);
        return nullptr;
    }
    return job;
}

void cfg_tftp_job_free(cfg_tftp_job* job) {
    if (!job) return;
    sal_free(job->text);
    sal_free(job);
}

int cfg_tftp_refused(int started, http_event* ev, http_request* r, const char* title) {
    return web_error_page(ev, r, title, started > 0 ? WEB_TFTP_BUSY : WEB_TFTP_NO_THREAD, " Retry ",
                          "history.go(-1)");
}

// The backup, on the transfer thread. A failed or short copy shows "Fail",
// never an earlier "Finished".
void cfg_tftp_backup_run(void* argument) {
    auto* job = static_cast<cfg_tftp_job*>(argument);
    tftp_report report = web_tftp_report();
    int error = 0;
    const int sent = tftp_put(job->file, &job->server, reinterpret_cast<const uint8_t*>(job->text), job->length, 1,
                              &error, &report);
    const bool whole = sent == job->length;
    cfg_tftp_job_free(job);
    char cause[192] = "";
    tftp_error_text(error, &report, cause, sizeof cause);
    if (error != 0 || !whole) {
        cfg_copy_result_set(0, cause);
        return;
    }
    cfg_copy_result_set(sent, "");
    log_text(LOG_LEVEL_INFO, LOG_PERSISTENCE, "Current Setting Backup process completed.");
}

// The restore, on the transfer thread: the text fetched, then run by the
// command line's restore script (which serialises restores); its answer is
// the status page's notes. A management address it moves is taken by a
// job a moment later.
void cfg_tftp_restore_run(void* argument) {
    auto* job = static_cast<cfg_tftp_job*>(argument);
    tftp_report report = web_tftp_report();
    int error = 0;
    const int got = tftp_get(job->file, &job->server, reinterpret_cast<uint8_t*>(job->text), WEB_CONFIG_TEXT_MAX, 1,
                             &error, &report);
    if (error != 0 || got < 0 || got > WEB_CONFIG_TEXT_MAX) {
        cfg_tftp_job_free(job);
        char cause[192];
        tftp_error_text(error, &report, cause, sizeof cause);
        char message[256];
        std::snprintf(message, sizeof message, "Failed to get the configuration file. %s", cause);
        cfg_copy_result_set(0, message);
        return;
    }
    // The restore logs how it ended.
    job->text[got] = 0;
    const web_fwcfg_calls* c = web_fwcfg_calls_get();
    auto* message = static_cast<char*>(sal_alloc(WEB_RESTORE_MESSAGE_MAX, "restore.cgi"));
    int result = -1;
    if (message) {
        std::snprintf(message, WEB_RESTORE_MESSAGE_MAX, "Restore refused; the settings are unchanged.");
        result = c && c->config_restore ? c->config_restore(job->text, got, message, WEB_RESTORE_MESSAGE_MAX) : -1;
    } else {
        log_text(LOG_LEVEL_ERROR, LOG_PERSISTENCE, "Restore settings: not enough resource!");
    }
    cfg_tftp_job_free(job);
    // The status page counts a restore that was carried out.
    cfg_copy_result_set(result == 0 ? got : 0,
                        message ? message : "Internal server error. You may need to restart the system.");
    sal_free(message);
    if (result == 0 && c->address_move) cfg_move_arm(CFG_MOVE_RESTORE, CFG_PAGE_COPY);
}

}  // namespace

int ssphandler_tftpbackup_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    sockaddr_in server{};
    if (!web_tftp_server_file(ev, &server)) return cfg_bad_server_page(ev, r);
    if (web_tftp_running() != WEB_TFTP_IDLE) return cfg_tftp_refused(1, ev, r, "Backup Current Settings");
    cfg_tftp_job* job = cfg_tftp_job_new(ev, server, "persistcbk");
    if (!job) {
        cfg_copy_result_set(0, "Out of resource!");
        return 1;
    }
    int length = WEB_CONFIG_TEXT_MAX;
    if (cfg_config_build(job->text, &length) != 0 || length < 0 || length > WEB_CONFIG_TEXT_MAX) {
        cfg_tftp_job_free(job);
        cfg_copy_result_set(0, "Out of resource!");
        return web_error_page(ev, r, "Backup Current Settings", "Out of resource!", " Retry ", "history.go(-1)");
    }
    job->length = length;
    if (const int started = web_tftp_start(WEB_TFTP_CONFIG_BACKUP, cfg_tftp_backup_run, job); started != 0) {
        cfg_tftp_job_free(job);
        return cfg_tftp_refused(started, ev, r, "Backup Current Settings");
    }
    return 0;
}

int ssphandler_tftprestore_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    sockaddr_in server{};
    if (!web_tftp_server_file(ev, &server)) return cfg_bad_server_page(ev, r);
    if (web_tftp_running() != WEB_TFTP_IDLE) return cfg_tftp_refused(1, ev, r, "Restore Settings");
    // One byte beyond the largest text, for its terminator.
    cfg_tftp_job* job = cfg_tftp_job_new(ev, server, "restore.cgi");
    if (!job) {
        log_text(LOG_LEVEL_ERROR, LOG_PERSISTENCE, "Restore settings: not enough resource!");
        return cfg_restore_error_page(ev, r, "Internal server error. You may need to restart the system.");
    }
    if (const int started = web_tftp_start(WEB_TFTP_CONFIG_RESTORE, cfg_tftp_restore_run, job); started != 0) {
        cfg_tftp_job_free(job);
        return cfg_tftp_refused(started, ev, r, "Restore Settings");
    }
    return 0;
}

// The status page: the TFTP copy that runs (and a refresh until it ends),
// else the last copy's result.
void sspvar_cfgcopy_tag_status(const uint16_t* args, tag_result* result, http_request* r) {
    web_tftp_status_tag(args, result, r, &g_cfg_copy, WEB_TFTP_CONFIG_BACKUP, WEB_TFTP_CONFIG_RESTORE,
                        "<meta http-equiv=\"refresh\" content=\"2; url=admin_copystatus.htm\">", true,
                        reinterpret_cast<const void*>(sspvar_cfgcopy_tag_status));
    // The state of a copy that has ended is its outcome: a move that waits
    // for it may follow.
    const int kind = web_tftp_running();
    if (args[0] == 1 && kind != WEB_TFTP_CONFIG_BACKUP && kind != WEB_TFTP_CONFIG_RESTORE) cfg_move_shown(CFG_PAGE_COPY);
}
