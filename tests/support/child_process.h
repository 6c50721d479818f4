// Real second processes for tests.
//
// ChildProcess: fork() runs a body in a child, which talks to the test
// through one line at a time in each direction. The child never returns
// into the test framework: it ends with _exit(body's result), or 99 when
// the body throws.
//
// run_child, start_child and run_program: a child (a body, or a program)
// whose subject ends the process, run with its output captured, for a look
// at what it left behind.
//
// Fork before the test opens its own tables: the child then starts with no
// table of the parent's (open descriptors are shared with the parent, and so
// would be their locks). Every child is ended by its time limit at the
// latest, and reaped.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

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

struct ChildResult {
  int exit_code = -1;      // -1 when the child did not exit normally
  std::string out;         // standard output
  std::string err;         // standard error
  bool timed_out = false;  // it was still running at the time limit and was ended
};

// How long a child may run before it is taken as hung and ended.
constexpr double kChildTimeLimit = 60;

// Exit codes of a child whose body came back or threw: the subject was
// expected to end the process itself.
constexpr int kBodyReturned = 97;
constexpr int kBodyThrew = 98;

// Waits for a child, for at most `limit_s` (then it is killed), and
// collects what it wrote to the two files.
ChildResult collect(pid_t pid, const std::string& out_file, const std::string& err_file,
                    double limit_s = kChildTimeLimit);

// Redirects the child's standard streams: input from `in_fd` (or nothing),
// output and error output to files.
void redirect(int in_fd, const std::string& out_file, const std::string& err_file);

// Starts `body` in a forked child; collect() its result later.
pid_t start_child(const std::function<void()>& body, const std::string& out_file, const std::string& err_file);

// Runs `body` in a forked child and waits for it (at most `limit_s`).
ChildResult run_child(const std::function<void()>& body, double limit_s = kChildTimeLimit);

// Runs a program with its standard input fed `input` and then closed.
ChildResult run_program(const std::vector<std::string>& argv, const std::string& cwd, const std::string& input);

}  // namespace dztest
