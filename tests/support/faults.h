// Failures injected at the platform's system calls, through its table of
// system calls (platform/os/syscalls.h): a test makes the nth call of a kind
// fail with a chosen errno, and the real call is put back when the
// FailCall goes out of scope.
#pragma once

#include <string>

namespace dztest {

// The kinds of call that can be made to fail. `write` counts both pwrite
// and write; `lock` counts only the calls that take a lock (not the
// unlocks).
enum class Call { open, write, fsync, truncate, lock };

enum class Failure {
  once,      // the nth call fails; the ones after it pass again
  from,      // the nth call and every later one fail
  torn,      // the nth (a write) writes half its bytes and reports them,
             // the next one fails, the ones after it pass (a disk filling up)
};

class FailCall {
 public:
  // Counting starts at the construction: nth = 1 is the next call. With a
  // `file`, only the calls on that file count (and fail).
  FailCall(Call call, int nth, int err, Failure how = Failure::once, const std::string& file = "");
  ~FailCall();
  FailCall(const FailCall&) = delete;
  FailCall& operator=(const FailCall&) = delete;

  // Calls of the kind seen so far, and how many of them failed.
  int calls() const;
  int failed() const;

 private:
  Call call_;
};

}  // namespace dztest
