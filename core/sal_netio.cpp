/*
 * Serves "host:file" names by downloading the whole remote file first and then handing out an
 * ordinary descriptor or stream on a local copy. An open checks the name, has the registered get
 * function fill a heap buffer, writes that to a temporary file and reopens it read-only. A small
 * table, guarded by one mutex, ties each open descriptor or stream to its temporary file. Closing
 * empties the table entry, closes the file and then removes the copy.
 */
#include "core/sal_netio.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/sal.h"
#include "core/sal_appl.h"
#include "platform/fileio.h"

namespace {

// A null stream marks an entry opened by descriptor; that decides whether sal_netio_close or
// sal_netio_fclose recognises it.
struct netio_entry {
    bool in_use;
    FILE* stream;
    int fd;
    char tmp[SAL_NETIO_TMP_MAX + 1];
};

// The table is used from the diagnostic shell's thread; the lock only keeps
// two callers from taking one entry.
std::mutex g_mu;
netio_entry g_open[MAX_NETIO_OPEN];
sal_netio_get_t g_get = nullptr;

constexpr char kLocalDevice[] = "flash";

// Strict dotted-quad IPv4 into network order.
bool parse_ipv4(const char* s, size_t n, uint32_t* out) {
    uint32_t v = 0;
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        if (i >= n || s[i] < '0' || s[i] > '9') return false;
        uint32_t part = 0;
        int digits = 0;
        for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
            // Three digits at most keep part below 1000, so it cannot overflow before the range
            // test; "010" is read as decimal 10.
            if (++digits > 3) return false;
            part = part * 10 + uint32_t(s[i] - '0');
        }
        if (part > 255) return false;
        v = (v << 8) | part;
        if (++parts < 4) {
            if (i >= n || s[i] != '.') return false;
            ++i;
        }
    }
    if (i != n) return false;
    // Shifting the bytes out, highest first, gives network order whatever the byte order of the
    // CPU.
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    std::memcpy(out, b, 4);
    return true;
}

// Fetches the file of a TFTP name into a temporary copy and opens it for
// reading; the descriptor, or -1 with nothing left behind.
int fetch_open(const char* name, int flags, char* tmp_out) {
    if (!name) {
        sal_printf("netio: Null filename\n");
        errno = EINVAL;
        return -1;
    }
    // The first colon ends the host part, so the file part may contain more of them.
    const char* colon = std::strchr(name, ':');
    if (!colon) {
        sal_printf("netio: Filename syntax error (host:file)\n");
        errno = EINVAL;
        return -1;
    }
    if ((flags & O_ACCMODE) != O_RDONLY) {
        sal_printf("netio: cannot write files on TFTP connections\n");
        errno = EROFS;
        return -1;
    }
    // [user[%pass]@]host: TFTP has no login, so user and password go unused.
    const char* host = name;
    for (const char* p = name; p < colon; ++p)
        if (*p == '@') host = p + 1;
    const size_t host_len = size_t(colon - host);
    if (host_len == 0) {
        sal_printf("netio: Insufficient filename (user[%%pass]@host:file)\n");
        errno = EINVAL;
        return -1;
    }
    uint32_t server = 0;
    if (!parse_ipv4(host, host_len, &server)) {
        char shown[64];
        std::snprintf(shown, sizeof shown, "%.*s", int(host_len), host);
        sal_printf("invliad IP : %s\n", shown);
        errno = EINVAL;
        return -1;
    }
    const char* file = colon[1] ? colon + 1 : ".";
    const char* last = std::strrchr(file, '/');
    last = last ? last + 1 : file;
    char tmp[SAL_NETIO_TMP_MAX + 1];
    const int tn = std::snprintf(tmp, sizeof tmp, "%s.temp", last);
    char path[FIO_PATH_MAX];
    // snprintf returns the length it wanted, so a name too long for tmp is refused, not cut. With
    // ".temp" taking 5 of 32 characters, the last component may have 27.
    if (tn < 0 || tn > SAL_NETIO_TMP_MAX || sal_expand_file(tmp, path, sizeof path)) {
        sal_printf("can't create file %s.temp\n", last);
        errno = ENAMETOOLONG;
        return -1;
    }
    if (!g_get) {
        errno = ENOSYS;
        return -1;
    }
    auto* buf = static_cast<uint8_t*>(sal_alloc(SAL_NETIO_BUF, "SAL_NETIO"));
    if (!buf) {
        errno = ENOMEM;
        return -1;
    }
    const int len = g_get(file, server, buf, SAL_NETIO_BUF);
    if (len < 0) {
        sal_free(buf);
        errno = EIO;
        return -1;
    }
    // Created only after the transfer succeeded, so a failed download leaves no file to remove.
    int fd = fio_open(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) {
        sal_free(buf);
        sal_printf("can't create file %s\n", tmp);
        return -1;
    }
    const long wrote = fio_write(fd, buf, size_t(len));
    sal_free(buf);
    // Closed whether or not the write was complete; a failed close also counts as a failed copy.
    const int closed = fio_close(fd);
    if (wrote != len || closed != 0) {
        sal_printf(wrote != len ? "wrote != len\n" : "close(fd) failed\n");
        fio_remove(path);
        errno = EIO;
        return -1;
    }
    // The second open gives the caller a read-only descriptor positioned at the start of the file.
    fd = fio_open(path, O_RDONLY);
    if (fd < 0) {
        fio_remove(path);
        return -1;
    }
    std::memcpy(tmp_out, tmp, sizeof tmp);
    return fd;
}

// Records an open copy; false (and errno EMFILE) when the table is full.
netio_entry* take_entry() {
    // The entry is only found here, not marked; a caller that keeps it must fill it before
    // releasing g_mu.
    for (auto& e : g_open)
        if (!e.in_use) return &e;
    errno = EMFILE;
    return nullptr;
}

void drop_copy(const char* tmp) {
    char path[FIO_PATH_MAX];
    if (sal_expand_file(tmp, path, sizeof path) == 0) fio_remove(path);
}

}  // namespace

void sal_netio_get_set(sal_netio_get_t fn) { g_get = fn; }

// The length must match as well as the text, so "flash:a" is local but "flash2:a" is a TFTP name.
// A leading '/' makes a name local even if it holds a colon.
bool sal_netio_name(const char* name) {
    if (!name || name[0] == '/') return false;
    const char* colon = std::strchr(name, ':');
    if (!colon) return false;
    return !(size_t(colon - name) == sizeof kLocalDevice - 1 && std::strncmp(name, kLocalDevice, sizeof kLocalDevice - 1) == 0);
}

int sal_netio_open(const char* name, int flags) {
    {
        // Fails early on a full table, before any download. Nothing is reserved, because the lock
        // is not held during the transfer.
        std::lock_guard<std::mutex> g(g_mu);
        if (!take_entry()) return -1;
    }
    char tmp[SAL_NETIO_TMP_MAX + 1];
    const int fd = fetch_open(name, flags, tmp);
    if (fd < 0) return -1;
    std::lock_guard<std::mutex> g(g_mu);
    netio_entry* e = take_entry();
    // Other opens may have filled the table meanwhile; the finished copy is then closed and
    // removed.
    if (!e) {
        fio_close(fd);
        drop_copy(tmp);
        return -1;
    }
    *e = netio_entry{true, nullptr, fd, {}};
    std::memcpy(e->tmp, tmp, sizeof tmp);
    return fd;
}

FILE* sal_netio_fopen(const char* name, const char* mode) {
    const bool reading = mode && mode[0] == 'r' && !std::strchr(mode, '+');
    // Any mode but plain reading, a null one included, becomes O_RDWR, which fetch_open refuses
    // with EROFS.
    const int fd = sal_netio_open(name, reading ? O_RDONLY : O_RDWR);
    if (fd < 0) return nullptr;
    FILE* f = fio_fdopen(fd, "r");
    std::lock_guard<std::mutex> g(g_mu);
    // sal_netio_open has already recorded the descriptor, so its entry is found by fd and either
    // gains the stream or is undone.
    for (auto& e : g_open) {
        if (!e.in_use || e.fd != fd) continue;
        if (!f) {
            sal_printf("%s: %s\n", "fdopen", std::strerror(errno));
            fio_close(fd);
            drop_copy(e.tmp);
            e = netio_entry{};
            return nullptr;
        }
        e.stream = f;
    }
    return f;
}

int sal_netio_close(int fd) {
    netio_entry e{};
    {
        std::lock_guard<std::mutex> g(g_mu);
        netio_entry* found = nullptr;
        for (auto& x : g_open)
            if (x.in_use && !x.stream && x.fd == fd) found = &x;
        if (!found) return 1;
        // Copied out and cleared before the close: once fd is closed, its number can be given to
        // another open, which must not meet this old entry.
        e = *found;
        *found = netio_entry{};
    }
    const int r = fio_close(fd);
    drop_copy(e.tmp);
    return r == 0 ? 0 : -1;
}

int sal_netio_fclose(FILE* f) {
    netio_entry e{};
    {
        std::lock_guard<std::mutex> g(g_mu);
        netio_entry* found = nullptr;
        for (auto& x : g_open)
            if (x.in_use && x.stream == f) found = &x;
        // Descriptor entries have a null stream and would match a null f, so f is tested too.
        if (!found || !f) return 1;
        e = *found;
        *found = netio_entry{};
    }
    const int r = std::fclose(f);
    drop_copy(e.tmp);
    return r == 0 ? 0 : -1;
}

int sal_netio_refuse(const char* op) {
    static constexpr struct {
        const char* op;
        const char* text;
    } kRefusals[] = {
        {"ls", "netio_ls: cannot list files on TFTP connections"},
        {"remove", "netio_remove: cannot remove files on TFTP connections"},
        {"rename", "netio_rename: cannot rename files on TFTP connections"},
        {"mkdir", "netio_mkdir: cannot make directories on TFTP connections"},
        {"rmdir", "netio_rmdir: cannot remove directories on TFTP connections"},
        {"opendir", "netio_opendir: cannot open directories on TFTP connections"},
    };
    // An op not in the list prints nothing but still fails with ENOTSUP; op must not be null.
    for (const auto& r : kRefusals)
        if (std::strcmp(r.op, op) == 0) sal_printf("%s\n", r.text);
    errno = ENOTSUP;
    return -1;
}
