// The system calls on files and locks, as one table.
//
// platform/os/os.cpp makes every call on a file, a path or a byte-range lock
// through this table and never directly, so that a test can put a failing
// function in place of one (a full disk, an I/O error, a lock the system
// refuses) and see what the platform makes of it. The standard streams,
// the terminal and the clock are called directly: they hold no data of the
// program's to lose.
//
// The table starts as the real calls. Whoever replaces an entry puts the
// real one back (real_syscalls()) when done.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace plat::os {

struct SysCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* st);
  int (*stat)(const char* path, struct stat* st);
  int (*lstat)(const char* path, struct stat* st);
  ssize_t (*pread)(int fd, void* buf, size_t n, off_t off);
  ssize_t (*pwrite)(int fd, const void* buf, size_t n, off_t off);
  ssize_t (*write)(int fd, const void* buf, size_t n);
  off_t (*lseek)(int fd, off_t off, int whence);
  int (*fsync)(int fd);
  int (*ftruncate)(int fd, off_t size);
  // fcntl with a lock command (F_OFD_SETLK, F_OFD_SETLKW), locking or
  // unlocking as fl->l_type says.
  int (*lock)(int fd, int cmd, struct flock* fl);
};

// The table in use.
SysCalls& syscalls();
// The real calls.
const SysCalls& real_syscalls();

}  // namespace plat::os
