// The one layer that makes system calls.
//
// Files, byte-range locks, the terminal, signals, time and sleep: every call
// into the operating system made by the console, the clock, text files and
// DBF tables goes through here, so the rest of the platform is portable.
// The calls on files and locks go through one table (platform/os/syscalls.h),
// where a test can make one of them fail.
// Failures come back as negative error numbers (-errno); dos_code() maps an
// error number to the codes the error handler and the log expect.
//
// Paths are host paths. A path holding a NUL byte names no file: every call
// here takes it as a path that does not exist (ENOENT, code 3).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat::os {

// ---- Files ----
enum class OpenMode {
  read_write,     // existing file, read and write
  create,         // create or truncate, read and write
  create_new,     // create only when no file of that name exists
  append,         // existing regular file, every write lands at the end;
                  // a symbolic link is not followed (ELOOP), a FIFO or a
                  // device does not block the open, and anything but a
                  // regular file is refused (EINVAL)
  append_create,  // as append, creating the file when missing
  read_only,
};

// Returns a descriptor (0 or above) or -errno.
int open_file(const std::string& path, OpenMode mode);
int close_file(int fd);  // 0 or -errno
// Size in bytes, or -errno.
std::int64_t file_size(int fd);
// Reads up to n bytes at off (short only at end of file); bytes read or -errno.
std::int64_t read_at(int fd, void* buf, std::size_t n, std::int64_t off);
// Writes all n bytes at off in one call where the system allows; 0 or -errno.
int write_at(int fd, const void* buf, std::size_t n, std::int64_t off);
// Writes all n bytes at the descriptor's position; 0 or -errno.
int write_all(int fd, const void* buf, std::size_t n);
// Moves to the end; the new position or -errno.
std::int64_t seek_end(int fd);
// Flushes the file's data and size to disk; 0 or -errno.
int sync(int fd);
// Cuts or extends the file to `size` bytes; 0 or -errno.
int truncate_file(int fd, std::int64_t size);
// Something of that name exists: a symbolic link counts, even one that
// names nothing.
bool path_exists(const std::string& path);
// The name is a regular file itself, not a link to one.
bool is_regular_file(const std::string& path);

// ---- Byte-range locks ----
// Exclusive locks owned by the open file description, so that two
// descriptors of one process conflict as two processes do, and closing one
// descriptor never drops the locks of another.
enum class LockResult { granted, busy, failed };
// One try (wait = false) or wait until granted (wait = true). On failed,
// *err holds -errno.
LockResult lock_range(int fd, std::int64_t off, std::int64_t len, bool wait, int* err);
int unlock_range(int fd, std::int64_t off, std::int64_t len);  // 0 or -errno

// ---- Error numbers ----
// Maps -errno (or errno) of an operation on `path` to the codes the error
// handler and the log expect: 2 file not found, 3 path not found, 5 access
// denied, 32 sharing violation, and a few more (see os.cpp). 0 stays 0.
int dos_code(int err, const std::string& path = "");
std::string error_text(int err);  // the system's message for -errno

// ---- Standard streams and the terminal ----
bool is_terminal(int fd);
// Writes the whole text to a standard stream, retrying short writes.
void write_stream(int fd, std::string_view text);
// Reads one byte from fd, waiting at most timeout_ms (negative: no limit).
// Returns the byte (0-255), kTimeout, or kEndOfInput (end of input or an
// unreadable descriptor).
constexpr int kTimeout = -1;
constexpr int kEndOfInput = -2;
int read_byte(int fd, int timeout_ms);
// True when a byte can be read from fd at once.
bool byte_ready(int fd, int timeout_ms);

// Keys without echo and without waiting for Enter on the terminal at fd 0.
// enter_key_mode saves the terminal's settings once; restore_terminal puts
// them back and resets the colours when `reset_colors` was requested. Both
// are safe to call from a signal handler.
bool enter_key_mode();
void restore_terminal();
void want_color_reset(bool on);
// Installs handlers so that the terminal is restored on every way out of
// the process: normal end (atexit), and the signals that end or stop it
// (Ctrl-C, hang-up, termination, quit; stop and continue re-enter key mode).
void install_terminal_guards();

// ---- Time ----
struct LocalTime {
  int year, month, day, hour, minute, second;
  double fraction;  // of the second
};
LocalTime local_now();
double monotonic_seconds();
void sleep_seconds(double s);  // sleeps out the whole time, signals or not

// Back to a fresh process's state (between tests): the terminal restored
// and no key mode wanted, the real system calls in the table. The signal
// guards stay installed.
void reset_terminal_and_calls();

}  // namespace plat::os
