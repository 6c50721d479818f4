/*
 * Gives callers numbers for open files and keeps the outcome of the latest operation as one error
 * code. Opening maps the path, asks the os layer for a descriptor and stores it under a new
 * handle; later operations look the descriptor up there before they act. Reading a whole file
 * needs no handle, as it opens and closes its own descriptor. The table, the counter and the error
 * code are shared by the whole process without locking.
 */
#include "platform/os/textfile.h"

#include <map>

#include "platform/os/os.h"
#include "platform/os/path.h"

namespace plat::textfile {

namespace {

int g_last_error = 0;

// Handle number -> descriptor. Handles count up from 1 and are not reused,
// so a stale handle never reaches another file.
std::map<int, int>& handles() {
  static std::map<int, int> h;
  return h;
}
int g_next_handle = 1;

int set_error(int err, const std::string& path = "") {
  g_last_error = os::dos_code(err, path);
  return g_last_error;
}

std::string host_of(std::string_view path, PathKind kind) {
  return kind == PathKind::host ? std::string(path) : host_path(path);
}

// The counter moves only after a successful open, so a failed one uses up no number.
int open_as(std::string_view path, os::OpenMode mode, PathKind kind = PathKind::system) {
  std::string host = host_of(path, kind);
  int fd = os::open_file(host, mode);
  if (fd < 0) {
    set_error(fd, host);
    return -1;
  }
  g_last_error = 0;
  int h = g_next_handle++;
  handles()[h] = fd;
  return h;
}

// Leaves code 6 behind for an unknown handle, so callers just return their own failure value.
int fd_of(int handle) {
  auto it = handles().find(handle);
  if (it == handles().end()) {
    g_last_error = 6;  // invalid handle
    return -1;
  }
  return it->second;
}

}  // namespace

// Reads until a read gives 0 bytes: a file of 70000 bytes takes reads of 65536, 4464 and 0. An
// empty file gives an empty text, and an error midway discards what was read so far.
std::optional<std::string> read_all(std::string_view path) {
  std::string host = host_path(path);
  int fd = os::open_file(host, os::OpenMode::read_only);
  if (fd < 0) {
    set_error(fd, host);
    return std::nullopt;
  }
  std::string text;
  char buf[65536];
  std::int64_t off = 0;
  for (;;) {
    std::int64_t n = os::read_at(fd, buf, sizeof buf, off);
    if (n < 0) {
      set_error(static_cast<int>(n), host);
      os::close_file(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    off += n;
  }
  os::close_file(fd);
  g_last_error = 0;
  return text;
}

int create(std::string_view path) { return open_as(path, os::OpenMode::create); }
int create_new(std::string_view path, PathKind kind) { return open_as(path, os::OpenMode::create_new, kind); }
int open(std::string_view path) { return open_as(path, os::OpenMode::read_write); }
int open_append(std::string_view path, PathKind kind) { return open_as(path, os::OpenMode::append, kind); }

std::int64_t seek_end(int handle) {
  int fd = fd_of(handle);
  if (fd < 0) return -1;
  std::int64_t pos = os::seek_end(fd);
  if (pos < 0) {
    set_error(static_cast<int>(pos));
    return -1;
  }
  g_last_error = 0;
  return pos;
}

// Writing an empty text also returns 0, so only last_error() tells that success from a failure.
std::int64_t write(int handle, std::string_view text) {
  int fd = fd_of(handle);
  if (fd < 0) return 0;
  // One call for the whole text, so that an appended text is not split by
  // another process's append.
  int r = os::write_all(fd, text.data(), text.size());
  if (r < 0) {
    set_error(r);
    return 0;
  }
  g_last_error = 0;
  return static_cast<std::int64_t>(text.size());
}

bool truncate(int handle, std::int64_t size) {
  int fd = fd_of(handle);
  if (fd < 0) return false;
  int r = os::truncate_file(fd, size);
  if (r < 0) {
    set_error(r);
    return false;
  }
  g_last_error = 0;
  return true;
}

// Tries at least once, even with a wait of 0. A wait of 0.02 gives tries at 0, 0.01 and 0.02, with
// two sleeps between them. Only the sleeps are counted, not the time the tries take.
bool lock(int handle, double wait_seconds) {
  int fd = fd_of(handle);
  if (fd < 0) return false;
  constexpr double kPoll = 0.01;
  int err = 0;
  for (double waited = 0;; waited += kPoll) {
    // Offset 0 with length 0 covers the file to its end, however far it grows.
    switch (os::lock_range(fd, 0, 0, false, &err)) {
      case os::LockResult::granted: g_last_error = 0; return true;
      case os::LockResult::failed: set_error(err); return false;
      // Leaves the switch only; the loop goes on to the time check.
      case os::LockResult::busy: break;
    }
    if (waited >= wait_seconds) {
      g_last_error = 33;  // lock violation
      return false;
    }
    os::sleep_seconds(kPoll);
  }
}

bool close(int handle) {
  int fd = fd_of(handle);
  if (fd < 0) return false;
  // The handle goes before the descriptor is closed, so it is invalid afterwards even when the
  // close reports an error.
  handles().erase(handle);
  int r = os::close_file(fd);
  if (r < 0) {
    set_error(r);
    return false;
  }
  g_last_error = 0;
  return true;
}

int last_error() { return g_last_error; }

bool exists(std::string_view path, PathKind kind) { return os::path_exists(host_of(path, kind)); }
bool is_file(std::string_view path, PathKind kind) { return os::is_regular_file(host_of(path, kind)); }

// Results of the closes are ignored, and the error code ends at 0 either way.
void reset_handles() {
  for (const auto& [handle, fd] : handles()) os::close_file(fd);
  handles().clear();
  g_last_error = 0;
}

}  // namespace plat::textfile
