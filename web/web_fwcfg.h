// The firmware and configuration pages: upload, TFTP upgrade and backup of
// the firmware image, the restart request, the configuration text's
// download, upload and TFTP copies, and the factory defaults.
#pragma once
#include <netinet/in.h>

#include <cstdint>

#include "netservices/tftp.h"
#include "web/httpd.h"

// What these pages need from layers the web does not link: the command
// line's configuration text and its restore script, the serial console and
// the board's reboot. The application registers them at start-up; without
// them the pages answer as if the call failed.
struct web_fwcfg_calls {
    // The running configuration into buffer (capacity *length, plus the
    // NUL); *length becomes the text's length. 0 on success.
    int (*config_build)(char* buffer, int* length);
    // Factory defaults, then the text as configure-mode commands; saved
    // when every line succeeded (0), else the saved settings are loaded
    // back (NVRAM untouched) and `message` (capacity bytes) tells the user
    // which line was refused. On success `message` lists the lines that
    // ran with a warning (empty when none).
    int (*config_restore)(char* text, int length, char* message, int capacity);
    // After a restore's answer: the management address the restore set is
    // taken (nothing when it kept the address).
    int (*address_move)();
    void (*console_write)(const char* text);
};
void web_fwcfg_calls_set(const web_fwcfg_calls* calls);
const web_fwcfg_calls* web_fwcfg_calls_get();

// The TFTP forms' first two values: the server's address (port 69) and a
// file name, both present, the address a dotted quad and the name at most
// WEB_TFTP_FILE_MAX characters.
bool web_tftp_server_file(const http_event* event, sockaddr_in* addr);
constexpr int WEB_TFTP_FILE_MAX = 255;

// ---- TFTP transfers (web_tftp.cpp)
// The pages' transfers run one at a time on thread "web_tftp", so the
// server answers every other request meanwhile. Kinds:
enum : int {
    WEB_TFTP_IDLE = 0,
    WEB_TFTP_CONFIG_BACKUP = 1,
    WEB_TFTP_CONFIG_RESTORE = 2,
    WEB_TFTP_FW_BACKUP = 3,
    WEB_TFTP_FW_UPGRADE = 4,
};
// Starts run(argument) on the transfer thread as a transfer of `kind`: 0;
// 1 when a transfer runs already, -1 when the thread cannot start (run is
// not called then; the argument stays the caller's). run owns the argument
// and leaves the result for the status page before it returns.
int web_tftp_start(int kind, void (*run)(void* argument), void* argument);
// The kind of the transfer that runs (WEB_TFTP_IDLE: none), and the bytes
// it has moved so far.
int web_tftp_running();
long web_tftp_bytes();
// The client report of a transfer: its progress shows on the status pages.
tftp_report web_tftp_report();
// The pages' texts: another transfer runs, no thread, and the one running.
extern const char* const WEB_TFTP_BUSY;
extern const char* const WEB_TFTP_NO_THREAD;
extern const char* const WEB_TFTP_WORKING;

// The configuration texts' capacity (their buffers hold one more byte for
// the terminating NUL); the command line's backup and restore use the same.
constexpr int WEB_CONFIG_TEXT_MAX = 1048576;
// Room for a restore's message (the command line's XCMD_RESTORE_MESSAGE_MAX).
constexpr int WEB_RESTORE_MESSAGE_MAX = 4096;

// The last transfer's result of one status page: its byte count (0 after a
// failure) and what it said (a failure's cause, a restore's notes). The
// transfer thread and "httpd" write it, "httpd" reads it, all under one
// lock in web_tftp.cpp.
struct web_tftp_result {
    long bytes;
    char message[WEB_RESTORE_MESSAGE_MAX];
};
void web_tftp_result_set(web_tftp_result* slot, long bytes, const char* message);
// A status page's tags (args[0] 0: bytes, 1: state, 2: message, 3: the
// refresh): the transfer of kind `a` or `b` that runs (with `refresh`, the
// tag that reloads the page until it ends), else the last result in `slot`, whose message
// shows always (`notes_always`) or after a failure only. `key` keeps the
// escaped message in the request's store.
void web_tftp_status_tag(const uint16_t* args, tag_result* result, http_request* r, const web_tftp_result* slot,
                         int a, int b, const char* refresh, bool notes_always, const void* key);

// ---- firmware (web_firmware.cpp)
int ssphandler_fupgrade_htm(http_event* event, http_request* request);
int ssphandler_fupgrade_cgi(http_event* event, http_request* request);
int ssphandler_fup_cgi(http_event* event, http_request* request);
int ssphandler_firmware_bin(http_event* event, http_request* request);
int ssphandler_fbackup_cgi(http_event* event, http_request* request);
int ssphandler_restart_cgi(http_event* event, http_request* request);

// The upload's receiving side, apart from the flash: the whole image is
// collected and checked before the first erase. Failure codes of the
// firmware pages (their messages: fw_upgrade_message).
enum : int {
    FW_CODE_FLASH = 0,
    FW_CODE_INVALID = 1,
    FW_CODE_WRITE = 2,
    FW_CODE_BUSY = 3,
    FW_CODE_MEMORY = 4,
    FW_CODE_TFTP = 9,
};
const char* fw_upgrade_message(int code);
struct fw_upload {
    uint8_t* image;     // `total` bytes (sal_alloc)
    uint32_t total;     // announced length
    uint32_t received;  // bytes copied in at their offsets, contiguous from 0
};
// A chunk at `offset`: 0 taken; -1 when it does not continue the received
// bytes or runs past the announced length; FW_CODE_INVALID when the
// header's bytes have arrived with it and are wrong.
int fw_upload_chunk(fw_upload* up, long offset, const uint8_t* data, long length);
// At the end: FW_CODE_INVALID unless every announced byte arrived and the
// image passes the whole check against `space`; else -1 (none).
int fw_upload_complete(const fw_upload* up, uint32_t space);

// ---- configuration (web_config.cpp)
int ssphandler_switch_cfg(http_event* event, http_request* request);
int ssphandler_restore_cgi(http_event* event, http_request* request);
int ssphandler_restored_cgi(http_event* event, http_request* request);
int ssphandler_tftpbackup_cgi(http_event* event, http_request* request);
int ssphandler_tftprestore_cgi(http_event* event, http_request* request);
// The jobs of "web_restore" (an uploaded text's restore is the third):
// the factory defaults, saved before their outcome is told.
void cfg_factory_job_keep_ip(void* argument);
void cfg_factory_job_all(void* argument);
// The move of the management interface that a kept restore or the factory
// defaults bring, run by "httpd_timer" once the page with the outcome has
// gone out from the old address (or when none came to show it).
void cfg_restore_address_job(void* argument);
// restore.htm, the page of restore.cgi and restored.cgi: the job that runs
// (refreshed until it ends) or the last one's outcome.
void sspvar_cfgrestore_tag_state(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_cfgrestore_tag_notes(const uint16_t* args, tag_result* result, http_request* request);
// The command line's configuration text, split for the download page:
// the next line of at most `max` characters from *pos (a line feed ends
// and is part of a line); *pos becomes -1 after the last. The line's
// length.
int cfg_text_next_line(const char* text, int length, int* pos, int max);
