// POSIX implementation of the system layer (Linux: open-file-description locks).
#include "platform/os/os.h"

#include "platform/os/syscalls.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace plat::os {

// ---- The table of system calls ----

namespace {

// open and fcntl take their last argument as "...": wrapped to fixed ones.
int open_call(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int lock_call(int fd, int cmd, struct flock* fl) { return ::fcntl(fd, cmd, fl); }

constexpr SysCalls kReal = {
    open_call, ::close, ::fstat, ::stat, ::lstat, ::pread, ::pwrite, ::write, ::lseek, ::fsync, ::ftruncate, lock_call,
};
SysCalls g_calls = kReal;

// A path is handed to the system as a C string, which ends at its first
// NUL byte: such a path would name a shorter one, so it names nothing.
bool has_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

}  // namespace

SysCalls& syscalls() { return g_calls; }
const SysCalls& real_syscalls() { return kReal; }

// ---- Files ----

int open_file(const std::string& path, OpenMode mode) {
  if (has_nul(path)) return -ENOENT;
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::read_write: flags |= O_RDWR; break;
    case OpenMode::create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::create_new: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    // Never through a link, and never waiting for a reader or a device.
    case OpenMode::append: flags |= O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK; break;
    case OpenMode::append_create: flags |= O_RDWR | O_APPEND | O_CREAT; break;
    case OpenMode::read_only: flags |= O_RDONLY; break;
  }
  int fd;
  do {
    fd = g_calls.open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -errno;
  if (mode == OpenMode::append) {
    // A FIFO, a folder or a device is no file to append to.
    struct stat st;
    int err = g_calls.fstat(fd, &st) < 0 ? -errno : S_ISREG(st.st_mode) ? 0 : -EINVAL;
    if (err < 0) {
      g_calls.close(fd);
      return err;
    }
  }
  return fd;
}

int close_file(int fd) { return g_calls.close(fd) < 0 && errno != EINTR ? -errno : 0; }

std::int64_t file_size(int fd) {
  struct stat st;
  if (g_calls.fstat(fd, &st) < 0) return -errno;
  return st.st_size;
}

std::int64_t read_at(int fd, void* buf, std::size_t n, std::int64_t off) {
  std::size_t got = 0;
  auto* p = static_cast<char*>(buf);
  while (got < n) {
    ssize_t r = g_calls.pread(fd, p + got, n - got, off + static_cast<std::int64_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<std::int64_t>(got);
}

int write_at(int fd, const void* buf, std::size_t n, std::int64_t off) {
  std::size_t done = 0;
  const auto* p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t r = g_calls.pwrite(fd, p + done, n - done, off + static_cast<std::int64_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    done += static_cast<std::size_t>(r);
  }
  return 0;
}

int write_all(int fd, const void* buf, std::size_t n) {
  std::size_t done = 0;
  const auto* p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t r = g_calls.write(fd, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    done += static_cast<std::size_t>(r);
  }
  return 0;
}

std::int64_t seek_end(int fd) {
  off_t r = g_calls.lseek(fd, 0, SEEK_END);
  return r < 0 ? -errno : r;
}

int sync(int fd) {
  int r;
  do {
    r = g_calls.fsync(fd);
  } while (r < 0 && errno == EINTR);
  return r < 0 ? -errno : 0;
}

int truncate_file(int fd, std::int64_t size) {
  int r;
  do {
    r = g_calls.ftruncate(fd, size);
  } while (r < 0 && errno == EINTR);
  return r < 0 ? -errno : 0;
}

bool path_exists(const std::string& path) {
  struct stat st;
  return !has_nul(path) && g_calls.lstat(path.c_str(), &st) == 0;
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return !has_nul(path) && g_calls.lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

static bool is_directory(const std::string& path) {
  struct stat st;
  return !has_nul(path) && g_calls.stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- Locks ----

namespace {

// A byte range to lock (F_WRLCK) or unlock (F_UNLCK).
struct flock byte_range(short type, std::int64_t off, std::int64_t len) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = off;
  fl.l_len = len;
  fl.l_pid = 0;  // required for open-file-description locks
  return fl;
}

}  // namespace

LockResult lock_range(int fd, std::int64_t off, std::int64_t len, bool wait, int* err) {
  for (;;) {
    struct flock fl = byte_range(F_WRLCK, off, len);
    if (g_calls.lock(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return LockResult::granted;
    if (errno == EINTR) continue;  // a signal interrupted the wait: wait on
    if (!wait && (errno == EAGAIN || errno == EACCES)) return LockResult::busy;
    if (err) *err = -errno;
    return LockResult::failed;
  }
}

int unlock_range(int fd, std::int64_t off, std::int64_t len) {
  struct flock fl = byte_range(F_UNLCK, off, len);
  return g_calls.lock(fd, F_OFD_SETLK, &fl) < 0 ? -errno : 0;
}

// ---- Error numbers ----

int dos_code(int err, const std::string& path) {
  if (err < 0) err = -err;
  switch (err) {
    case 0: return 0;
    case ENOENT: {
      // Linux says "no such file" for a missing folder too; the log tells
      // the two apart: 3 when the folder part does not exist, else 2. A
      // path holding a NUL byte names no folder at all.
      if (has_nul(path)) return 3;
      std::string::size_type slash = path.find_last_of('/');
      std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
      return is_directory(dir) ? 2 : 3;
    }
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return 3;   // path not found
    case EMFILE:
    case ENFILE: return 4;         // too many open files
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;         // access denied
    case EBADF: return 6;          // invalid handle
    case ENOMEM: return 8;         // not enough memory
    case EBUSY:
    case ETXTBSY: return 32;       // sharing violation: another holds the file
    case EAGAIN: return 33;        // lock violation
    case EEXIST: return 80;        // file exists
    case EINVAL: return 87;        // invalid parameter
    case ENOSPC:
    case EDQUOT: return 112;       // disk full
    default: return 31;            // general failure
  }
}

std::string error_text(int err) {
  if (err < 0) err = -err;
  return std::strerror(err);
}

// ---- Standard streams ----

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

void write_stream(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t r = ::write(fd, text.data() + done, text.size() - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;  // a closed stream: nothing more can be shown
    }
    done += static_cast<std::size_t>(r);
  }
}

static int poll_in(int fd, int timeout_ms) {
  struct pollfd p;
  p.fd = fd;
  p.events = POLLIN;
  p.revents = 0;
  int r = ::poll(&p, 1, timeout_ms);
  if (r <= 0) return r < 0 ? -errno : 0;
  return 1;  // readable, hung up or invalid: a read tells which
}

bool byte_ready(int fd, int timeout_ms) { return poll_in(fd, timeout_ms) > 0; }

int read_byte(int fd, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    int wait_ms = -1;
    if (timeout_ms >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      wait_ms = left.count() < 0 ? 0 : static_cast<int>(left.count());
    }
    int p = poll_in(fd, wait_ms);
    if (p == -EINTR) continue;
    if (p < 0) return kEndOfInput;
    if (p == 0) return kTimeout;
    unsigned char c;
    ssize_t r = ::read(fd, &c, 1);
    if (r == 1) return c;
    if (r == 0) return kEndOfInput;
    if (errno == EINTR || errno == EAGAIN) continue;
    return kEndOfInput;
  }
}

// ---- Terminal ----
// Shared with the signal handlers, hence plain flags.

static struct termios g_saved_termios;
static volatile sig_atomic_t g_have_saved = 0;
static volatile sig_atomic_t g_in_key_mode = 0;
static volatile sig_atomic_t g_want_key_mode = 0;
static volatile sig_atomic_t g_color_reset = 0;

static bool apply_key_mode() {
  struct termios t = g_saved_termios;
  t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));  // signals (Ctrl-C) stay on
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(0, TCSANOW, &t) < 0) return false;
  g_in_key_mode = 1;
  return true;
}

bool enter_key_mode() {
  if (g_in_key_mode) return true;
  // A process in the background must not change the terminal (it would be stopped).
  if (::tcgetpgrp(0) != ::getpgrp()) return false;
  if (!g_have_saved) {
    if (::tcgetattr(0, &g_saved_termios) < 0) return false;
    g_have_saved = 1;
  }
  g_want_key_mode = 1;
  return apply_key_mode();
}

void want_color_reset(bool on) { g_color_reset = on ? 1 : 0; }

void restore_terminal() {
  if (g_in_key_mode && g_have_saved) {
    ::tcsetattr(0, TCSANOW, &g_saved_termios);
    g_in_key_mode = 0;
  }
  if (g_color_reset) {
    static const char reset[] = "\x1b[0m";
    ssize_t r = ::write(1, reset, sizeof reset - 1);
    (void)r;
    g_color_reset = 0;
  }
}

static void on_end_signal(int sig) {
  restore_terminal();
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // end as the signal would have ended us
}

static void on_stop_signal(int) {
  int saved_errno = errno;
  restore_terminal();
  ::signal(SIGTSTP, SIG_DFL);
  ::raise(SIGTSTP);
  errno = saved_errno;
}

static void on_continue_signal(int) {
  int saved_errno = errno;
  if (g_want_key_mode && g_have_saved) apply_key_mode();
  ::signal(SIGTSTP, on_stop_signal);
  errno = saved_errno;
}

static void restore_at_exit() { restore_terminal(); }

static void set_handler(int sig, void (*fn)(int)) {
  struct sigaction old;
  if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;  // keep an ignored signal ignored
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, nullptr);
}

void install_terminal_guards() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(restore_at_exit);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) set_handler(sig, on_end_signal);
  set_handler(SIGTSTP, on_stop_signal);
  set_handler(SIGCONT, on_continue_signal);
}

// ---- Time ----

LocalTime local_now() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  time_t secs = ts.tv_sec;
  struct tm tm;
  ::localtime_r(&secs, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                   static_cast<double>(ts.tv_nsec) / 1e9};
}

double monotonic_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void sleep_seconds(double s) {
  if (!(s > 0)) return;
  if (s > 1e9) s = 1e9;
  struct timespec req;
  req.tv_sec = static_cast<time_t>(s);
  req.tv_nsec = static_cast<long>((s - std::floor(s)) * 1e9);
  struct timespec rem;
  while (::nanosleep(&req, &rem) < 0 && errno == EINTR) req = rem;
}

void reset_terminal_and_calls() {
  restore_terminal();
  g_want_key_mode = 0;
  g_calls = kReal;
}

}  // namespace plat::os
