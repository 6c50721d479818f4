// The HTML error log: one header when the file is made, then one record
// appended per reported error.
//
// Processes of this program share one log. The file is only ever created
// when no file of its name exists (one exclusive create, so a log is never
// emptied), and a record is written under an exclusive lock on the whole
// file, held from the opening to the closing text, so that two processes
// reporting at once each leave a whole record. Whoever first holds the lock
// on an empty log writes its header.
#include <map>
#include <string>

#include "errorsys/errorsys.h"
#include "platform/kit.h"
#include "platform/os.h"
#include "platform/path.h"
#include "platform/textfile.h"

namespace errorsys {

using plat::Value;
namespace kit = plat::kit;
namespace os = plat::os;
namespace textfile = plat::textfile;

namespace {

constexpr const char* kLogTitle = "Runtime Errorlog File<br>";
constexpr const char* kStyle =
    "<style> body{ font-family: sans-serif;background-color: #ffffff;font-size: 75%;color: "
    "#000000;}h1{font-family: sans-serif;font-size: 150%;color: #0000cc;font-weight: "
    "bold;background-color: #f0f0f0;}.updated{font-family: sans-serif;color: #cc0000;font-size: "
    "110%;}.normaltext{font-family: sans-serif;font-size: 100%;color: #000000;font-weight: "
    "normal;text-transform: none;text-decoration: none;}</style>";
constexpr int kFileExists = 80;
// How long a report waits for another process to finish its record before
// writing without the lock (better an interleaved log than a hung report).
constexpr double kLockWaitSeconds = 5.0;

// The lock descriptor of each open log handle; -1 when the handle writes
// under a lock this process already holds (a report nested in another).
std::map<int, int>& log_locks() {
  static std::map<int, int> locks;
  return locks;
}

bool lock_held_here() {
  for (const auto& [handle, fd] : log_locks())
    if (fd >= 0) return true;
  return false;
}

// Takes the log's lock for `handle` (unless this process holds it already)
// and moves the handle to the end of the file. Gives the file's size under
// the lock, or -1 when it cannot be told.
std::int64_t lock_log(int handle, const std::string& name) {
  int fd = -1;
  if (!lock_held_here()) {
    fd = os::open_file(plat::host_path(name), os::OpenMode::read_write);
    if (fd >= 0) {
      double waited = 0;
      while (os::lock_range(fd, 0, 0, false, nullptr) == os::LockResult::busy && waited < kLockWaitSeconds) {
        os::sleep_seconds(0.01);
        waited += 0.01;
      }
    }
  }
  log_locks()[handle] = fd;
  return textfile::seek_end(handle);
}

void unlock_log(int handle) {
  auto it = log_locks().find(handle);
  if (it == log_locks().end()) return;
  if (it->second >= 0) os::close_file(it->second);  // closing drops the lock
  log_locks().erase(it);
}

bool log_on() { return kit::sysdata(kit::LOG_ON).as_log("error log switch"); }

bool writable(const Value& handle) { return handle.as_num("error log handle") > 0 && log_on(); }
int handle_of(const Value& handle) { return static_cast<int>(handle.as_num("error log handle")); }

void write_header(int handle, const std::string& title) {
  textfile::write(handle, "<HTML><HEAD><TITLE>" + title + "</TITLE></HEAD>" + kStyle + "<BODY>\r\n");
  textfile::write(handle, "<H1 Align=Center>" + title + "</H1><BR>\r\n");
}

// Whether the last HTML_INI wrote the header (it does not when another
// process got hold of the new file first and wrote one).
bool g_ini_wrote_header = false;

}  // namespace

Value HTML_ERRORLOG_body(plat::Args) {
  if (!log_on()) return Value(-1);
  const std::string name = kit::sysdata(kit::LOG_FILE).as_str("error log name");
  if (!textfile::exists(name)) {
    Value h = HTML_INI(name, kLogTitle);
    if (h.as_num("error log handle") > 0) {
      if (g_ini_wrote_header) HTML_LINE(h);
      return h;
    }
    if (!textfile::exists(name)) return Value(-1);  // could not be made: HTML_INI said so
  }
  // The log exists (made by an earlier report, or by another process just now).
  const int h = textfile::open_append(name);
  if (h <= 0) return Value(-1);
  if (lock_log(h, name) == 0) {
    write_header(h, kLogTitle);
    HTML_LINE(h);
  }
  return Value(h);
}

// Creates the log with its first two header lines. An existing file is
// never emptied: then -1, quietly, and the caller appends to it.
Value HTML_INI_body(plat::Args a) {
  g_ini_wrote_header = false;
  if (!log_on()) return Value(-1);
  const std::string& name = a[0].as_str("HTML_INI");
  const std::string& title = a[1].as_str("HTML_INI");
  const int h = textfile::create_new(name);
  if (h <= 0) {
    if (textfile::last_error() != kFileExists)
      kit::MSGSTOP("Can`t open errorlog file " + name, "Error", Value(), false);
    return Value(-1);
  }
  if (lock_log(h, name) == 0) {
    write_header(h, title);
    g_ini_wrote_header = true;
  }
  return Value(h);
}

Value HTML_LINETEXT_body(plat::Args a) {
  if (writable(a[0])) textfile::write(handle_of(a[0]), plat::rtrim_blanks(a[1].as_str("HTML_LINETEXT")) + "<BR>\r\n");
  return Value();
}

Value HTML_LINE_body(plat::Args a) {
  if (writable(a[0])) textfile::write(handle_of(a[0]), "<HR>\r\n");
  return Value();
}

Value HTML_END_body(plat::Args a) {
  if (writable(a[0])) {
    const int h = handle_of(a[0]);
    textfile::write(h, "</BODY></HTML>");
    unlock_log(h);
    textfile::close(h);
  }
  return Value();
}

// The log's name; an empty name sets the default, "ErrorLog.htm" in the
// program's own folder.
Value SETERRORLOGFILE_body(plat::Args a) {
  if (!plat::is_empty_value(a[0])) {
    kit::sysdata(kit::LOG_FILE) = a[0];
  } else {
    const Value folder = kit::CFILEPATH(kit::GETEXEFILENAME());
    kit::sysdata(kit::LOG_FILE) = folder.as_str("CFILEPATH") + "/ErrorLog.htm";
  }
  return Value();
}

}  // namespace errorsys
