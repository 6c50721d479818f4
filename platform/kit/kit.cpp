#include "platform/kit/kit.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/os/console.h"
#include "platform/os/os.h"

namespace plat::kit {

namespace {

// A box text's line breaks (CR LF in the error texts) as the host writes them.
std::string host_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  if (out.empty() || out.back() != '\n') out += '\n';
  return out;
}

}  // namespace

void register_procs() {
  INIT_proc();
  MSGSTOP_proc();
  RELEASEHOTKEY_proc();
  ERASEFONTDEF_proc();
  CFILEPATH_proc();
  GETEXEFILENAME_proc();
  EXITPROCESS_proc();
}

// Builds the state array. The log name starts empty and the error system's
// _SETERRORLOGFILE, called by its registered name, puts the default in place.
Value INIT_body(Args) {
  Value data = Value::new_list(kSysDataSize);
  at(data, LOG_FILE) = "";
  at(data, LOG_ON) = true;
  for (int e = CTL_TYPE; e <= CTL_ID; ++e) at(data, e) = Value::new_list();
  declare_public(sysdata_sym);
  var(sysdata_sym) = data;
  call_name("_SETERRORLOGFILE", {at(data, LOG_FILE)});
  return Value();
}

// The stop box: title and text on standard error, starting on a line of its
// own when the console's last line is unfinished (the two streams often
// share one terminal). It is closed by a key
// only when someone can see it and press one: with standard input and
// standard error on a terminal; otherwise it returns at once.
Value MSGSTOP_body(Args a) {
  const std::string& text = a[0].as_str("MSGSTOP");
  const std::string& title = a[1].as_str("MSGSTOP");
  console().end_line();
  console().flush();
  std::fflush(stdout);
  os::write_stream(2, title + "\n" + host_lines(text));
  if (os::is_terminal(0) && os::is_terminal(2)) console().wait_key(0);
  return Value();
}

// No hot key or font is ever registered by this program: nothing to release.
Value RELEASEHOTKEY_body(Args) { return Value(); }
Value ERASEFONTDEF_body(Args) { return Value(); }

// The folder part of a path: everything before its last "/". The path is a
// host path (the program's own, say), so a "\" is part of a name there. A
// path with no "/" names a file in the current folder, ".".
Value CFILEPATH_body(Args a) {
  const std::string& path = a[0].as_str("CFILEPATH");
  std::string::size_type sep = path.find_last_of('/');
  if (sep == std::string::npos) return Value(".");
  return Value(path.substr(0, sep));
}

Value GETEXEFILENAME_body(Args) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return Value(ec ? std::string() : p.string());
}

// Ends the process at once: the terminal is put back and the output
// flushed, and nothing else of the normal end runs.
Value EXITPROCESS_body(Args a) {
  int code = a[0].is_number() ? static_cast<int>(a[0].num()) : 0;
  console().flush();
  console().restore();
  std::fflush(nullptr);
  _exit(code);
}

}  // namespace plat::kit
