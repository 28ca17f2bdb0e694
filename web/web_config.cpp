// The configuration pages: the command line's running-configuration text
// downloaded or sent by TFTP, a text uploaded or fetched by TFTP and run by
// the command line's restore script, and the factory defaults. An uploaded
// text is restored in its request, so that the answer can tell a refused
// text; the TFTP copies run on the pages' transfer thread (a TFTP restore
// restores there too) and the status page tells how they ended; the
// factory resets run as jobs a second later, so the answer reaches the
// browser first.
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/sal.h"
#include "core/settings.h"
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
// The restore's message for the answer page, and its escaped form.
const void* cfg_key_notes() { return reinterpret_cast<const void*>(sspvar_cfgrestore_tag_notes); }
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

// Runs the restore of a text (sal_alloc'd, NUL at `length`; freed here) in
// the request, so that the answer tells how it ended: the row's page on
// success (with the lines that ran with a warning), the refusal (which
// line, and that nothing changed) otherwise. A management address the text
// moves is taken by a job once the answer is out.
int cfg_restore_run(http_event* ev, http_request* r, char* text, int length) {
    const web_fwcfg_calls* c = web_fwcfg_calls_get();
    auto* message = static_cast<char*>(httpd_reqdata_alloc(r, cfg_key_notes(), WEB_RESTORE_MESSAGE_MAX));
    if (!message) {
        sal_free(text);
        log_text(LOG_LEVEL_ERROR, LOG_PERSISTENCE, "Restore settings: not enough resource!");
        return cfg_restore_error_page(ev, r, "Internal server error. You may need to restart the system.");
    }
    std::snprintf(message, WEB_RESTORE_MESSAGE_MAX, "Restore refused; the settings are unchanged.");
    const int result =
        c && c->config_restore ? c->config_restore(text, length, message, WEB_RESTORE_MESSAGE_MAX) : -1;
    sal_free(text);
    if (result == 0 && c->address_move) httpd_timer_add(1, cfg_restore_address_job, nullptr);
    return result == 0 ? 0 : cfg_restore_error_page(ev, r, message);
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
    httpd_reqdata_free(r, cfg_key_upload());
    return cfg_restore_run(ev, r, text, length);
}

void sspvar_cfgrestore_tag_notes(const uint16_t*, tag_result* result, http_request* r) {
    const auto* message = static_cast<const char*>(httpd_reqdata_find(r, cfg_key_notes()));
    if (message && message[0]) web_tag_escaped(result, r, cfg_key_notes_html(), message, WEB_ESC_HTML);
}

void cfg_restore_address_job(void*) {
    httpd_timer_remove(cfg_restore_address_job);
    const web_fwcfg_calls* c = web_fwcfg_calls_get();
    if (c && c->address_move) c->address_move();
}

// ---------------------------------------------------------------- factory defaults

int ssphandler_restored_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    if (ev->argc != 1) {
        ev->page = httpd_page_lookup(r, "system.htm", nullptr);
        return 1;
    }
    const char* v = web_form_value(ev, 0);
    if (std::strcmp(v, "2") == 0) httpd_timer_add(1, cfg_factory_job_keep_ip, nullptr);
    else if (std::strcmp(v, "3") == 0) httpd_timer_add(1, cfg_factory_job_all, nullptr);
    return 0;
}

void cfg_factory_job_keep_ip(void*) {
    httpd_timer_remove(cfg_factory_job_keep_ip);
    log_text(LOG_LEVEL_INFO, LOG_PERSISTENCE, "Restore factory defaults except IP : process started");
    // "completed" only when the defaults are saved too.
    if (settings_factory_restore_group(CFG_GROUPS_BUT_IP) == 1 && settings_save_group(CFG_GROUPS_BUT_IP) == 1) {
        log_text(LOG_LEVEL_INFO, LOG_PERSISTENCE, "Restore factory defaults except IP : process completed");
    } else {
        log_text(LOG_LEVEL_ERROR, LOG_PERSISTENCE, "Restore factory defaults except IP : error occurred!");
    }
}

void cfg_factory_job_all(void*) {
    httpd_timer_remove(cfg_factory_job_all);
    log_text(LOG_LEVEL_INFO, LOG_PERSISTENCE, "Restore factory defaults: process started");
    if (settings_factory_restore_all() == 1 && settings_commit_group(CFG_GROUPS_ALL) == 1) {
        log_text(LOG_LEVEL_INFO, LOG_PERSISTENCE, "Restore factory defaults: process completed");
    } else {
        log_text(LOG_LEVEL_ERROR, LOG_PERSISTENCE, "Restore factory defaults: error occurred!");
    }
}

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
    if (result == 0 && c->address_move) httpd_timer_add(1, cfg_restore_address_job, nullptr);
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
}
