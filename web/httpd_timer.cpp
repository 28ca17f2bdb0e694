// Deferred jobs of the web interface: handlers post them from "httpd",
// thread "httpd_timer" runs them every 750 ms. A job repeats at its
// interval until it removes itself. The list has a lock, since two threads
// change it; a job runs without it, so it may add or remove jobs.
#include <new>

#include "core/sal.h"
#include "platform/clock.h"
#include "web/httpd_internal.h"

struct httpd_timer_job {
    uint32_t interval;  // seconds between runs; 0: every pass
    uint64_t last_run;  // firmware seconds
    void* argument;
    httpd_job_fn function;  // none: removed, freed on the next pass
    httpd_timer_job* next;
};

namespace {

constexpr uint32_t PASS_PAUSE_US = 750000;

httpd_timer_job* job_head = nullptr;

sal_mutex_t job_lock() {
    static const sal_mutex_t m = sal_mutex_create("httpd_timer");
    return m;
}

uint64_t job_now_s() { return plat_time_us() / 1000000; }

// The job this thread is running. A job that removes its own function
// removes only itself, so a second job of the same function, queued with
// other data, still runs.
thread_local httpd_timer_job* running_job = nullptr;

}  // namespace

httpd_timer_job* httpd_timer_add(uint32_t interval, httpd_job_fn function, void* argument) {
    if (!function) return nullptr;
    auto* job = new (std::nothrow) httpd_timer_job{interval, job_now_s(), argument, function, nullptr};
    if (!job) return nullptr;
    sal_mutex_guard g(job_lock());
    job->next = job_head;
    job_head = job;
    return job;
}

void httpd_timer_remove(httpd_job_fn function) {
    if (!function) return;
    sal_mutex_guard g(job_lock());
    if (running_job && running_job->function == function) {
        running_job->function = nullptr;
        return;
    }
    for (httpd_timer_job* j = job_head; j; j = j->next)
        if (j->function == function) j->function = nullptr;
}

void httpd_timer_run() {
    sal_mutex_guard g(job_lock());
    httpd_timer_job* prev = nullptr;
    for (httpd_timer_job* j = job_head; j;) {
        if (!j->function) {
            httpd_timer_job* next = j->next;
            if (prev) prev->next = next;
            else job_head = next;
            delete j;
            if (!prev) return;  // the head was removed: the rest runs next pass
            j = next;
            continue;
        }
        if (j->interval == 0 || job_now_s() - j->last_run >= j->interval) {
            const httpd_job_fn fn = j->function;
            void* arg = j->argument;
            // Only this thread frees jobs, so j stays valid while unlocked.
            running_job = j;
            sal_mutex_give(job_lock());
            fn(arg);
            sal_mutex_take(job_lock(), sal_mutex_FOREVER);
            running_job = nullptr;
            j->last_run = job_now_s();
        }
        prev = j;
        j = j->next;
    }
}

void httpd_timer_thread(void*) {
    for (;;) {
        httpd_timer_run();
        sal_usleep(PASS_PAUSE_US);
    }
}
