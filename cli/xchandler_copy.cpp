// "copy": the configuration and the firmware image to and from a TFTP
// server. A received configuration is restored by a deferred job; a
// received image is checked whole before anything is erased.
#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xcmd_tree.h"
#include "core/flashdrv.h"
#include "core/fwimage.h"
#include "core/log.h"
#include "core/sal.h"
#include "core/settings.h"
#include "netservices/tftp.h"

namespace {

constexpr uint32_t LOG_PERSISTENCE = LOG_MODULE_PERSISTENCE;

struct copy_args {
    char server[16];
    char* file;
    sockaddr_in addr;
};

int fetch_server_file(xcmd_ctx* ctx, copy_args* a) {
    std::memset(a->server, 0, sizeof a->server);
    if (int r = xcmd_arg_get(ctx, 0, a->server)) return r;
    if (int r = xcmd_arg_get(ctx, 1, &a->file)) return r;
    a->addr = tftp_server(inet_addr(a->server));
    return 0;
}

// ---------------------------------------------------------------- progress

// A transfer shows that it is working: "Please wait..." once it takes a
// while (its first time-out, or its first PROGRESS_STEP bytes), then a dot
// for each time-out and each further step. A short transfer shows nothing.
constexpr int PROGRESS_STEP = 128 * 1024;

struct cons_progress {
    bool shown;  // "Please wait..." is out
    int dots;
    int steps;  // PROGRESS_STEP multiples moved so far
};

void cons_progress_report(void* context, int bytes, int timeouts) {
    auto* p = static_cast<cons_progress*>(context);
    const int steps = bytes / PROGRESS_STEP;
    const bool dot = timeouts > 0 || steps > p->steps;
    if (steps > p->steps) p->steps = steps;
    if (!dot) return;
    if (!p->shown) cons_printf("Please wait...");
    p->shown = true;
    cons_printf(".");
    ++p->dots;
}

// The report of one transfer with its progress on the session's output.
tftp_report copy_report(cons_progress* p) {
    tftp_report r{};
    r.progress = cons_progress_report;
    r.context = p;
    return r;
}

// Ends the progress line, when one was started.
void cons_progress_end(const cons_progress& p) {
    if (p.shown) cons_printf("\n");
}

// `lead` followed by the cause of a failed transfer.
void cons_transfer_failed(const char* lead, int error, const tftp_report& report) {
    char cause[192];
    tftp_error_text(error, &report, cause, sizeof cause);
    cons_printf("%s %s\n", lead, cause);
}

// ---------------------------------------------------------------- configuration

int config_backup(const copy_args& a) {
    cons_printf("Please wait...");
    auto* buf = static_cast<char*>(sal_alloc(XCMD_CONFIG_TEXT_MAX + 1, "xchandler_global_copy"));
    if (!buf) {
        cons_puts("\rDon't have enough resources for backup current settings!");
        return 0;
    }
    int length = XCMD_CONFIG_TEXT_MAX;
    if (xcmd_build_running_config(buf, &length) != 0) {
        cons_puts("\rFailed to backup configuration!");
        sal_free(buf);
        return 0;
    }
    int error = 0;
    cons_progress progress{true, 0, 0};
    tftp_report report = copy_report(&progress);
    int sent = tftp_put(a.file, &a.addr, reinterpret_cast<const uint8_t*>(buf), length, 1, &error, &report);
    // Without dots the result overwrites "Please wait...".
    cons_printf(progress.dots ? "\n" : "\r");
    if (error == 0) {
        if (sent == length) cons_puts("Current Setting Backup process completed");
    } else {
        cons_transfer_failed("Failed to backup current settings!", error, report);
    }
    sal_free(buf);
    return 0;
}

// The restore text a job owns until it has run. The command waits a
// bounded time for the outcome; whichever of the two ends last frees the
// job (`waiting` tells, under `mu`).
struct restore_text {
    char* text;
    int length;
    sal_sem_t done;
    sal_mutex_t mu;
    bool waiting;
    int result;
    char message[XCMD_RESTORE_MESSAGE_MAX];
};

// How long "copy" waits for its restore (the job starts within 2 s; a text
// of the largest size runs in a few seconds).
constexpr int RESTORE_WAIT_US = 300 * 1000000;

void restore_free(restore_text* job) {
    if (!job) return;
    sal_free(job->text);
    if (job->done) sal_sem_destroy(job->done);
    if (job->mu) sal_mutex_destroy(job->mu);
    sal_free(job);
}

void restore_run(restore_text* job) {
    job->result = xcmd_restore_config(job->text, job->length, job->message, int(sizeof job->message));
    sal_mutex_take(job->mu, sal_mutex_FOREVER);
    sal_free(job->text);
    job->text = nullptr;
    const bool waiting = job->waiting;
    if (waiting) sal_sem_give(job->done);
    sal_mutex_give(job->mu);
    if (waiting) return;
    // Nobody waits for the answer: the address moves now.
    if (job->result == 0) xcmd_restore_address_move();
    restore_free(job);
}

void restore_job(void* arg) {
    const cli_job_calls* calls = cli_job_calls_get();
    if (calls) calls->remove(restore_job);
    restore_run(static_cast<restore_text*>(arg));
}

// Without the web server's job timer the restore runs on a thread of its own.
void restore_thread(void* arg) {
    restore_run(static_cast<restore_text*>(arg));
    sal_thread_exit(0);
}

int config_restore(const copy_args& a) {
    auto* job = static_cast<restore_text*>(sal_alloc(sizeof(restore_text), "xchandler_global_copy_config"));
    if (job) {
        job->text = static_cast<char*>(sal_alloc(XCMD_CONFIG_TEXT_MAX + 1, "xchandler_global_copy_config"));
        job->length = 0;
        job->done = sal_sem_create("restore", sal_sem_BINARY, 0);
        job->mu = sal_mutex_create("restore_job");
        job->waiting = true;
        job->result = 0;
        job->message[0] = 0;
    }
    if (!job || !job->text || !job->done || !job->mu) {
        restore_free(job);
        cons_puts("Warning :Havn't enough resources!");
        return 0;
    }
    int error = 0;
    cons_progress progress{};
    tftp_report report = copy_report(&progress);
    int got = tftp_get(a.file, &a.addr, reinterpret_cast<uint8_t*>(job->text), XCMD_CONFIG_TEXT_MAX, 1, &error,
                       &report);
    cons_progress_end(progress);
    if (error != 0 || got < 0) {
        restore_free(job);
        cons_transfer_failed("Warning :Failed to get the configuration file.", error, report);
        return 0;
    }
    job->text[got] = 0;
    job->length = got;
    // The restore waits for the commands in flight, this one among them.
    // The restore logs how it ended.
    settings_change_end();
    const cli_job_calls* calls = cli_job_calls_get();
    if ((!calls || !calls->add(1, restore_job, job)) &&
        sal_thread_create("restore", 65535, 127, restore_thread, job) == SAL_THREAD_ERROR) {
        restore_free(job);
        cons_puts("Warning :Havn't enough resources!");
        return 0;
    }
    // The restore runs on the job thread; the command tells how it ended.
    const bool ended = sal_sem_take(job->done, RESTORE_WAIT_US) == 0;
    sal_mutex_take(job->mu, sal_mutex_FOREVER);
    // A give that came after the time-out but before this look counts.
    const bool done = ended || job->text == nullptr;
    job->waiting = false;
    sal_mutex_give(job->mu);
    if (!done) {
        // The job frees itself and moves the address when it ends.
        cons_puts("Warning :The restore has not ended yet; the log will tell its outcome.");
        return 0;
    }
    // A kept restore says so too, before the lines that only warned.
    if (job->result == 0) cons_puts("Restore done: every line ran and the settings are saved.");
    if (job->message[0]) cons_puts(job->message);
    if (job->result == 0 && xcmd_restore_address_move() < 0)
        cons_puts("Warning :The management interface could not be moved to the restored settings; see the log.");
    restore_free(job);
    return 0;
}

// ---------------------------------------------------------------- firmware

// Another upgrade holds the image (the web's or another session's), or
// writes it while a backup would read it.
constexpr const char* FW_BUSY = "Warning :An upgrade has been already started (by someone else)!";

int sector_write_shown(int sector, const uint8_t* data, uint32_t len) {
    cons_printf("* Firmware write: sector=%d (image offset %d) with len=%d\n", sector,
                int(uint32_t(sector) * flashDesc.sector_size) - fw_start_offset(), int(len));
    return fw_sector_write(sector, data, len);
}

int firmware_backup(const copy_args& a) {
    // A read beside a write would send a mix of two images.
    const long mark = fw_image_read_mark();
    if (mark < 0) {
        cons_puts(FW_BUSY);
        return 0;
    }
    int32_t offset = fw_start_offset_find();
    int32_t length = fw_stored_length(uint32_t(offset));
    if (length <= 0) {
        cons_puts(fw_image_read_intact(mark) ? "Warning :read flash error!" : FW_BUSY);
        return 0;
    }
    uint32_t ss = flashDesc.sector_size;
    auto* out = static_cast<uint8_t*>(sal_alloc(size_t(length), "xchandler_global_copy"));
    if (!out) {
        cons_puts("Don't have enough resources!");
        return 0;
    }
    cons_printf("please wait...");
    for (int32_t done = 0; done < length;) {
        uint32_t pos = uint32_t(offset + done);
        uint32_t in = pos % ss;
        uint32_t chunk = std::min(uint32_t(length - done), ss - in);
        if (flashBlkRead(int(pos / ss), out + done, in, chunk) != 0) {
            cons_printf("\n");
            cons_puts(in + chunk == ss ? "Warning :read flash error!" : "Warning  :read flash error!");
            sal_free(out);
            return 0;
        }
        done += int32_t(chunk);
    }
    if (!fw_image_read_intact(mark)) {
        cons_printf("\n");
        cons_puts(FW_BUSY);
        sal_free(out);
        return 0;
    }
    int error = 0;
    cons_progress progress{true, 0, 0};
    tftp_report report = copy_report(&progress);
    int sent = tftp_put(a.file, &a.addr, out, length, 1, &error, &report);
    cons_progress_end(progress);
    if (error == 0) {
        if (sent == length) cons_puts("Firmware Backup process completed");
    } else {
        cons_transfer_failed("Warning :Failed to backup the firmware.", error, report);
    }
    sal_free(out);
    return 0;
}

int firmware_upgrade(const copy_args& a) {
    // Held until this command ends, however it ends.
    const fw_upgrade_hold hold;
    if (!hold.held()) {
        cons_puts(FW_BUSY);
        return 0;
    }
    int32_t offset = fw_start_offset();
    uint32_t space = fw_image_space(uint32_t(offset));
    // The image is received whole; its buffer is the larger of the usual
    // one and the flash space, one byte over so a larger file is seen.
    uint32_t capacity = std::max(FW_RECEIVE_BUFFER, space) + 1;
    auto* buf = static_cast<uint8_t*>(sal_alloc(capacity, "xchandler_global_copy"));
    if (!buf) {
        cons_puts("Warning :Havn't enough resource!");
        return 0;
    }
    int error = 0;
    cons_progress progress{};
    tftp_report report = copy_report(&progress);
    int got = tftp_get(a.file, &a.addr, buf, int(capacity), 1, &error, &report);
    cons_progress_end(progress);
    if (error != 0 || got < 0) {
        sal_free(buf);
        cons_transfer_failed("Warning :Fail to Upgrade Firmware.", error, report);
        return 0;
    }
    cons_printf("Reading %s:%s: Done. %u bytes read\nProgramming...", a.server, a.file, unsigned(got));
    int r = 0;
    switch (fw_image_check(buf, size_t(got), space)) {
    case FW_IMAGE_TOO_BIG:
    case FW_IMAGE_BAD_TRAILER: cons_puts("Warning :Invalid firmware provided for upgrade"); break;
    case FW_IMAGE_BAD_HEADER: cons_puts("Warning :check file header error"); break;
    case FW_IMAGE_BAD_TAG:
        cons_puts("Check file header - vendor error");
        r = 1;
        break;
    default:
        if (fw_image_write(buf, uint32_t(got), uint32_t(offset), sector_write_shown) != 0)
            cons_puts("Warning :write flash error");
        else
            cons_printf("Done. %u bytes written\n", unsigned(got));
        break;
    }
    sal_free(buf);
    return r;
}

}  // namespace

int xchandler_global_copy(int id, xcmd_ctx* ctx) {
    if (id != 21 && id != 34 && id != 43) return XCMD_E_ACTION_ID;
    copy_args a{};
    if (int r = fetch_server_file(ctx, &a)) return r;
    if (id == 21) return config_backup(a);
    if (id == 34) return firmware_backup(a);
    int choice = 0;
    if (int r = xcmd_arg_get(ctx, 2, &choice)) return r;
    if (choice == 0) return config_restore(a);
    if (choice == 1) return firmware_upgrade(a);
    return XCMD_E_CHOICE;
}
