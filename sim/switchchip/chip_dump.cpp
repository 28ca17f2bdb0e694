/*
 * Turns signals into register dumps on an ordinary thread, since writing a file is not allowed
 * inside a signal handler. The handler sends the signal number as one byte through a pipe; the
 * watcher thread blocks on the other end, dumps, and for SIGTERM or SIGINT then raises the signal
 * again with its default action. Starting creates pipe, thread and handlers in that order, and
 * stopping takes them down in reverse.
 */
#include "sim/switchchip/chip_dump.h"

#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/kernel.h"
#include "sim/switchchip/switch_chip.h"

namespace sim {

namespace {
int g_pipe[2] = {-1, -1};
std::thread g_thread;
std::atomic<bool> g_running{false};

void on_signal(int sig) {
    // Only async-signal-safe work here: hand the signal to the thread.
    unsigned char b = static_cast<unsigned char>(sig);
    ssize_t r = write(g_pipe[1], &b, 1);
    (void)r;
}

void watcher(SwitchChip* chip, std::string path) {
    plat_name_this_thread("sim chip dump");
    for (;;) {
        unsigned char b = 0;
        ssize_t n = read(g_pipe[0], &b, 1);
        if (n < 0) continue;
        // No signal has number 0, so that byte is free to mean stop.
        if (n == 0 || b == 0) return;  // stop request
        if (!chip->dump_to_file(path)) std::fprintf(stderr, "switchfw: cannot write chip dump %s\n", path.c_str());
        if (b == SIGTERM || b == SIGINT) {
            // End as the signal would have ended the process.
            std::signal(b, SIG_DFL);
            raise(b);
        }
    }
}
}  // namespace

bool chip_dump_path_check(const std::string& path, std::string* error) {
    const std::string tmp = path + ".tmp";
    struct stat st {};
    int err = 0;
    // A folder at path is refused here, as creating the .tmp file beside it would succeed and only
    // the rename fail.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        err = EISDIR;
    } else if (int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); fd < 0) {
        err = errno;
    } else {
        close(fd);
        unlink(tmp.c_str());
    }
    if (err == 0) return true;
    *error = "cannot write --chip-dump " + path + ": " + std::strerror(err);
    return false;
}

bool chip_dump_start(SwitchChip* chip, const std::string& path) {
    // The exchange claims the service in one step, so of two concurrent callers only one goes on.
    if (g_running.exchange(true)) return false;
    if (pipe2(g_pipe, O_CLOEXEC) != 0) {
        g_running = false;
        return false;
    }
    g_thread = std::thread(watcher, chip, path);
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGUSR1, SIGTERM, SIGINT}) sigaction(s, &sa, nullptr);
    return true;
}

void chip_dump_stop() {
    if (!g_running) return;
    // Handlers go first, so that no later signal writes to a closed pipe.
    for (int s : {SIGUSR1, SIGTERM, SIGINT}) std::signal(s, SIG_DFL);
    unsigned char z = 0;
    // Signal bytes already in the pipe are read before this one.
    ssize_t r = write(g_pipe[1], &z, 1);
    (void)r;
    if (g_thread.joinable()) g_thread.join();
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_running = false;
}

}  // namespace sim
