/*
 * Swaps entries in the platform's table of system calls for wrappers that count calls and fail
 * chosen ones. Constructing a FailCall fills the plan for its kind and then installs the wrapper;
 * destroying it puts the real entry back. Each wrapper asks next_call for a verdict and, unless
 * the call is to fail, goes on through os::real_syscalls(), so a forwarded call doesn't come back
 * to the wrapper. The plans are static and unlocked, shared by the wrappers and the FailCall
 * objects.
 */
#include "support/faults.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/os/syscalls.h"

namespace dztest {

namespace {

namespace os = plat::os;

struct Plan {
  bool active = false;
  int nth = 0;
  int err = 0;
  Failure how = Failure::once;
  std::string file;  // only the calls on this file, when set (as the system names it)
  int calls = 0;
  int failed = 0;
};
// Indexed by the value of Call, so a new kind there needs a larger array here.
Plan g_plans[5];

Plan& plan(Call c) { return g_plans[static_cast<int>(c)]; }

std::string canonical(const std::string& path) {
  std::error_code ec;
  // Symbolic links are resolved so the name can equal the one /proc gives for a descriptor. The
  // weak form accepts a path that does not exist yet, as when an open creates the file.
  std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : p.string();
}

// The file behind a descriptor, as the system names it.
std::string file_of(int fd) {
  char buf[4096];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  // readlink adds no terminating zero, so the length must come from its result.
  ssize_t n = readlink(link.c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

// Counts one call of the kind on `file`: 0 to make the real call, 1 to
// fail it, 2 to make a torn write.
int next_call(Call c, const std::string& file) {
  Plan& p = plan(c);
  // Returning before the count keeps calls on other files from using up nth.
  if (!p.file.empty() && file != p.file) return 0;
  int n = ++p.calls;
  bool fails = false;
  switch (p.how) {
    case Failure::once: fails = n == p.nth; break;
    case Failure::from: fails = n >= p.nth; break;
    case Failure::torn:
      // With nth = 3, call 3 is torn, call 4 fails and call 5 passes. The torn call does not add
      // to `failed`.
      if (n == p.nth) return 2;
      fails = n == p.nth + 1;
      break;
  }
  if (!fails) return 0;
  ++p.failed;
  errno = p.err;
  return 1;
}

// The file of `fd`, looked up only when the plan asks for one file.
std::string on(Call c, int fd) { return plan(c).file.empty() ? std::string() : file_of(fd); }

int open_call(const char* path, int flags, mode_t mode) {
  const Plan& p = plan(Call::open);
  return next_call(Call::open, p.file.empty() ? "" : canonical(path)) ? -1 : os::real_syscalls().open(path, flags, mode);
}
ssize_t pwrite_call(int fd, const void* buf, size_t n, off_t off) {
  switch (next_call(Call::write, on(Call::write, fd))) {
    case 1: return -1;
    case 2: return os::real_syscalls().pwrite(fd, buf, n / 2, off);
    default: return os::real_syscalls().pwrite(fd, buf, n, off);
  }
}
ssize_t write_call(int fd, const void* buf, size_t n) {
  switch (next_call(Call::write, on(Call::write, fd))) {
    case 1: return -1;
    case 2: return os::real_syscalls().write(fd, buf, n / 2);
    default: return os::real_syscalls().write(fd, buf, n);
  }
}
int fsync_call(int fd) { return next_call(Call::fsync, on(Call::fsync, fd)) ? -1 : os::real_syscalls().fsync(fd); }
int ftruncate_call(int fd, off_t size) {
  return next_call(Call::truncate, on(Call::truncate, fd)) ? -1 : os::real_syscalls().ftruncate(fd, size);
}
int lock_call(int fd, int cmd, struct flock* fl) {
  // Unlocks are tested first, so they neither count nor fail.
  if (fl->l_type != F_UNLCK && next_call(Call::lock, on(Call::lock, fd))) return -1;
  return os::real_syscalls().lock(fd, cmd, fl);
}

void install(Call c, bool faulty) {
  os::SysCalls& t = os::syscalls();
  const os::SysCalls& real = os::real_syscalls();
  switch (c) {
    case Call::open: t.open = faulty ? open_call : real.open; break;
    case Call::write:
      t.pwrite = faulty ? pwrite_call : real.pwrite;
      t.write = faulty ? write_call : real.write;
      break;
    case Call::fsync: t.fsync = faulty ? fsync_call : real.fsync; break;
    case Call::truncate: t.ftruncate = faulty ? ftruncate_call : real.ftruncate; break;
    case Call::lock: t.lock = faulty ? lock_call : real.lock; break;
  }
}

}  // namespace

FailCall::FailCall(Call call, int nth, int err, Failure how, const std::string& file) : call_(call) {
  Plan& p = plan(call);
  // Thrown before anything changes, so the plan already running stays intact.
  if (p.active) throw std::logic_error("one FailCall per kind of call at a time");
  p = Plan{true, nth, err, how, file.empty() ? "" : canonical(file), 0, 0};
  install(call, true);
}

FailCall::~FailCall() {
  install(call_, false);
  plan(call_).active = false;
}

int FailCall::calls() const { return plan(call_).calls; }
int FailCall::failed() const { return plan(call_).failed; }

}  // namespace dztest
