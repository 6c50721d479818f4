#include "platform/core/error.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/os/os.h"

namespace plat {

namespace {
ErrorHandler g_handler;
int g_depth = 0;
bool g_net_error = false;

void default_give_up(const std::string& message) {
  // The runtime's own last word: no handler, no log, exit code 1. The
  // message goes to the error output, then its box (caption, then text)
  // as the kit's stop box shows on this host; the terminal is put back.
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fprintf(stderr, "Unrecoverable error %lu: \n%s\n", 9003UL, message.c_str());
  std::fflush(stderr);
  os::restore_terminal();
  _exit(1);
}
GiveUpHook g_give_up = default_give_up;

struct DepthGuard {
  DepthGuard() { ++g_depth; }
  ~DepthGuard() { --g_depth; }
};
}  // namespace

ErrorHandler set_error_handler(ErrorHandler h) {
  ErrorHandler old = std::move(g_handler);
  g_handler = std::move(h);
  return old;
}

Value raise(const ErrorObject& e) {
  if (!g_handler) throw UnhandledError{e};
  if (g_depth >= kMaxHandlerDepth) {
    g_give_up("Too many recursive error handler calls");
    throw UnhandledError{e};  // only reached when a test replaced the hook
  }
  DepthGuard guard;
  return g_handler(e);
}

void fail(const ErrorObject& e) {
  raise(e);
  throw UnhandledError{e};
}

void fail(int gencode, int subcode, const std::string& description, const std::string& op,
          const char* subsystem) {
  ErrorObject e;
  e.gencode = gencode;
  e.subcode = subcode;
  e.subsystem = subsystem;
  e.description = description;
  e.operation = op;
  fail(e);
}

void bound_error(const std::string& op) { fail(EG_BOUND, 2, "Bound error", op); }

std::string clipped(std::string_view text) {
  if (text.size() <= kQuoteBytes) return std::string(text);
  return std::string(text.substr(0, kQuoteBytes)) + "...";
}

std::string quoted(std::string_view text) { return "\"" + clipped(text) + "\""; }

void type_error(const std::string& op, const std::string& description) {
  fail(EG_ARG, 1, "Argument error: " + description, op);
}

void quit(int exit_code) { throw QuitRequest{exit_code}; }

bool network_error() { return g_net_error; }
void set_network_error(bool v) { g_net_error = v; }
int handler_depth() { return g_depth; }
void set_give_up_hook(GiveUpHook h) { g_give_up = h ? std::move(h) : GiveUpHook(default_give_up); }

void reset_error_state() {
  g_handler = nullptr;
  g_depth = 0;
  g_net_error = false;
  g_give_up = default_give_up;
}

}  // namespace plat
