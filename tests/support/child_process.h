// A real second process for tests of shared files: fork() runs a body in a
// child, which talks to the test through one line at a time in each
// direction. The child never returns into the test framework: it ends with
// _exit(body's result), or 99 when the body throws.
//
// Fork before the test opens its own tables: the child then starts with no
// table of the parent's (open descriptors are shared with the parent, and so
// would be their locks).
#pragma once

#include <functional>
#include <string>

namespace dztest {

class ChildProcess {
 public:
  using Body = std::function<int(ChildProcess&)>;
  explicit ChildProcess(Body body);
  ~ChildProcess();  // kills a child still running, and reaps it
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Parent side.
  void send(const std::string& line);
  // One line from the child, without its line break; "" at time-out or when
  // the child has ended.
  std::string receive(double timeout_s = 30);
  // Waits for the end; the exit code, or 128 + signal number.
  int wait();

  // Child side (inside the body).
  void reply(const std::string& line) { send(line); }
  std::string await(double timeout_s = 30) { return receive(timeout_s); }

 private:
  int pid_ = -1;
  int in_ = -1;   // lines from the other side
  int out_ = -1;  // lines to the other side
  std::string buf_;
  int status_ = -1;
};

}  // namespace dztest
