/*
 * Gives mounted file systems one POSIX-like interface of paths, descriptors, directories and stdio
 * streams. A path is made absolute, matched to the mount with the longest fitting directory, and
 * passed to that file system's operations as the part below the mount. Open files then go by
 * descriptor to an operations table and node, with the position kept here. Operations report
 * errors as negative errno values, which become -1 or null with errno set. One recursive lock
 * guards all the shared tables and the current directory.
 */
#include "platform/fileio.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {
// The mutex is never deleted, so code that still runs while the process exits, after static
// objects are destroyed, can take it. It is recursive because public calls use each other, as
// fio_remove does with fio_stat.
std::recursive_mutex& lock() {
    static auto* m = new std::recursive_mutex;
    return *m;
}
using Guard = std::lock_guard<std::recursive_mutex>;

// Only pointers are kept, so a registered operations table must stay alive; fio_forget_all does
// not empty this list.
std::vector<const fio_fs_ops*> g_types;

struct Mount {
    std::string dir;  // normalised, "/" or "/a/b"
    const fio_fs_ops* ops = nullptr;
};
std::vector<Mount> g_mounts;

struct File {
    bool used = false;
    const fio_fs_ops* ops = nullptr;
    uint32_t node = 0;
    uint64_t pos = 0;
    int oflag = 0;
};
File g_files[FIO_OPEN_MAX];

std::string g_cwd = "/";

int fail(int err) {
    errno = err;
    return -1;
}

// Joins the path to the current directory and resolves ".", ".." and
// doubled "/". False when it is too long.
bool normalise(const char* path, std::string* out) {
    // Works on the text alone and does not check that the directories exist. With the current
    // directory "/a", the path "../b//./c" gives "/b/c"; ".." at the root stays at the root. On
    // failure *out is left as it was.
    if (!path || !*path) return false;
    std::string full = path[0] == '/' ? std::string(path) : g_cwd + "/" + path;
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < full.size()) {
        size_t j = full.find('/', i);
        if (j == std::string::npos) j = full.size();
        std::string part = full.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            if (part.size() > FIO_NAME_MAX) return false;
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string r;
    for (auto& p : parts) r += "/" + p;
    if (r.empty()) r.push_back('/');
    // The limit counts the closing NUL, so the longest path has FIO_PATH_MAX - 1 characters.
    if (r.size() >= FIO_PATH_MAX) return false;
    *out = r;
    return true;
}

// Finds the mount holding a normalised path; *rest is the path below it.
const Mount* find_mount(const std::string& path, std::string* rest) {
    // The longest matching directory wins. With mounts at "/" and "/a", the path "/a/b" goes to
    // "/a" with rest "b". The result points into g_mounts, so it holds only until the next mount
    // or unmount.
    const Mount* best = nullptr;
    for (auto& m : g_mounts) {
        // Comparing with the slash included keeps "/ab" out of a mount at "/a".
        bool inside = m.dir == "/" || path == m.dir || path.compare(0, m.dir.size() + 1, m.dir + "/") == 0;
        if (inside && (!best || m.dir.size() > best->dir.size())) best = &m;
    }
    // For the mount point itself the rest is empty. The min is needed there: "/a" has 2 characters
    // while the cut would start at 3, and substr throws beyond the end.
    if (best) *rest = best->dir == "/" ? path.substr(1) : path.substr(std::min(path.size(), best->dir.size() + 1));
    return best;
}

// Resolves a caller's path to a file system; -1 with errno when it cannot.
const fio_fs_ops* resolve(const char* path, std::string* rest) {
    std::string norm;
    if (!path) return errno = EFAULT, nullptr;
    // normalise fails for an empty path as well as for a long one; the first character tells the
    // two apart.
    if (!normalise(path, &norm)) return errno = (path[0] ? ENAMETOOLONG : ENOENT), nullptr;
    const Mount* m = find_mount(norm, rest);
    if (!m) return errno = ENOENT, nullptr;
    return m->ops;
}

File* file(int fd) {
    if (fd < 0 || fd >= FIO_OPEN_MAX || !g_files[fd].used) return nullptr;
    return &g_files[fd];
}

int result(long r) { return r < 0 ? fail(static_cast<int>(-r)) : static_cast<int>(r); }
}  // namespace

// An open directory holds its own node and takes no slot in g_files, so it does not count towards
// FIO_OPEN_MAX.
struct fio_dir {
    const fio_fs_ops* ops;
    uint32_t node;
    uint32_t pos;
    fio_dirent ent;
};

// Drops the state without calling any file system's umount or close. Registered types stay, so
// mounting again needs no new registration.
void fio_forget_all() {
    Guard g(lock());
    g_mounts.clear();
    for (auto& f : g_files) f = File{};
    g_cwd.assign(1, '/');
}

// Lets a caller make several fio calls as one step; the same thread can still make them while it
// holds the lock.
void fio_lock() { lock().lock(); }
void fio_unlock() { lock().unlock(); }

// A second registration of the same table or name succeeds without effect: the first one stays in
// use.
int fio_register_fstype(const fio_fs_ops* ops) {
    Guard g(lock());
    for (auto* t : g_types)
        if (t == ops || std::strcmp(t->name, ops->name) == 0) return 0;
    g_types.push_back(ops);
    return 0;
}

int fio_mount(const char* devname, const char* dir, const char* fstype) {
    Guard g(lock());
    std::string norm;
    if (!dir || !normalise(dir, &norm)) return fail(EINVAL);
    const fio_fs_ops* ops = nullptr;
    for (auto* t : g_types)
        if (fstype && std::strcmp(t->name, fstype) == 0) ops = t;
    if (!ops) return fail(ENODEV);
    for (auto& m : g_mounts)
        if (m.dir == norm) return fail(EBUSY);
    // Called after all the checks, so a refused mount leaves nothing to undo.
    int r = ops->mount();
    if (r < 0) return fail(-r);
    g_mounts.push_back(Mount{norm, ops});
    return 0;
}

int fio_umount(const char* dir) {
    Guard g(lock());
    std::string norm;
    if (!dir || !normalise(dir, &norm)) return fail(EINVAL);
    for (size_t i = 0; i < g_mounts.size(); ++i) {
        if (g_mounts[i].dir != norm) continue;
        // Open files are matched by their operations table, since a descriptor does not record its
        // path.
        for (auto& f : g_files)
            if (f.used && f.ops == g_mounts[i].ops) return fail(EBUSY);
        int r = g_mounts[i].ops->umount();
        if (r < 0) return fail(-r);
        g_mounts.erase(g_mounts.begin() + static_cast<long>(i));
        return 0;
    }
    return fail(EINVAL);
}

int fio_open(const char* path, int oflag, int) {
    Guard g(lock());
    std::string rest;
    const fio_fs_ops* ops = resolve(path, &rest);
    if (!ops) return -1;
    // Takes the lowest free descriptor, and does so before the file system's open, so that a full
    // table cannot leave a file created, truncated or held open.
    int fd = 0;
    while (fd < FIO_OPEN_MAX && g_files[fd].used) ++fd;
    if (fd == FIO_OPEN_MAX) return fail(EMFILE);
    uint32_t node = 0;
    int r = ops->open(rest.c_str(), oflag, &node);
    if (r < 0) return fail(-r);
    g_files[fd] = File{true, ops, node, 0, oflag};
    return fd;
}

long fio_read(int fd, void* buf, size_t len) {
    Guard g(lock());
    File* f = file(fd);
    if (!f) return fail(EBADF);
    // O_RDONLY is 0 and cannot be tested as a bit, hence the comparison of the whole access field.
    if ((f->oflag & O_ACCMODE) == O_WRONLY) return fail(EBADF);
    long r = f->ops->read(f->node, f->pos, buf, len);
    if (r < 0) return fail(static_cast<int>(-r));
    f->pos += static_cast<uint64_t>(r);
    return r;
}

long fio_write(int fd, const void* buf, size_t len) {
    Guard g(lock());
    File* f = file(fd);
    if (!f) return fail(EBADF);
    if ((f->oflag & O_ACCMODE) == O_RDONLY) return fail(EBADF);
    // The position moves to the end of the file before every write, whatever was sought before;
    // the lock keeps other fio writers from getting in between.
    if (f->oflag & O_APPEND) {
        struct stat st;
        f->ops->stat(f->node, &st);
        f->pos = static_cast<uint64_t>(st.st_size);
    }
    long r = f->ops->write(f->node, f->pos, buf, len);
    if (r < 0) return fail(static_cast<int>(-r));
    f->pos += static_cast<uint64_t>(r);
    return r;
}

off_t fio_lseek(int fd, off_t off, int whence) {
    Guard g(lock());
    File* f = file(fd);
    if (!f) return fail(EBADF);
    int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<int64_t>(f->pos);
    } else if (whence == SEEK_END) {
        struct stat st;
        f->ops->stat(f->node, &st);
        base = st.st_size;
    } else if (whence != SEEK_SET) {
        return fail(EINVAL);
    }
    // With a size of 100, SEEK_END and -10 give 90. A position beyond the end is accepted here;
    // what happens there is up to the file system.
    int64_t np = base + off;
    if (np < 0) return fail(EINVAL);
    f->pos = static_cast<uint64_t>(np);
    return static_cast<off_t>(np);
}

int fio_close(int fd) {
    Guard g(lock());
    File* f = file(fd);
    if (!f) return fail(EBADF);
    f->ops->close(f->node);
    *f = File{};
    return 0;
}

int fio_fstat(int fd, struct stat* st) {
    Guard g(lock());
    File* f = file(fd);
    if (!f) return fail(EBADF);
    return result(f->ops->stat(f->node, st));
}

int fio_stat(const char* path, struct stat* st) {
    Guard g(lock());
    std::string rest;
    const fio_fs_ops* ops = resolve(path, &rest);
    if (!ops) return -1;
    uint32_t node = 0;
    int r = ops->lookup(rest.c_str(), &node);
    if (r < 0) return fail(-r);
    return result(ops->stat(node, st));
}

int fio_mkdir(const char* path, int) {
    Guard g(lock());
    std::string rest;
    const fio_fs_ops* ops = resolve(path, &rest);
    if (!ops) return -1;
    // An empty rest means the mount point itself, which always exists.
    if (rest.empty()) return fail(EEXIST);
    return result(ops->mkdir(rest.c_str()));
}

int fio_rmdir(const char* path) {
    Guard g(lock());
    std::string rest;
    const fio_fs_ops* ops = resolve(path, &rest);
    if (!ops) return -1;
    // The root of a mount cannot be removed; it goes away through fio_umount.
    if (rest.empty()) return fail(EBUSY);
    return result(ops->rmdir(rest.c_str()));
}

int fio_unlink(const char* path) {
    Guard g(lock());
    std::string rest;
    const fio_fs_ops* ops = resolve(path, &rest);
    if (!ops) return -1;
    return result(ops->unlink(rest.c_str()));
}

int fio_remove(const char* path) {
    // Holding the lock across both steps keeps the path from changing between file and directory
    // after the check.
    Guard g(lock());
    struct stat st;
    if (fio_stat(path, &st) < 0) return -1;
    return S_ISDIR(st.st_mode) ? fio_rmdir(path) : fio_unlink(path);
}

int fio_rename(const char* from, const char* to) {
    Guard g(lock());
    std::string rf, rt;
    const fio_fs_ops* a = resolve(from, &rf);
    if (!a) return -1;
    const fio_fs_ops* b = resolve(to, &rt);
    if (!b) return -1;
    // A rename works inside one file system only; a caller has to copy the file when it gets
    // EXDEV.
    if (a != b) return fail(EXDEV);
    return result(a->rename(rf.c_str(), rt.c_str()));
}

int fio_chdir(const char* path) {
    Guard g(lock());
    std::string norm, rest;
    if (!path || !normalise(path, &norm)) return fail(path && *path ? ENAMETOOLONG : ENOENT);
    const Mount* m = find_mount(norm, &rest);
    if (!m) return fail(ENOENT);
    uint32_t node = 0;
    int r = m->ops->lookup(rest.c_str(), &node);
    if (r < 0) return fail(-r);
    struct stat st;
    m->ops->stat(node, &st);
    if (!S_ISDIR(st.st_mode)) return fail(ENOTDIR);
    // Changed only after every check has passed, so a failed call keeps the old directory. The
    // stored path is normalised and absolute, as joining relative paths needs.
    g_cwd = norm;
    return 0;
}

char* fio_getcwd(char* buf, size_t size) {
    Guard g(lock());
    // The NUL needs room too: "/a" takes a buffer of 3 bytes.
    if (!buf || size <= g_cwd.size()) {
        errno = ERANGE;
        return nullptr;
    }
    std::memcpy(buf, g_cwd.c_str(), g_cwd.size() + 1);
    return buf;
}

fio_dir* fio_opendir(const char* path) {
    Guard g(lock());
    std::string rest;
    const fio_fs_ops* ops = resolve(path, &rest);
    if (!ops) return nullptr;
    uint32_t node = 0;
    // Opened rather than looked up, so the node is held until fio_closedir; the path that finds no
    // directory has to close it again.
    int r = ops->open(rest.c_str(), O_RDONLY, &node);
    if (r < 0) return errno = -r, nullptr;
    struct stat st;
    ops->stat(node, &st);
    if (!S_ISDIR(st.st_mode)) {
        ops->close(node);
        return errno = ENOTDIR, nullptr;
    }
    return new fio_dir{ops, node, 0, {}};
}

fio_dirent* fio_readdir(fio_dir* d) {
    Guard g(lock());
    if (!d) return errno = EBADF, nullptr;
    // The file system advances d->pos itself. The end of the directory returns null and leaves
    // errno alone, so a caller that must tell it from an error clears errno first. The entry
    // returned is overwritten by the next call and freed by fio_closedir.
    int r = d->ops->readdir(d->node, &d->pos, d->ent.d_name, sizeof d->ent.d_name);
    if (r <= 0) {
        if (r < 0) errno = -r;
        return nullptr;
    }
    return &d->ent;
}

int fio_closedir(fio_dir* d) {
    Guard g(lock());
    if (!d) return fail(EBADF);
    d->ops->close(d->node);
    delete d;
    return 0;
}

namespace {
// The stream's cookie is the descriptor number itself, stored in the pointer, so there is nothing
// to allocate or free.
ssize_t cookie_read(void* c, char* buf, size_t n) {
    long r = fio_read(static_cast<int>(reinterpret_cast<intptr_t>(c)), buf, n);
    return r < 0 ? -1 : r;
}
ssize_t cookie_write(void* c, const char* buf, size_t n) {
    long r = fio_write(static_cast<int>(reinterpret_cast<intptr_t>(c)), buf, n);
    return r < 0 ? 0 : r;  // 0 reports the error to the stream
}
// The stream expects the new absolute position back through *off, not just a success code.
int cookie_seek(void* c, off64_t* off, int whence) {
    off_t r = fio_lseek(static_cast<int>(reinterpret_cast<intptr_t>(c)), static_cast<off_t>(*off), whence);
    if (r < 0) return -1;
    *off = r;
    return 0;
}
int cookie_close(void* c) { return fio_close(static_cast<int>(reinterpret_cast<intptr_t>(c))); }

bool parse_mode(const char* mode, int* oflag) {
    if (!mode) return false;
    // The plus may stand anywhere, so "r+b" and "rb+" both open for reading and writing; other
    // letters after the first are ignored.
    bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'r': *oflag = plus ? O_RDWR : O_RDONLY; return true;
        case 'w': *oflag = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; return true;
        case 'a': *oflag = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; return true;
        default: return false;
    }
}
}  // namespace

// The mode is only checked for form; what the descriptor may do was fixed when it was opened.
// Closing the stream closes the descriptor too, but if this call fails the caller still owns it.
FILE* fio_fdopen(int fd, const char* mode) {
    int oflag = 0;
    if (!parse_mode(mode, &oflag)) return errno = EINVAL, nullptr;
    {
        Guard g(lock());
        if (!file(fd)) return errno = EBADF, nullptr;
    }
    cookie_io_functions_t io{cookie_read, cookie_write, cookie_seek, cookie_close};
    return fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(fd)), mode, io);
}

FILE* fio_fopen(const char* path, const char* mode) {
    int oflag = 0;
    if (!parse_mode(mode, &oflag)) return errno = EINVAL, nullptr;
    int fd = fio_open(path, oflag);
    if (fd < 0) return nullptr;
    FILE* f = fio_fdopen(fd, mode);
    if (!f) {
        // fio_close may set errno itself, so the reason for the failure is saved around it.
        int e = errno;
        fio_close(fd);
        errno = e;
    }
    return f;
}
