// The firmware pages: the image uploaded from the browser or fetched by
// TFTP, checked whole and written through the flash writer the command line
// uses (header sector last); the stored image sent back to the browser or
// to a TFTP server; and the restart request. The TFTP transfers run on the
// pages' transfer thread; the status page shows their progress and result.
#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/flashdrv.h"
#include "core/fwimage.h"
#include "core/log.h"
#include "core/sal.h"
#include "netservices/net_util.h"
#include "netservices/tftp.h"
#include "web/web.h"
#include "web/web_forms.h"
#include "web/web_fwcfg.h"

namespace {

constexpr uint32_t FW_LOG_SYSTEM = 34;  // "SYSTEM"
constexpr uint32_t FW_DOWNLOAD_PIECE = 1024;
// No image to send back, and what that means for the board: an upgrade cut
// off before its header sector was written leaves none, and the boot
// loader then starts the built-in firmware.
constexpr const char* FW_NO_IMAGE =
    "Cannot find firmware starting address in flash! No valid firmware image in flash; the board starts its "
    "built-in firmware.";

const web_fwcfg_calls* g_fwcfg_calls = nullptr;

// Upload state, kept until restart. Only the "httpd" thread reads or
// writes it (handlers and tags).
struct fw_upgrade_state {
    // The upload request that holds the upgrade; none when no upload runs.
    // Only that request's end frees it, so a refused second upload cannot
    // end the first one's hold.
    const http_request* owner;
    long written;  // bytes of the current upload received; -1 after an error
    long total;    // announced length of the current upload; 0 when none
};
fw_upgrade_state g_up = {nullptr, 0, 0};

// The last transfer's result (upload or TFTP) for the status page.
web_tftp_result g_fw_result = {0, ""};

void fw_result_set(long bytes, const char* message) { web_tftp_result_set(&g_fw_result, bytes, message); }

// A TFTP transfer of the image, owned by the transfer thread once started.
struct fw_tftp_job {
    sockaddr_in server;
    char file[WEB_TFTP_FILE_MAX + 1];
    uint8_t* image;     // upgrade: the receive buffer; backup: the stored image
    uint32_t capacity;  // upgrade: the buffer's size; backup: the image's length
    uint32_t offset;    // upgrade: where the image goes
    uint32_t space;
};

// The keyed-store record of an upload request (under ssphandler_fupgrade_cgi).
struct fw_upload_entry {
    fw_upload up;
    uint32_t offset;  // the start address A
    uint32_t space;
};

// The download's cursor (under ssphandler_firmware_bin).
struct fw_download_entry {
    long mark;        // fw_image_read_mark() before the image was found
    uint32_t offset;  // the image's start in flash
    uint32_t left;
    uint32_t position;
    uint32_t length;
    char length_text[12];
};

// The status of a download that is no download (under this key).
const char fw_status_key = 0;
const void* fw_key_status() { return &fw_status_key; }

void fw_console_write(const char* text) {
    if (g_fwcfg_calls && g_fwcfg_calls->console_write) g_fwcfg_calls->console_write(text);
}

int fw_upgrade_error_page(int code, http_event* ev, http_request* r) {
    g_up.written = -1;
    return web_error_page(ev, r, "Firmware Upgrade", fw_upgrade_message(code), " Retry ", "history.go(-1)");
}

// The status page must not show an earlier transfer's count after a failure.
void fw_result_failed(int code) { fw_result_set(0, fw_upgrade_message(code)); }

// Erases and programs one sector, saying so on the console.
int fw_flash_write_sector(int sector, const uint8_t* data, uint32_t count) {
    char line[96];
    std::snprintf(line, sizeof line, "* Firmware write: sector=%d (image offset %d) with len=%d\n", sector,
                  int(uint32_t(sector) * flashDesc.sector_size) - fw_start_offset(), int(count));
    fw_console_write(line);
    return fw_sector_write(sector, data, count);
}

// -1 when the flash answers; else code 0.
int fw_flash_ready() {
    if (flashSectorCount() == 0 && flashInit() != 0) {
        log_text(LOG_LEVEL_ERROR, FW_LOG_SYSTEM, "Failed to initialize flash when upgrading firmware");
        return FW_CODE_FLASH;
    }
    return -1;
}

void fw_log_start_address(uint32_t offset) {
    log_printf(LOG_LEVEL_DEBUG, FW_LOG_SYSTEM, "Firmware upgrade: starting address at %p",
               reinterpret_cast<void*>(uintptr_t(offset)));
}

// The stored image: its start and its length (the gzip member there,
// inflated to its trailer); false when there is none.
bool fw_stored_image(uint32_t* offset, uint32_t* length) {
    if (fw_flash_ready() >= 0) return false;
    const int32_t at = fw_start_offset_find();
    const int32_t len = fw_stored_length(uint32_t(at));
    if (len <= 0) return false;
    *offset = uint32_t(at);
    *length = uint32_t(len);
    return true;
}

// Reads `count` bytes of flash from byte offset `at`, across sectors.
bool fw_flash_read(uint32_t at, uint8_t* out, uint32_t count) {
    const uint32_t ss = flashDesc.sector_size;
    if (!ss) return false;
    for (uint32_t done = 0; done < count;) {
        const uint32_t pos = at + done;
        const uint32_t in = pos % ss;
        const uint32_t chunk = std::min(count - done, ss - in);
        if (flashBlkRead(int(pos / ss), out + done, in, chunk) != 0) return false;
        done += chunk;
    }
    return true;
}

void fw_upload_drop(http_request* r) {
    auto* e = static_cast<fw_upload_entry*>(httpd_reqdata_find(r, reinterpret_cast<const void*>(ssphandler_fupgrade_cgi)));
    if (!e) return;
    sal_free(e->up.image);
    httpd_reqdata_free(r, reinterpret_cast<const void*>(ssphandler_fupgrade_cgi));
}

// A failure of an upload that holds the upgrade.
int fw_upload_fail(int code, http_event* ev, http_request* r) {
    fw_upload_drop(r);
    fw_result_failed(code);
    return fw_upgrade_error_page(code, ev, r);
}

// The refusal of a second upgrade (or of a backup while an image is
// written): the running upload's progress stays its own.
int fw_busy_page(http_event* ev, http_request* r, const char* title) {
    return web_error_page(ev, r, title, fw_upgrade_message(FW_CODE_BUSY), " Retry ", "history.go(-1)");
}

int fw_upload_begin(http_event* ev, http_request* r) {
    // Every upgrade (upload, TFTP, command line) holds the image.
    if (!fw_upgrade_take()) return fw_busy_page(ev, r, "Firmware Upgrade");
    // Given back at this request's end, whatever the outcome.
    g_up.owner = r;
    log_text(LOG_LEVEL_INFO, FW_LOG_SYSTEM, "Firmware upgrade process started");
    if (int code = fw_flash_ready(); code >= 0) return fw_upload_fail(code, ev, r);
    const long len = ev->length;
    if (len < long(flashDesc.sector_size)) {
        log_text(LOG_LEVEL_WARNING, FW_LOG_SYSTEM, "Invalid firmware provided for upgrade. * Check the size of firmware 111*");
        return fw_upload_fail(FW_CODE_INVALID, ev, r);
    }
    // The size is checked before the buffer is taken, so an announced
    // length larger than the flash never reaches the allocator.
    const uint32_t offset = uint32_t(fw_start_offset());
    fw_log_start_address(offset);
    const uint32_t space = fw_image_space(offset);
    if (uint64_t(len) > space) {
        log_text(LOG_LEVEL_WARNING, FW_LOG_SYSTEM, "Invalid firmware provided for upgrade. * Check the size of firmware 222*");
        return fw_upload_fail(FW_CODE_INVALID, ev, r);
    }
    auto* e = static_cast<fw_upload_entry*>(
        httpd_reqdata_alloc(r, reinterpret_cast<const void*>(ssphandler_fupgrade_cgi), sizeof(fw_upload_entry)));
    uint8_t* image = e ? static_cast<uint8_t*>(sal_alloc(size_t(len), "fupgrade.cgi")) : nullptr;
    if (!image) {
        if (e) httpd_reqdata_free(r, reinterpret_cast<const void*>(ssphandler_fupgrade_cgi));
        log_text(LOG_LEVEL_ERROR, FW_LOG_SYSTEM, "Not enough resource for firmware upgrade");
        return fw_upload_fail(FW_CODE_MEMORY, ev, r);
    }
    *e = fw_upload_entry{{image, uint32_t(len), 0}, offset, space};
    g_up.written = 0;
    g_up.total = len;
    fw_result_set(len, "");
    return 0;
}

int fw_upload_data(http_event* ev, http_request* r) {
    auto* e = static_cast<fw_upload_entry*>(httpd_reqdata_find(r, reinterpret_cast<const void*>(ssphandler_fupgrade_cgi)));
    if (!e) return 0;  // refused earlier: the rest is ignored
    const int code = fw_upload_chunk(&e->up, ev->offset, ev->data, ev->length);
    if (code == FW_CODE_INVALID) {
        log_text(LOG_LEVEL_WARNING, FW_LOG_SYSTEM,
                 fw_header_ok(e->up.image, e->up.received)
                     ? "Invalid firmware provided for upgrade. * Check file header - vendor *"
                     : "Invalid firmware provided for upgrade. * Check file header - filename *");
        return fw_upload_fail(code, ev, r);
    }
    // Bytes out of order or past the announced length are not this image.
    if (code != 0) return fw_upload_fail(FW_CODE_INVALID, ev, r);
    if (g_up.written >= 0) g_up.written += ev->length;
    return 0;
}

int fw_upload_end(http_event* ev, http_request* r) {
    auto* e = static_cast<fw_upload_entry*>(httpd_reqdata_find(r, reinterpret_cast<const void*>(ssphandler_fupgrade_cgi)));
    if (!e) return 0;
    if (fw_upload_complete(&e->up, e->space) >= 0) {
        log_text(LOG_LEVEL_WARNING, FW_LOG_SYSTEM, "Invalid firmware provided for upgrade");
        return fw_upload_fail(FW_CODE_INVALID, ev, r);
    }
    if (fw_image_write(e->up.image, e->up.total, e->offset, fw_flash_write_sector) != 0)
        return fw_upload_fail(FW_CODE_WRITE, ev, r);
    log_text(LOG_LEVEL_INFO, FW_LOG_SYSTEM, "Firmware upgrade process completed");
    fw_upload_drop(r);
    return 0;
}

}  // namespace

void web_fwcfg_calls_set(const web_fwcfg_calls* calls) { g_fwcfg_calls = calls; }

const web_fwcfg_calls* web_fwcfg_calls_get() { return g_fwcfg_calls; }

bool web_tftp_server_file(const http_event* ev, sockaddr_in* addr) {
    uint32_t ip = 0;
    const char* server = web_form_value(ev, 0);
    const char* file = web_form_value(ev, 1);
    if (ev->argc < 2 || !*server || !*file || std::strlen(file) > size_t(WEB_TFTP_FILE_MAX) ||
        net_util_ipaddr_parse(server, &ip) != 0)
        return false;
    *addr = tftp_server(htonl(ip));
    return true;
}

const char* fw_upgrade_message(int code) {
    switch (code) {
        case FW_CODE_FLASH: return "Failed to detect flash memory type!";
        case FW_CODE_INVALID: return "Invalid firmware image! Please double check!";
        case FW_CODE_WRITE: return "Failed to erase/write flash memory!";
        case FW_CODE_BUSY: return "An upgrade has been already started (by someone else)!";
        case FW_CODE_MEMORY: return "Internal server error! Failed to allocate memory!";
        default: return "Internal server error!";
    }
}

int fw_upload_chunk(fw_upload* up, long offset, const uint8_t* data, long length) {
    if (!up || !up->image || !data || length <= 0) return -1;
    // Chunks arrive in order; anything else is not this upload's file.
    if (offset != long(up->received) || length > long(up->total - up->received)) return -1;
    const uint32_t before = up->received;
    std::memcpy(up->image + before, data, size_t(length));
    up->received += uint32_t(length);
    // The header is judged once, as soon as its bytes are in, so a wrong
    // image is refused before the rest of it is taken.
    if (before < uint32_t(FW_HEADER_BYTES) && up->received >= uint32_t(FW_HEADER_BYTES)) {
        const int r = fw_image_check(up->image, FW_HEADER_BYTES, FW_HEADER_BYTES);
        if (r == FW_IMAGE_BAD_HEADER || r == FW_IMAGE_BAD_TAG) return FW_CODE_INVALID;
    }
    return 0;
}

int fw_upload_complete(const fw_upload* up, uint32_t space) {
    if (!up || !up->image || up->received != up->total) return FW_CODE_INVALID;
    return fw_image_check(up->image, up->total, space) == FW_IMAGE_OK ? -1 : FW_CODE_INVALID;
}

int ssphandler_fupgrade_htm(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    if (fw_upgrade_held()) return fw_busy_page(ev, r, "Firmware Upgrade");
    g_up.written = 0;
    g_up.total = 0;
    return 0;
}

int ssphandler_fupgrade_cgi(http_event* ev, http_request* r) {
    if (ev->code == HTTP_EV_END) {
        fw_upload_drop(r);
        if (g_up.owner == r) {
            g_up.owner = nullptr;
            fw_upgrade_give();
        }
        return 0;
    }
    if (ev->code != HTTP_EV_UPLOAD) return 0;
    if (!ev->data && ev->offset < 0) return fw_upload_begin(ev, r);
    if (ev->data) return fw_upload_data(ev, r);
    return fw_upload_end(ev, r);
}

namespace {

// A refused start of a TFTP transfer: another one runs, or no thread.
int fw_tftp_refused(int started, http_event* ev, http_request* r, const char* title) {
    return web_error_page(ev, r, title, started > 0 ? WEB_TFTP_BUSY : WEB_TFTP_NO_THREAD, " Retry ",
                          "history.go(-1)");
}

fw_tftp_job* fw_tftp_job_new(const http_event* ev, const sockaddr_in& server) {
    auto* job = static_cast<fw_tftp_job*>(sal_alloc(sizeof(fw_tftp_job), "fw_tftp_job"));
    if (!job) return nullptr;
    *job = fw_tftp_job{};
    job->server = server;
    std::snprintf(job->file, sizeof job->file, "%s", web_form_value(ev, 1));
    return job;
}

void fw_tftp_job_free(fw_tftp_job* job) {
    if (!job) return;
    sal_free(job->image);
    sal_free(job);
}

// The upgrade, on the transfer thread: the image received whole, checked,
// then written header sector last.
void fw_tftp_upgrade(void* argument) {
    auto* job = static_cast<fw_tftp_job*>(argument);
    tftp_report report = web_tftp_report();
    int error = 0;
    const int got = tftp_get(job->file, &job->server, job->image, int(job->capacity), 1, &error, &report);
    int code = -1;
    if (got < 0 || error != 0) {
        char cause[192];
        tftp_error_text(error, &report, cause, sizeof cause);
        fw_tftp_job_free(job);
        fw_result_set(0, cause);
        return;
    }
    if (got < int(flashDesc.sector_size)) {
        log_text(LOG_LEVEL_WARNING, FW_LOG_SYSTEM, "Invalid firmware provided for upgrade");
        code = FW_CODE_INVALID;
    } else {
        fw_log_start_address(job->offset);
        switch (fw_image_check(job->image, size_t(got), job->space)) {
            case FW_IMAGE_OK:
                if (fw_image_write(job->image, uint32_t(got), job->offset, fw_flash_write_sector) != 0)
                    code = FW_CODE_WRITE;
                break;
            case FW_IMAGE_BAD_HEADER:
                log_text(LOG_LEVEL_WARNING, FW_LOG_SYSTEM, "check file header Invalid firmware provided for upgrade");
                code = FW_CODE_INVALID;
                break;
            case FW_IMAGE_BAD_TAG:
                log_text(LOG_LEVEL_WARNING, FW_LOG_SYSTEM,
                         "Invalid firmware provided for upgrade. * Check file header - vendor *");
                code = FW_CODE_INVALID;
                break;
            default:
                log_text(LOG_LEVEL_WARNING, FW_LOG_SYSTEM, "Invalid firmware provided for upgrade");
                code = FW_CODE_INVALID;
                break;
        }
    }
    fw_tftp_job_free(job);
    if (code >= 0) {
        fw_result_failed(code);
        return;
    }
    fw_result_set(got, "");
    log_text(LOG_LEVEL_INFO, FW_LOG_SYSTEM, "Firmware upgrade process completed");
}

// The upgrade that "fup.cgi" took, given back once its result is out.
void fw_tftp_upgrade_run(void* argument) {
    fw_tftp_upgrade(argument);
    fw_upgrade_give();
}

// The backup, on the transfer thread.
void fw_tftp_backup_run(void* argument) {
    auto* job = static_cast<fw_tftp_job*>(argument);
    tftp_report report = web_tftp_report();
    int error = 0;
    const int sent = tftp_put(job->file, &job->server, job->image, int(job->capacity), 1, &error, &report);
    const bool whole = sent == int(job->capacity);
    fw_tftp_job_free(job);
    if (error != 0) {
        char cause[192];
        tftp_error_text(error, &report, cause, sizeof cause);
        fw_result_set(0, cause);
        return;
    }
    if (!whole) {
        fw_result_failed(-1);
        return;
    }
    fw_result_set(sent, "");
    log_text(LOG_LEVEL_DEBUG, FW_LOG_SYSTEM, "Firmware Backup process completed!\n");
}

}  // namespace

// The TFTP upgrade: checked and started here; the status page follows it.
int ssphandler_fup_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    sockaddr_in server{};
    if (!web_tftp_server_file(ev, &server))
        return web_error_page(ev, r, "Input IP Address,filename", "Invalid IP or filename!", " Retry ",
                              "history.go(-1)");
    // An upgrade in progress keeps its own progress record.
    if (fw_upgrade_held()) return fw_busy_page(ev, r, "Firmware Upgrade");
    if (web_tftp_running() != WEB_TFTP_IDLE) return fw_tftp_refused(1, ev, r, "Firmware Upgrade");
    // Held from here; the transfer thread gives it back at its end, this
    // handler on every way out before.
    if (!fw_upgrade_take()) return fw_busy_page(ev, r, "Firmware Upgrade");
    int code = fw_flash_ready();
    if (code >= 0) {
        fw_upgrade_give();
        fw_result_failed(code);
        return 1;
    }
    fw_tftp_job* job = fw_tftp_job_new(ev, server);
    if (job) {
        job->offset = uint32_t(fw_start_offset());
        job->space = fw_image_space(job->offset);
        // The image is received whole: the larger of the usual buffer and
        // the flash space, one byte over so that a larger file is seen.
        job->capacity = std::max(FW_RECEIVE_BUFFER, job->space) + 1;
        job->image = static_cast<uint8_t*>(sal_alloc(job->capacity, "fup.cgi"));
    }
    if (!job || !job->image) {
        fw_upgrade_give();
        fw_tftp_job_free(job);
        fw_result_failed(FW_CODE_MEMORY);
        return 1;
    }
    if (const int started = web_tftp_start(WEB_TFTP_FW_UPGRADE, fw_tftp_upgrade_run, job); started != 0) {
        fw_upgrade_give();
        fw_tftp_job_free(job);
        return fw_tftp_refused(started, ev, r, "Firmware Upgrade");
    }
    return 0;
}

int ssphandler_firmware_bin(http_event* ev, http_request* r) {
    const void* key = reinterpret_cast<const void*>(ssphandler_firmware_bin);
    switch (ev->code) {
        case HTTP_EV_FORM: {
            uint32_t offset = 0, length = 0;
            int res = 0;
            const char* status = "404 Not Found";
            // The download reads the flash piece by piece while it is sent:
            // an image write meanwhile ends it short (see the data tag).
            const long mark = fw_image_read_mark();
            const bool found = mark >= 0 && fw_stored_image(&offset, &length);
            if (!fw_image_read_intact(mark)) {
                res = fw_busy_page(ev, r, "Firmware Backup");
                status = "503 Service Unavailable";
            } else if (!found) {
                res = web_error_page(ev, r, "Firmware Backup", FW_NO_IMAGE, " Retry ", "history.go(-1)");
            } else {
                log_printf(LOG_LEVEL_DEBUG, FW_LOG_SYSTEM, "Firmware starting address at %p",
                           reinterpret_cast<void*>(uintptr_t(offset)));
                log_printf(LOG_LEVEL_DEBUG, FW_LOG_SYSTEM, "Firmware size: %u", length);
                auto* d = static_cast<fw_download_entry*>(httpd_reqdata_alloc(r, key, sizeof(fw_download_entry)));
                if (d) {
                    *d = fw_download_entry{mark, offset, length, 0, length, {}};
                    std::snprintf(d->length_text, sizeof d->length_text, "%u", length);
                    return 0;
                }
                res = web_error_page(ev, r, "Firmware Backup", "Not enought memory!", " Retry ", "history.go(-1)");
                status = "503 Service Unavailable";
            }
            // The error page is a page, not a download, and its status
            // says so: a client saving the answer as the image sees it failed.
            httpd_reqdata_text(r, fw_key_status(), status);
            ev->flags &= ~(HTTP_F_EV_ATTACH | HTTP_F_EV_HEADER_OUT);
            ev->flags |= HTTP_F_EV_STATUS;
            return res;
        }
        case HTTP_EV_STATUS: ev->value = static_cast<const char*>(httpd_reqdata_find(r, fw_key_status())); return 1;
        case HTTP_EV_HEADER_OUT: {
            auto* d = static_cast<fw_download_entry*>(httpd_reqdata_find(r, key));
            ev->flags &= ~HTTP_F_EV_HEADER_OUT;
            if (!d) return 1;
            ev->name = "Content-Length";
            ev->value = d->length_text;
            return 1;
        }
        case HTTP_EV_ATTACH: ev->value = "firmware.bin"; return 1;
        default: return 0;
    }
}

int ssploop_fwbackup_tag_more(const uint16_t*, uint16_t, http_request* r) {
    auto* d = static_cast<fw_download_entry*>(httpd_reqdata_find(r, reinterpret_cast<const void*>(ssphandler_firmware_bin)));
    return d && d->left > 0;
}

void sspvar_fwbackup_tag_data(const uint16_t*, tag_result* result, http_request* r) {
    auto* d = static_cast<fw_download_entry*>(httpd_reqdata_find(r, reinterpret_cast<const void*>(ssphandler_firmware_bin)));
    if (!d || d->left == 0) return;
    static uint8_t piece[FW_DOWNLOAD_PIECE];
    const uint32_t n = std::min(FW_DOWNLOAD_PIECE, d->left);
    // A read failure, or an image write since the download began, ends
    // the download short rather than sending bytes that are not the image.
    if (!fw_flash_read(d->offset + d->position, piece, n) || !fw_image_read_intact(d->mark)) {
        d->left = 0;
        return;
    }
    d->position += n;
    d->left -= n;
    result->type = TAG_BUFFER;
    result->value.buffer = piece;
    result->length = n;
}

// The TFTP backup: the stored image read here, sent by the transfer thread.
int ssphandler_fbackup_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    sockaddr_in server{};
    if (!web_tftp_server_file(ev, &server))
        return web_error_page(ev, r, "Input IP Address,filename", "Invalid IP or filename!", " Retry ",
                              "history.go(-1)");
    if (web_tftp_running() != WEB_TFTP_IDLE) return fw_tftp_refused(1, ev, r, "Firmware Backup");
    // A read beside an image write would send a mix of two images.
    const long mark = fw_image_read_mark();
    uint32_t offset = 0, length = 0;
    const bool found = mark >= 0 && fw_stored_image(&offset, &length);
    if (!fw_image_read_intact(mark)) return fw_busy_page(ev, r, "Firmware Backup");
    if (!found) return web_error_page(ev, r, "Firmware Backup", FW_NO_IMAGE, " Retry ", "history.go(-1)");
    fw_tftp_job* job = fw_tftp_job_new(ev, server);
    if (job) {
        job->image = static_cast<uint8_t*>(sal_alloc(length, "ssphandler_fbackup_cgi"));
        job->capacity = length;
    }
    if (!job || !job->image) {
        fw_tftp_job_free(job);
        fw_result_failed(FW_CODE_MEMORY);
        return fw_upgrade_error_page(FW_CODE_MEMORY, ev, r);
    }
    if (!fw_flash_read(offset, job->image, length)) {
        fw_tftp_job_free(job);
        fw_result_failed(FW_CODE_FLASH);
        return web_error_page(ev, r, "Firmware Backup", "Read Flash Error", " Retry ", "history.go(-1)");
    }
    if (!fw_image_read_intact(mark)) {
        fw_tftp_job_free(job);
        return fw_busy_page(ev, r, "Firmware Backup");
    }
    if (const int started = web_tftp_start(WEB_TFTP_FW_BACKUP, fw_tftp_backup_run, job); started != 0) {
        fw_tftp_job_free(job);
        return fw_tftp_refused(started, ev, r, "Firmware Backup");
    }
    return 0;
}

int ssphandler_restart_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    if (ev->argc >= 1 && std::strcmp(web_form_name(ev, 0), "confirm") == 0 &&
        std::strcmp(web_form_value(ev, 0), "yes") == 0) {
        log_text(LOG_LEVEL_INFO, FW_LOG_SYSTEM, "Restart system by web request");
        httpd_timer_add(1, web_reboot_job, nullptr);
    }
    // The system page, whichever row serves it.
    ev->page = httpd_page_lookup(r, "system.htm", nullptr);
    return 1;
}

void sspvar_upgrade_tag_progress(const uint16_t* args, tag_result* result, http_request*) {
    const bool busy = g_up.owner != nullptr;
    switch (args[0]) {
        case 0: web_tag_int(result, busy ? g_up.written : 0); break;
        case 1: web_tag_int(result, busy ? g_up.total : 0); break;
        default: web_tag_int(result, 0); break;
    }
}

// The status page: the TFTP transfer of the image that runs (and a refresh
// until it ends), else the last transfer's result.
void sspvar_upgrade_tag_status(const uint16_t* args, tag_result* result, http_request* r) {
    web_tftp_status_tag(args, result, r, &g_fw_result, WEB_TFTP_FW_UPGRADE, WEB_TFTP_FW_BACKUP,
                        "<meta http-equiv=\"refresh\" content=\"2; url=copystatus.htm\">", false,
                        reinterpret_cast<const void*>(sspvar_upgrade_tag_status));
}
