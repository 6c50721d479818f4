// Link level 2 between real processes, on tmpfs and on the disk the tests
// run on (TMPDIR, else /tmp):
//
// - A round trip: A sends data to B; B's fired run loop polls the message
//   file, handles the record (its receiving veto answers with data) and
//   marks it deleted; A polls until it has handled the answer. Against the
//   same steps written by hand with direct system calls: a send opens the
//   file, takes the file lock (tried again while refused), appends under
//   the header lock, flushes to disk, unlocks and closes; a poll opens the
//   file, reads the count and, when a record is new, reads it, and closes;
//   a handled record is marked deleted under its record lock. The goal is
//   at most 1.5 times the hand-written time.
// - Eight senders of 500 data messages each to one fired receiver: the
//   messages per second until all are handled, and the lock pauses taken.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "by_hand.h"
#include "dezed/dezed.h"
#include "dezed/store/shared.h"
#include "platform/core/error.h"
#include "platform/core/runtime.h"
#include "platform/dbf/dbf.h"

namespace {

using plat::Value;
namespace db = plat::dbf;

// ---- Folders and processes ----

std::string test_disk() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}
constexpr const char* kTmpfs = "/dev/shm";

// A folder with the two shared files.
struct Folder : bench::Folder {
  explicit Folder(const std::string& base) : bench::Folder(base) {
    db::create(path + "/QX1.DBF", {{"QX_F1", 'C', 40}, {"QX_F2", 'C', 20}, {"QX_F3", 'C', 20}});
    message_file();
  }
  std::string qx2() const { return path + "/QX2.DBF"; }
};

// A forked process running `body`; it reports one line back through a pipe
// and ends with _exit. Killed if still running when this ends.
class Child {
 public:
  explicit Child(const std::function<std::string()>& body) {
    int p[2];
    if (pipe(p) < 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(p[0]);
      std::string line = body() + "\n";
      ssize_t w = write(p[1], line.data(), line.size());
      (void)w;
      _exit(0);
    }
    close(p[1]);
    fd_ = p[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  // The child's line; waits for its end.
  std::string result() {
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fd_, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

// A one-byte signal between processes.
struct Signal {
  int fd[2];
  Signal() {
    if (pipe(fd) < 0) std::abort();
  }
  ~Signal() {
    close(fd[0]);
    close(fd[1]);
  }
  void raise() const {
    char c = 1;
    ssize_t w = write(fd[1], &c, 1);
    (void)w;
  }
  void wait() const {
    char c;
    ssize_t r = read(fd[0], &c, 1);
    (void)r;
  }
};

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ---- The framework side ----

// This process's lock tries after a refusal, and pauses among them, as text.
std::string retries_text() {
  dz::shared::LockRetries r = dz::shared::lock_retries();
  return std::to_string(r.tries) + " " + std::to_string(r.pauses);
}

// Sums of those texts (and of counts taken in this process).
struct Tally {
  double tries = 0, pauses = 0;
  void add(const std::string& text) {
    char* end = nullptr;
    tries += std::strtod(text.c_str(), &end);
    pauses += std::strtod(end, nullptr);
  }
  void add(const dz::shared::LockRetries& r, double sign = 1) {
    tries += sign * static_cast<double>(r.tries);
    pauses += sign * static_cast<double>(r.pauses);
  }
};

void framework_once() {
  static bool done = [] {
    plat::set_error_handler([](const plat::ErrorObject& e) -> Value { throw plat::UnhandledError{e}; });
    dz::register_procs();
    return true;
  }();
  (void)done;
}

void modes(double f1, double f2, double f3) {
  plat::assign("QX_FLAG", f1);
  plat::assign("QX_FLAG2", f2);
  plat::assign("QX_FLAG3", f3);
}

// A server at link level 2 in `folder` whose receiving veto RV calls
// `handler`.
void level_two_server(const std::string& folder, const std::string& name, const std::string& handler) {
  dz::QX_ON();
  dz::QX_SVSP(folder);
  dz::QX_SVSL("2");
  dz::QX_NEWSERVER(name, "Slave", "000");
  modes(4, 3, 3);
  dz::QX_NEWVETO("RV");
  dz::QX_NEWCIRCUIT("C");
  dz::QX_NEWBRANCH("B");
  dz::QX_NRESIS("RV");
  dz::QX_NEWR(handler + "()", "Circuits\\C\\B\\RV");
  dz::QX_RECVETO("RV");
}

// A connection to `target`, selected.
void connection_to(const std::string& target) {
  modes(4, 3, 4);
  dz::QX_NEWCONNECTION("TO");
  for (double k = 5; k <= 8; ++k) dz::QX_CONSET("X", k);
  dz::QX_CONSERVER(target);
  if (!dz::QX_SCC("X", "X", "X", "X").log()) std::abort();
}

// One circuit with one resistance calling `pass` on every pass.
void one_resistance(const std::string& pass) {
  modes(4, 3, 2);
  dz::QX_NEWCIRCUIT("Main");
  dz::QX_MSWITCH("ON");
  dz::QX_NEWBRANCH("Branch");
  dz::QX_BSWITCH("ON");
  dz::QX_NRESIS("R");
  dz::QX_NEWR(pass + "()", "Circuits\\Main\\Branch\\R");
}

long g_replies = 0;
const Signal* g_ready = nullptr;
bool g_signalled = false;
double g_deadline = 0;

Value a_handler(plat::Args) {
  if (dz::QX_RTSD().log()) ++g_replies;
  return Value();
}

// B answers every data message and stops at a veto.
Value b_handler(plat::Args) {
  if (dz::QX_RTCON().log())
    dz::QX_ACCCON();
  else if (dz::QX_RTSD().log())
    dz::QX_CSD("pong");
  else if (dz::QX_RTSV().log())
    dz::QX_SHUTDOWN();
  return Value();
}

// The resistance of a fired server: tells the parent once that the first
// poll is done, and ends a run that outlives its deadline.
Value pass_proc(plat::Args) {
  if (!g_signalled) {
    g_signalled = true;
    g_ready->raise();
  }
  if (now() > g_deadline) dz::QX_SHUTDOWN();
  return Value();
}

void BM_FrameworkRoundTrip(benchmark::State& state) {
  framework_once();
  plat::register_proc("A_RV", a_handler);
  plat::register_proc("B_RV", b_handler);
  plat::register_proc("B_PASS", pass_proc);
  Folder folder(state.range(0) ? test_disk() : kTmpfs);
  Signal ready;
  g_ready = &ready;
  Child b([&] {
    level_two_server(folder.path, "B", "B_RV");
    one_resistance("B_PASS");
    g_deadline = now() + 600;
    dz::QX_FIREON();
    return retries_text();
  });
  Tally retries;
  retries.add(dz::shared::lock_retries(), -1);  // this process's count goes on from earlier runs
  level_two_server(folder.path, "A", "A_RV");
  connection_to("B");
  dz::QX_CVSER();  // A's first poll: it reads from here on
  ready.wait();
  dz::QX_CCONNECT();
  g_replies = 0;
  for (auto _ : state) {
    long want = g_replies + 1;
    dz::QX_CSD("ping");
    double give_up = now() + 10;
    while (g_replies < want) {
      dz::QX_CVSER();
      if (now() > give_up) {
        state.SkipWithError("no answer within 10 s");
        break;
      }
    }
    if (g_replies < want) break;
  }
  dz::QX_CSV("STOP");
  retries.add(b.result());
  retries.add(dz::shared::lock_retries());
  // Lock tries after a refusal (in both processes), and pauses, per trip.
  auto trips = static_cast<double>(state.iterations());
  state.counters["tries_per_trip"] = retries.tries / trips;
  state.counters["pauses_per_trip"] = retries.pauses / trips;
  state.SetItemsProcessed(state.iterations());
}

// ---- The hand-written side ----

constexpr off_t kBase = bench::kLockBase;
using bench::range_lock;
using bench::u32;
const char* const kFieldNames[] = {"OP_CODE", "QX_R1", "QX_R2", "QX_R3", "QX_R4", "QX_R5"};

// The file's layout, read once.
struct Layout {
  std::uint32_t header_len = 0, record_len = 0;
  int offset[6] = {}, width[6] = {};
};

Layout read_layout(const std::string& path) {
  Layout l;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  unsigned char fixed[32];
  if (pread(fd, fixed, 32, 0) != 32) std::abort();
  l.header_len = fixed[8] | fixed[9] << 8;
  l.record_len = fixed[10] | fixed[11] << 8;
  std::vector<unsigned char> h(l.header_len);
  if (pread(fd, h.data(), h.size(), 0) != static_cast<ssize_t>(h.size())) std::abort();
  int off = 1;
  for (int i = 0; i < 6; ++i) {
    const unsigned char* d = &h[32 + 32 * i];
    if (std::strncmp(reinterpret_cast<const char*>(d), kFieldNames[i], 11) != 0) std::abort();
    l.offset[i] = off;
    l.width[i] = d[16];
    off += d[16];
  }
  close(fd);
  return l;
}

// Tried again as the framework does: 16 times at once, then after pauses
// of 20 us, doubling up to 100 us.
void lock_retrying(int fd, off_t start, off_t len) {
  for (int i = 0; i < 16; ++i)
    if (range_lock(fd, start, len, F_WRLCK, false)) return;
  useconds_t pause = 20;
  while (!range_lock(fd, start, len, F_WRLCK, false)) {
    usleep(pause);
    pause = std::min<useconds_t>(pause * 2, 100);
  }
}

std::string field_of(const Layout& l, const std::string& rec, int i) {
  std::string f = rec.substr(static_cast<std::size_t>(l.offset[i]), static_cast<std::size_t>(l.width[i]));
  f.erase(f.find_last_not_of(' ') + 1);
  return f;
}

void raw_send(const std::string& path, const Layout& l, const std::vector<std::string>& values) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  lock_retrying(fd, kBase + 1, kBase);
  range_lock(fd, kBase, 1, F_WRLCK, true);
  unsigned char cnt[4];
  if (pread(fd, cnt, 4, 4) != 4) std::abort();
  std::uint32_t n = u32(cnt);
  std::string rec(l.record_len, ' ');
  for (std::size_t i = 0; i < values.size(); ++i)
    rec.replace(static_cast<std::size_t>(l.offset[i]), values[i].size(), values[i]);
  rec += '\x1a';
  if (pwrite(fd, rec.data(), rec.size(), static_cast<off_t>(l.header_len) + static_cast<off_t>(n) * l.record_len) < 0)
    std::abort();
  unsigned char upd[4];
  for (int i = 0; i < 4; ++i) upd[i] = static_cast<unsigned char>((n + 1) >> (8 * i));
  if (pwrite(fd, upd, 4, 4) < 0) std::abort();
  range_lock(fd, kBase, 1, F_UNLCK, false);
  fsync(fd);
  range_lock(fd, kBase + 1, kBase, F_UNLCK, false);
  close(fd);
}

// One poll: true with the record when one was new.
bool raw_poll(const std::string& path, const Layout& l, long& cursor, std::string& rec) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  unsigned char cnt[4];
  if (pread(fd, cnt, 4, 4) != 4) std::abort();
  bool fresh = u32(cnt) > static_cast<std::uint32_t>(cursor);
  if (fresh) {
    ++cursor;
    rec.resize(l.record_len);
    if (pread(fd, rec.data(), rec.size(), static_cast<off_t>(l.header_len) + (cursor - 1) * l.record_len) < 0)
      std::abort();
  }
  close(fd);
  return fresh;
}

void raw_mark(const std::string& path, const Layout& l, long n) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  lock_retrying(fd, kBase + n, 1);
  if (pwrite(fd, "*", 1, static_cast<off_t>(l.header_len) + (n - 1) * l.record_len) < 0) std::abort();
  range_lock(fd, kBase + n, 1, F_UNLCK, false);
  close(fd);
}

long record_count(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  unsigned char cnt[4];
  if (pread(fd, cnt, 4, 4) != 4) std::abort();
  close(fd);
  return static_cast<long>(u32(cnt));
}

void BM_SystemCallsRoundTrip(benchmark::State& state) {
  Folder folder(state.range(0) ? test_disk() : kTmpfs);
  std::string path = folder.qx2();
  Layout l = read_layout(path);
  Child b([&] {
    long cursor = 0;
    std::string rec;
    double give_up = now() + 600;
    while (now() < give_up) {
      if (!raw_poll(path, l, cursor, rec)) continue;
      if (field_of(l, rec, 2) != "B") continue;
      std::string op = field_of(l, rec, 0);
      if (op == "2") break;
      if (op == "3") {
        raw_send(path, l, {"3", "B", "A", "pong", field_of(l, rec, 4), "FALSE"});
        raw_mark(path, l, cursor);
      }
    }
    return std::string("0");
  });
  long cursor = record_count(path);
  std::string rec;
  for (auto _ : state) {
    raw_send(path, l, {"3", "A", "B", "ping", "         1", "FALSE"});
    double give_up = now() + 10;
    bool answered = false;
    while (!answered && now() < give_up)
      if (raw_poll(path, l, cursor, rec) && field_of(l, rec, 2) == "A" && field_of(l, rec, 0) == "3") {
        raw_mark(path, l, cursor);
        answered = true;
      }
    if (!answered) {
      state.SkipWithError("no answer within 10 s");
      break;
    }
  }
  raw_send(path, l, {"2", "A", "B", "STOP", "         1", "FALSE"});
  b.result();
  state.SetItemsProcessed(state.iterations());
}

// ---- Eight senders, one receiver ----

constexpr int kSenders = 8;
constexpr int kMessages = 500;
long g_received = 0;

Value count_data(plat::Args) {
  if (dz::QX_RTCON().log())
    dz::QX_ACCCON();
  else if (dz::QX_RTSD().log() && ++g_received == kSenders * kMessages)
    dz::QX_SHUTDOWN();
  return Value();
}

void BM_EightSendersOneReceiver(benchmark::State& state) {
  framework_once();
  plat::register_proc("R_RV", count_data);
  plat::register_proc("R_PASS", pass_proc);
  for (auto _ : state) {
    Folder folder(state.range(0) ? test_disk() : kTmpfs);
    Signal ready, go;
    g_ready = &ready;
    Child receiver([&] {
      level_two_server(folder.path, "RCV", "R_RV");
      one_resistance("R_PASS");
      g_received = 0;
      g_deadline = now() + 120;
      double start = now();
      dz::QX_FIREON();
      return std::to_string(g_received) + " " + std::to_string(now() - start) + " " + retries_text();
    });
    ready.wait();
    std::vector<std::unique_ptr<Child>> senders;
    for (int p = 0; p < kSenders; ++p)
      senders.push_back(std::make_unique<Child>([&, p] {
        level_two_server(folder.path, "P" + std::to_string(p), "R_RV");
        connection_to("RCV");
        go.wait();
        dz::QX_CCONNECT();
        for (int i = 0; i < kMessages; ++i) dz::QX_CSD("P" + std::to_string(p) + ":" + std::to_string(i));
        return retries_text();
      }));
    for (int p = 0; p < kSenders; ++p) go.raise();
    Tally retries;
    for (auto& s : senders) retries.add(s->result());
    std::string r = receiver.result();
    char* end = nullptr;
    double received = std::strtod(r.c_str(), &end);
    double seconds = std::strtod(end, &end);
    retries.add(end);
    if (received != kSenders * kMessages) state.SkipWithError("not every message was handled");
    // Messages handled per second; lock tries after a refusal and pauses
    // among them, in all nine processes.
    state.counters["msgs_per_s"] = received / seconds;
    state.counters["tries"] = retries.tries;
    state.counters["pauses"] = retries.pauses;
  }
}

BENCHMARK(BM_FrameworkRoundTrip)->ArgName("disk")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_SystemCallsRoundTrip)->ArgName("disk")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_EightSendersOneReceiver)->ArgName("disk")->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
