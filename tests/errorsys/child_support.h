// Helpers for tests whose subject ends the process: run it in a forked
// child with its output captured, then look at what it left behind.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app.h"
#include "dezed/dezed.h"
#include "errorsys/errorsys.h"
#include "platform/core/error.h"
#include "platform/core/runtime.h"
#include "platform/dbf/dbf.h"
#include "platform/kit/kit.h"
#include "platform/os/clock.h"
#include "platform/os/console.h"
#include "support/tmpdir.h"

namespace dztest {

struct ChildResult {
  int exit_code = -1;      // -1 when the child did not exit normally
  std::string out;         // standard output
  std::string err;         // standard error
  bool timed_out = false;  // it was still running at the time limit and was ended
};

// How long a child may run before it is taken as hung and ended.
constexpr double kChildTimeLimit = 60;

// Waits for a child, for at most `limit_s` (then it is killed), and
// collects what it wrote to the two files.
inline ChildResult collect(pid_t pid, const std::string& out_file, const std::string& err_file,
                           double limit_s = kChildTimeLimit) {
  ChildResult r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_s);
  int status = 0;
  for (;;) {
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid || (w < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      r.timed_out = true;
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.exit_code = !r.timed_out && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_bytes(out_file);
  r.err = read_bytes(err_file);
  return r;
}

// Exit codes of a child whose body came back or threw: the subject was
// expected to end the process itself.
constexpr int kBodyReturned = 97;
constexpr int kBodyThrew = 98;

// Redirects the child's standard streams: input from `in_fd` (or nothing),
// output and error output to files.
inline void redirect(int in_fd, const std::string& out_file, const std::string& err_file) {
  int in = in_fd >= 0 ? in_fd : open("/dev/null", O_RDONLY);
  int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
}

// Starts `body` in a forked child; collect() its result later.
inline pid_t start_child(const std::function<void()>& body, const std::string& out_file,
                         const std::string& err_file) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    redirect(-1, out_file, err_file);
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

// Runs `body` in a forked child and waits for it (at most `limit_s`).
inline ChildResult run_child(const std::function<void()>& body, double limit_s = kChildTimeLimit) {
  TmpDir io;
  pid_t pid = start_child(body, io.file("out"), io.file("err"));
  return collect(pid, io.file("out"), io.file("err"), limit_s);
}

// Runs a program with its standard input fed `input` and then closed.
inline ChildResult run_program(const std::vector<std::string>& argv, const std::string& cwd,
                               const std::string& input) {
  TmpDir io;
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[1]);
    redirect(fds[0], io.file("out"), io.file("err"));
    if (chdir(cwd.c_str()) != 0) _exit(kBodyThrew);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(kBodyThrew);
  }
  close(fds[0]);
  if (!input.empty()) {
    ssize_t w = write(fds[1], input.data(), input.size());
    (void)w;
  }
  close(fds[1]);
  return collect(pid, io.file("out"), io.file("err"));
}

// In a child: every module registered, a recording console, a fixed clock
// (12:00:00 on 01/01/27 unless given), the program's error handler
// installed and the error log at `log`.
inline void start_reporting(const std::string& log, std::unique_ptr<plat::Clock> clock = nullptr,
                            std::unique_ptr<plat::Console> console = nullptr) {
  plat::reset_variables_for_tests();
  plat::set_network_error(false);
  app::register_procs();
  dz::register_procs();
  errorsys::register_procs();
  plat::kit::register_procs();
  plat::set_console(console ? std::move(console) : std::make_unique<plat::RecordingConsole>());
  plat::set_clock(clock ? std::move(clock) : std::make_unique<plat::FakeClock>());
  plat::set_give_up_hook(nullptr);
  errorsys::ERRORSYS();
  errorsys::SETERRORLOGFILE(log);
}

// The log's fixed parts.
inline const std::string& log_header() {
  static const std::string h =
      "<HTML><HEAD><TITLE>Runtime Errorlog File<br></TITLE></HEAD>"
      "<style> body{ font-family: sans-serif;background-color: #ffffff;font-size: 75%;color: "
      "#000000;}h1{font-family: sans-serif;font-size: 150%;color: #0000cc;font-weight: bold;"
      "background-color: #f0f0f0;}.updated{font-family: sans-serif;color: #cc0000;font-size: 110%;}"
      ".normaltext{font-family: sans-serif;font-size: 100%;color: #000000;font-weight: normal;"
      "text-transform: none;text-decoration: none;}</style><BODY>\r\n"
      "<H1 Align=Center>Runtime Errorlog File<br></H1><BR>\r\n"
      "<HR>\r\n";
  return h;
}

// One record: the date line, the message line, the details lines, one line
// per call level (each given as its map text) and the closing lines.
inline std::string log_record(const std::string& date, const std::string& time, const std::string& message,
                              const std::vector<std::string>& levels) {
  std::string r = "<p class=\"updated\">Date: " + date + "  Time: " + time + "<BR>\r\n";
  r += message + "</p><BR>\r\n";
  r += "Error Details:\r\n<BR>\r\n";
  for (const std::string& l : levels) r += l + "<BR>\r\n";
  r += "<HR>\r\n</BODY></HTML>";
  return r;
}

// Raises a runtime error where the operation cannot go on.
inline plat::ErrorObject test_error(const std::string& description = "Variable does not exist",
                                    double severity = 2) {
  plat::ErrorObject e;
  e.severity = severity;
  e.gencode = plat::EG_NOVAR;
  e.subsystem = "BASE";
  e.subcode = 1003;
  e.description = description;
  e.operation = "NOSUCH";
  return e;
}

// A table with one pending new record: appended and filled, not yet
// written (the table's close writes it).
inline void leave_pending_record(const std::string& path) {
  plat::dbf::create(path, {{"NAME", 'C', 10}});
  plat::dbf::open(path);
  plat::dbf::append_blank();
  plat::dbf::field_put("NAME", "Kept");
}

// The records of a table, each as its NAME field.
inline std::vector<std::string> table_names(const std::string& path) {
  std::vector<std::string> names;
  plat::dbf::select_free_area();
  plat::dbf::open(path);
  for (long n = 1; n <= plat::dbf::record_count(); ++n) {
    plat::dbf::go_to(n);
    names.push_back(plat::dbf::field_get("NAME").str());
  }
  plat::dbf::close();
  return names;
}

}  // namespace dztest
