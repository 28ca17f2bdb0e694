// The operating system's file I/O: a mount table, descriptors, streams and
// directories over the file-system types registered with it (the RAM file
// system "ramfs"). Failures answer -1 (or null) with errno set.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

constexpr int FIO_NAME_MAX = 59;   // one path element
constexpr int FIO_PATH_MAX = 256;  // a whole path
constexpr int FIO_OPEN_MAX = 32;   // open descriptors

// A file-system type. Paths handed to it are relative to its root, with
// "." and ".." resolved ("" is the root). Results: 0 / a count, or -errno.
struct fio_fs_ops {
    const char* name;
    int (*mount)();
    int (*umount)();
    int (*lookup)(const char* path, uint32_t* node);
    int (*open)(const char* path, int oflag, uint32_t* node);  // the node is held until close
    int (*close)(uint32_t node);
    long (*read)(uint32_t node, uint64_t pos, void* buf, size_t len);
    long (*write)(uint32_t node, uint64_t pos, const void* buf, size_t len);
    int (*truncate)(uint32_t node);
    int (*stat)(uint32_t node, struct stat* st);
    int (*mkdir)(const char* path);
    int (*rmdir)(const char* path);
    int (*unlink)(const char* path);
    int (*rename)(const char* from, const char* to);
    // Next entry of a directory from *pos: 1 with the name, 0 at the end.
    int (*readdir)(uint32_t dir, uint32_t* pos, char* name, size_t size);
};
int fio_register_fstype(const fio_fs_ops* ops);

int fio_mount(const char* devname, const char* dir, const char* fstype);
int fio_umount(const char* dir);

int fio_open(const char* path, int oflag, int mode = 0);
long fio_read(int fd, void* buf, size_t len);
long fio_write(int fd, const void* buf, size_t len);
off_t fio_lseek(int fd, off_t off, int whence);
int fio_close(int fd);
int fio_fstat(int fd, struct stat* st);
int fio_stat(const char* path, struct stat* st);
int fio_mkdir(const char* path, int mode = 0777);
int fio_rmdir(const char* path);
int fio_unlink(const char* path);
int fio_remove(const char* path);  // a file, or an empty directory
int fio_rename(const char* from, const char* to);
int fio_chdir(const char* path);
char* fio_getcwd(char* buf, size_t size);

struct fio_dirent {
    char d_name[FIO_NAME_MAX + 1];
};
struct fio_dir;
fio_dir* fio_opendir(const char* path);
fio_dirent* fio_readdir(fio_dir* dir);
int fio_closedir(fio_dir* dir);

// Standard streams over descriptors of this layer.
FILE* fio_fopen(const char* path, const char* mode);
FILE* fio_fdopen(int fd, const char* mode);

// The board restarted under the same process (in-process test boards):
// every mount, descriptor and the current directory are dropped without
// touching the file systems' memory.
void fio_forget_all();

// The file-system lock: every operation above holds it; callers that copy a
// file system's memory hold it too, so they see no half-made change.
void fio_lock();
void fio_unlock();
