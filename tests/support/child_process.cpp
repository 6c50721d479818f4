/*
 * Forks child processes for tests, in two styles. A ChildProcess keeps a pipe open in each
 * direction, and both sides use the same line-based send and receive, with in_ and out_ set to
 * opposite ends after the fork. The other functions send a child's output to files, and collect
 * reads these once the child is gone. In both styles a forked body leaves through _exit, so it
 * never unwinds into the caller's stack.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "support/tmpdir.h"

namespace dztest {

namespace {

// Forks with nothing buffered, so that nothing is written twice.
pid_t fork_flushed() {
  // Unwritten stdio data would be copied into the child and come out again when the child flushes.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  return pid;
}

// Waits for the child's end; its wait status.
int reap(pid_t pid) {
  int status = 0;
  // A signal can interrupt waitpid before the child has ended, so only EINTR leads to another try.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

ChildProcess::ChildProcess(Body body) {
  int to_child[2], to_parent[2];
  if (pipe(to_child) < 0 || pipe(to_parent) < 0) throw std::runtime_error("pipe failed");
  pid_ = fork_flushed();
  if (pid_ == 0) {
    // Each side closes the ends it doesn't use. A reader sees the end of input only when no
    // process holds the write end any more, which is how receive notices that the other side is
    // gone.
    close(to_child[1]);
    close(to_parent[0]);
    in_ = to_child[0];
    out_ = to_parent[1];
    int code = 99;
    try {
      code = body(*this);
    } catch (...) {
      code = 99;
    }
    // _exit skips the stdio flush, so output the body left in buffers is written here.
    std::fflush(nullptr);
    _exit(code);
  }
  close(to_child[0]);
  close(to_parent[1]);
  in_ = to_parent[0];
  out_ = to_child[1];
}

ChildProcess::~ChildProcess() {
  // A status below 0 means the child hasn't been reaped yet. The test for a positive pid matters
  // too, since kill with pid 0 would signal the whole process group.
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    wait();
  }
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
}

void ChildProcess::send(const std::string& line) {
  std::string s = line + "\n";
  std::size_t done = 0;
  // write may take only part of the data, so the loop goes on from the first byte not yet sent.
  while (done < s.size()) {
    ssize_t r = write(out_, s.data() + done, s.size() - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    done += static_cast<std::size_t>(r);
  }
}

std::string ChildProcess::receive(double timeout_s) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  for (;;) {
    // The buffer is searched before the clock is checked, because one read may bring several
    // lines. With "a\nb\n" read at once, the next call returns "b" without polling. A partial line
    // stays in buf_ for a later call.
    std::size_t nl = buf_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buf_.substr(0, nl);
      buf_.erase(0, nl + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    struct pollfd p{in_, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return "";
    char chunk[256];
    ssize_t n = read(in_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";
    buf_.append(chunk, static_cast<std::size_t>(n));
  }
}

int ChildProcess::wait() {
  // A child can be reaped only once, so later calls return the saved status.
  if (status_ >= 0 || pid_ <= 0) return status_;
  int st = reap(pid_);
  // An exit code is kept as it is; a child ended by SIGKILL (9) gives 137.
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
  return status_;
}

ChildResult collect(pid_t pid, const std::string& out_file, const std::string& err_file, double limit_s) {
  ChildResult r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_s);
  int status = 0;
  for (;;) {
    // WNOHANG returns 0 while the child runs, so the loop can watch the deadline between short
    // sleeps.
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid || (w < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      r.timed_out = true;
      kill(pid, SIGKILL);
      status = reap(pid);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // After a time-out the code is -1 even if the child managed to exit just before the kill.
  r.exit_code = !r.timed_out && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_bytes(out_file);
  r.err = read_bytes(err_file);
  return r;
}

void redirect(int in_fd, const std::string& out_file, const std::string& err_file) {
  // Reading from /dev/null gives end of input at once, so a child without input can't block on it.
  int in = in_fd >= 0 ? in_fd : open("/dev/null", O_RDONLY);
  int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
}

pid_t start_child(const std::function<void()>& body, const std::string& out_file, const std::string& err_file) {
  pid_t pid = fork_flushed();
  if (pid == 0) {
    redirect(-1, out_file, err_file);
    // This code survives only if the body comes back. A subject that calls exit(3) gives 3 instead
    // of 97.
    int code = kBodyReturned;
    try {
      body();
    } catch (...) {
      code = kBodyThrew;
    }
    std::fflush(nullptr);
    _exit(code);
  }
  return pid;
}

ChildResult run_child(const std::function<void()>& body, double limit_s) {
  TmpDir io;
  pid_t pid = start_child(body, io.file("out"), io.file("err"));
  return collect(pid, io.file("out"), io.file("err"), limit_s);
}

ChildResult run_program(const std::vector<std::string>& argv, const std::string& cwd, const std::string& input) {
  TmpDir io;
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork_flushed();
  if (pid == 0) {
    // If the child kept its copy of the write end, the program would never see its input end.
    close(fds[1]);
    redirect(fds[0], io.file("out"), io.file("err"));
    if (chdir(cwd.c_str()) != 0) _exit(kBodyThrew);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv doesn't search PATH, so argv[0] must be a path to the program. It returns only on
    // failure, which then shows as kBodyThrew.
    execv(args[0], args.data());
    _exit(kBodyThrew);
  }
  close(fds[0]);
  if (!input.empty()) {
    ssize_t w = write(fds[1], input.data(), input.size());
    (void)w;
  }
  // Closing the last write end tells the program that its input is complete.
  close(fds[1]);
  return collect(pid, io.file("out"), io.file("err"));
}

}  // namespace dztest
