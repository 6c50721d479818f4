// The HTML error log: one header when the file is made, then one record
// appended per reported error.
//
// Processes of this program share one log. The file is only ever created
// when nothing of its name exists (one exclusive create, so a log is never
// emptied), and a record is written under an exclusive lock on the whole
// file, held from the opening to the closing text, so that two processes
// reporting at once each leave a whole record. Whoever first holds the lock
// on an empty log writes its header.
//
// The log's name is a host path, used as it is. Only a regular file is a
// log: a symbolic link is never followed and a FIFO or a device never
// waited on; such a name is a log that cannot be opened. A write that fails
// (a full disk, an I/O error) cuts the log back to where the record began,
// and the record's other lines are skipped: the file stays as it was.
#include <map>
#include <string>

#include "errorsys/errorsys.h"
#include "errorsys/log_settings.h"
#include "platform/kit/kit.h"
#include "platform/os/textfile.h"

namespace errorsys {

using plat::Value;
namespace kit = plat::kit;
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
constexpr auto kHost = textfile::PathKind::host;
// How long a report waits for another process to finish its record before
// writing without the lock (better an interleaved log than a hung report).
constexpr double kLockWaitSeconds = 5.0;

// A record being written through one open log handle.
struct Record {
  bool locked = false;      // this handle holds the log's lock
  bool alone = false;       // under a lock of this process: no one else writes now
  std::int64_t start = -1;  // the log's size where the record began (-1: not known)
  bool failed = false;      // a write failed: the rest of the record is skipped
};
std::map<int, Record>& records() {
  static std::map<int, Record> r;
  return r;
}

bool lock_held_here() {
  for (const auto& [handle, rec] : records())
    if (rec.locked) return true;
  return false;
}

// Takes the log's lock for `handle` (unless this process holds it already:
// a report nested in another writes under the outer one's lock) and moves
// the handle to the end of the file. Gives the file's size under the lock,
// or -1 when it cannot be told.
std::int64_t begin_record(int handle) {
  Record rec;
  const bool held = lock_held_here();
  rec.locked = !held && textfile::lock(handle, kLockWaitSeconds);
  rec.alone = held || rec.locked;
  rec.start = textfile::seek_end(handle);
  records()[handle] = rec;
  return rec.start;
}

// Writes a piece of the record; after a failed write, the log is cut back
// to the record's start and nothing more is written through this handle.
// Without the lock another process may be appending after that start, so
// then nothing is cut.
void put(int handle, const std::string& text) {
  auto it = records().find(handle);
  if (it != records().end() && it->second.failed) return;
  if (textfile::write(handle, text) == static_cast<std::int64_t>(text.size())) return;
  if (it == records().end()) return;
  it->second.failed = true;
  if (it->second.alone && it->second.start >= 0) textfile::truncate(handle, it->second.start);
}

void cannot_open(const std::string& name) {
  kit::MSGSTOP("Can`t open errorlog file " + name, "Error", Value(), false);
}

bool writable(const Value& handle) { return handle.as_num("error log handle") > 0 && log_on(); }
int handle_of(const Value& handle) { return static_cast<int>(handle.as_num("error log handle")); }

void write_header(int handle, const std::string& title) {
  put(handle, "<HTML><HEAD><TITLE>" + title + "</TITLE></HEAD>" + kStyle + "<BODY>\r\n");
  put(handle, "<H1 Align=Center>" + title + "</H1><BR>\r\n");
}

// Whether the last HTML_INI wrote the header (it does not when another
// process got hold of the new file first and wrote one).
bool g_ini_wrote_header = false;

}  // namespace

Value HTML_ERRORLOG_body(plat::Args) {
  if (!log_on()) return Value(-1);
  const std::string name = log_file();
  if (!textfile::exists(name, kHost)) {
    Value h = HTML_INI(name, kLogTitle);
    if (h.as_num("error log handle") > 0) {
      if (g_ini_wrote_header) HTML_LINE(h);
      return h;
    }
    if (!textfile::exists(name, kHost)) return Value(-1);  // could not be made: HTML_INI said so
  }
  // Something of that name exists (made by an earlier report, or by another
  // process just now).
  const int h = textfile::open_append(name, kHost);
  if (h <= 0) {
    // A link, a FIFO, a folder or a device is no log: said as for a log that
    // cannot be made. A file that cannot be opened is passed over quietly.
    if (textfile::exists(name, kHost) && !textfile::is_file(name, kHost)) cannot_open(name);
    return Value(-1);
  }
  if (begin_record(h) == 0) {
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
  const int h = textfile::create_new(name, kHost);
  if (h <= 0) {
    if (textfile::last_error() != kFileExists) cannot_open(name);
    return Value(-1);
  }
  if (begin_record(h) == 0) {
    write_header(h, title);
    g_ini_wrote_header = true;
  }
  return Value(h);
}

Value HTML_LINETEXT_body(plat::Args a) {
  if (writable(a[0])) put(handle_of(a[0]), plat::rtrim_blanks(a[1].as_str("HTML_LINETEXT")) + "<BR>\r\n");
  return Value();
}

Value HTML_LINE_body(plat::Args a) {
  if (writable(a[0])) put(handle_of(a[0]), "<HR>\r\n");
  return Value();
}

Value HTML_END_body(plat::Args a) {
  if (writable(a[0])) {
    const int h = handle_of(a[0]);
    put(h, "</BODY></HTML>");
    records().erase(h);
    textfile::close(h);  // closing drops the lock
  }
  return Value();
}

void reset_log_records() {
  for (const auto& [handle, rec] : records()) textfile::close(handle);
  records().clear();
  g_ini_wrote_header = false;
}

}  // namespace errorsys
