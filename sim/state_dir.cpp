/*
 * Makes the state folder usable and keeps an flock on it through a descriptor held open. Folder,
 * lock and flash file are checked in that order, and g_lock_fd takes the descriptor only when all
 * pass. Before a restart its number goes into an environment variable, which the next image's
 * preparation consults before opening the folder itself.
 */
#include "sim/state_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/board.h"

namespace sim {

namespace {
constexpr const char* kLockEnv = "SWITCHFW_STATE_LOCK_FD";
int g_lock_fd = -1;

std::string why(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// The lock a restarted image inherited from the one before, when it is on
// this folder; -1 otherwise.
int inherited_lock(const struct stat& dir_st) {
    const char* v = std::getenv(kLockEnv);
    if (!v) return -1;
    int fd = std::atoi(v);
    // Dropped once read, so that no program started later takes the number for its own.
    unsetenv(kLockEnv);
    struct stat st {};
    // The number alone proves nothing: the descriptor must refer to the folder's own device and
    // inode.
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_dev != dir_st.st_dev || st.st_ino != dir_st.st_ino) return -1;
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}
}  // namespace

bool state_dir_prepare(const std::string& dir, std::string* error) {
    if (dir.empty()) {
        *error = "bad --state: empty folder name";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::error_code ec2;
    if (!std::filesystem::is_directory(dir, ec2)) {
        *error = "cannot use state folder " + dir + ": " + (ec ? ec.message() : std::string("not a folder"));
        return false;
    }
    struct stat dir_st {};
    if (stat(dir.c_str(), &dir_st) != 0) {
        *error = why("cannot use state folder " + dir, errno);
        return false;
    }
    int fd = inherited_lock(dir_st);
    if (fd < 0) fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = why("cannot use state folder " + dir, errno);
        return false;
    }
    // An flock belongs to the open file description, so an inherited descriptor passes at once,
    // while another process's separate open gets EWOULDBLOCK.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        close(fd);
        *error = err == EWOULDBLOCK ? "state folder " + dir + " is in use by another switchfw"
                                    : why("cannot lock state folder " + dir, err);
        return false;
    }
    // A flash file that can be read but not written would make the board
    // run on a copy in memory and lose every change: refuse instead.
    const std::string flash = dir + "/flash.bin";
    int ff = open(flash.c_str(), O_RDWR | O_CLOEXEC);
    // ENOENT passes: a new folder has no flash file yet, and none is created here.
    if (ff < 0 && errno != ENOENT) {
        int err = errno;
        close(fd);
        *error = why("flash file " + flash + " cannot be written", err);
        return false;
    }
    if (ff >= 0) close(ff);
    if (g_lock_fd >= 0 && g_lock_fd != fd) close(g_lock_fd);
    g_lock_fd = fd;
    return true;
}

void state_dir_prepare_exec() {
    plat_fds_close_on_exec();
    if (g_lock_fd < 0) return;
    // Exec keeps only descriptors without FD_CLOEXEC; descriptor 7, say, stays 7 and is passed on
    // as "7".
    fcntl(g_lock_fd, F_SETFD, 0);
    setenv(kLockEnv, std::to_string(g_lock_fd).c_str(), 1);
}

}  // namespace sim
